#include "picturecodec.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <QtEndian>

#include <csetjmp>
#include <cstdio>
#include <cstring>

#include <jpeglib.h>
#include <jerror.h>

namespace picture {

namespace {

constexpr quint16 kBitmap = 0x0100;
constexpr quint16 kJpeg = 0x0200;
constexpr int kHeader = 8;
constexpr int kBmpHeaders = 14 + 40;

// ------------------------------------------------------------------------------------------ libjpeg

// libjpeg reports errors through a callback that must not return: it jumps back to the decoder, which
// then releases the decompressor. A file that ends before its image does is only a warning to libjpeg
// (it fills the rest grey); here it counts as an error, so a damaged file never replaces a picture.
struct ErrorManager {
    jpeg_error_mgr pub;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
    bool truncated;
};

void errorExit(j_common_ptr cinfo)
{
    auto *err = reinterpret_cast<ErrorManager *>(cinfo->err);
    (*cinfo->err->format_message)(cinfo, err->message);
    std::longjmp(err->jump, 1);
}

void emitMessage(j_common_ptr cinfo, int level)
{
    auto *err = reinterpret_cast<ErrorManager *>(cinfo->err);
    if (level < 0 && cinfo->err->msg_code == JWRN_JPEG_EOF) {
        err->truncated = true;
        (*cinfo->err->format_message)(cinfo, err->message);
    }
}

// Where the decoded rows go: row r of the output to rowAt(r), with `stride` bytes a row.
struct Target {
    enum class Kind { Bmp, Image } kind;
    QByteArray *bmp = nullptr; // Bmp: `prefix` bytes left free, then a BMP file (headers, bottom-up rows)
    int prefix = 0;
    QImage *image = nullptr;   // Image: Format_RGB32
};

void putLe16(uchar *p, quint16 v) { qToLittleEndian(v, p); }
void putLe32(uchar *p, quint32 v) { qToLittleEndian(v, p); }

// Writes the two BMP headers of a 24-bit bottom-up bitmap in front of its rows.
void writeBmpHeaders(uchar *p, int width, int height, quint32 rowBytes)
{
    const quint32 imageBytes = rowBytes * quint32(height);
    p[0] = 'B';
    p[1] = 'M';
    putLe32(p + 2, kBmpHeaders + imageBytes);
    putLe32(p + 6, 0);
    putLe32(p + 10, kBmpHeaders);
    uchar *info = p + 14;
    std::memset(info, 0, 40);
    putLe32(info, 40);
    putLe32(info + 4, quint32(width));
    putLe32(info + 8, quint32(height));
    putLe16(info + 12, 1);
    putLe16(info + 14, 24);
    putLe32(info + 20, imageBytes);
    putLe32(info + 24, 2835); // 72 dots per inch
    putLe32(info + 28, 2835);
}

quint32 bmpRowBytes(int width) { return (quint32(width) * 3 + 3) & ~3u; }

// The scale of the DCT: the largest n/8 (n <= 8) that keeps the longer side within maxSide, or 1/8
// when even that is larger (the caller then scales the rest).
unsigned scaleNumerator(unsigned width, unsigned height, int maxSide)
{
    if (maxSide <= 0)
        return 8;
    const unsigned longer = std::max(width, height);
    for (unsigned n = 8; n > 1; --n) {
        if ((longer * n + 7) / 8 <= unsigned(maxSide))
            return n;
    }
    return 1;
}

// Decodes into the target. Only plain data lives in this frame, because errors leave it by longjmp.
bool decode(const QByteArray &data, int maxSide, Target &target, char *reason, size_t reasonSize, int *outWidth,
            int *outHeight)
{
    jpeg_decompress_struct cinfo;
    ErrorManager err;
    cinfo.err = jpeg_std_error(&err.pub);
    err.pub.error_exit = errorExit;
    err.pub.emit_message = emitMessage;
    err.message[0] = 0;
    err.truncated = false;
    if (setjmp(err.jump)) {
        jpeg_destroy_decompress(&cinfo);
        std::snprintf(reason, reasonSize, "%s", err.message);
        return false;
    }
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, reinterpret_cast<const unsigned char *>(data.constData()), static_cast<unsigned long>(data.size()));
    jpeg_read_header(&cinfo, TRUE);
    if (cinfo.jpeg_color_space == JCS_CMYK || cinfo.jpeg_color_space == JCS_YCCK) {
        // Printing-press JPEGs: libjpeg gives no RGB for them; Qt's reader converts them.
        jpeg_destroy_decompress(&cinfo);
        std::snprintf(reason, reasonSize, "CMYK");
        return false;
    }
    cinfo.scale_num = scaleNumerator(cinfo.image_width, cinfo.image_height, maxSide);
    cinfo.scale_denom = 8;
    cinfo.out_color_space = target.kind == Target::Kind::Bmp ? JCS_EXT_BGR : JCS_EXT_BGRX;
    cinfo.dct_method = JDCT_ISLOW;
    jpeg_start_decompress(&cinfo);
    const int width = int(cinfo.output_width);
    const int height = int(cinfo.output_height);
    const quint32 rowBytes = bmpRowBytes(width);
    if (target.kind == Target::Kind::Bmp) {
        target.bmp->resize(qsizetype(target.prefix + kBmpHeaders + rowBytes * quint32(height)));
        auto *p = reinterpret_cast<uchar *>(target.bmp->data()) + target.prefix;
        writeBmpHeaders(p, width, height, rowBytes);
        // The padding at the end of each row stays zero.
        for (int r = 0; r < height; ++r)
            std::memset(p + kBmpHeaders + quint32(r) * rowBytes + quint32(width) * 3, 0, rowBytes - quint32(width) * 3);
    } else {
        *target.image = QImage(width, height, QImage::Format_RGB32);
    }
    if ((target.kind == Target::Kind::Bmp && target.bmp->isEmpty())
        || (target.kind == Target::Kind::Image && target.image->isNull())) {
        jpeg_destroy_decompress(&cinfo);
        std::snprintf(reason, reasonSize, "out of memory");
        return false;
    }
    while (cinfo.output_scanline < cinfo.output_height) {
        const int r = int(cinfo.output_scanline);
        JSAMPROW row;
        if (target.kind == Target::Kind::Bmp)
            row = reinterpret_cast<uchar *>(target.bmp->data()) + target.prefix + kBmpHeaders + quint32(height - 1 - r) * rowBytes;
        else
            row = target.image->scanLine(r);
        jpeg_read_scanlines(&cinfo, &row, 1);
        if (err.truncated)
            break;
    }
    if (err.truncated) {
        jpeg_destroy_decompress(&cinfo);
        std::snprintf(reason, reasonSize, "%s", err.message);
        return false;
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    *outWidth = width;
    *outHeight = height;
    return true;
}

bool isJpeg(const QByteArray &data)
{
    return data.size() >= 3 && uchar(data[0]) == 0xFF && uchar(data[1]) == 0xD8 && uchar(data[2]) == 0xFF;
}

void setReason(QString *reason, const QString &text)
{
    if (reason)
        *reason = text;
}

// The size within maxSide on the longer side with the same proportions (scaling then ignores them).
QSize limited(QSize size, int maxSide)
{
    if (maxSide > 0 && std::max(size.width(), size.height()) > maxSide)
        size.scale(maxSide, maxSide, Qt::KeepAspectRatio);
    return size;
}

// A 24-bit bottom-up BMP without compression, the form this program writes, read by copying its rows;
// other BMPs go to Qt's reader.
QImage readOwnBmp(const QByteArray &bmp)
{
    if (bmp.size() < kBmpHeaders || bmp[0] != 'B' || bmp[1] != 'M')
        return {};
    const auto *p = reinterpret_cast<const uchar *>(bmp.constData());
    const quint32 offset = qFromLittleEndian<quint32>(p + 10);
    const quint32 infoSize = qFromLittleEndian<quint32>(p + 14);
    const qint32 width = qFromLittleEndian<qint32>(p + 18);
    const qint32 height = qFromLittleEndian<qint32>(p + 22);
    const quint16 bits = qFromLittleEndian<quint16>(p + 28);
    const quint32 compression = qFromLittleEndian<quint32>(p + 30);
    if (infoSize < 40 || bits != 24 || compression != 0 || width <= 0 || height <= 0 || width > 65535 || height > 65535)
        return {};
    const quint32 rowBytes = bmpRowBytes(width);
    if (offset < quint32(kBmpHeaders) || quint64(offset) + quint64(rowBytes) * quint64(height) > quint64(bmp.size()))
        return {};
    QImage image(width, height, QImage::Format_BGR888);
    if (image.isNull())
        return {};
    for (int r = 0; r < height; ++r)
        std::memcpy(image.scanLine(r), p + offset + quint32(height - 1 - r) * rowBytes, size_t(width) * 3);
    return image;
}

} // namespace

QImage decodeJpeg(const QByteArray &data, int maxSide, QString *reason)
{
    QImage image;
    Target target{Target::Kind::Image, nullptr, 0, &image};
    char message[JMSG_LENGTH_MAX + 16] = {};
    int width = 0, height = 0;
    if (!decode(data, maxSide, target, message, sizeof message, &width, &height)) {
        setReason(reason, QString::fromLocal8Bit(message));
        return {};
    }
    const QSize size = limited(image.size(), maxSide);
    return size == image.size() ? image : image.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

QByteArray toGraphicField(const QImage &source)
{
    const QImage image = source.convertToFormat(QImage::Format_BGR888);
    const int width = image.width();
    const int height = image.height();
    const quint32 rowBytes = bmpRowBytes(width);
    QByteArray out(qsizetype(kHeader + kBmpHeaders + rowBytes * quint32(height)), '\0');
    auto *p = reinterpret_cast<uchar *>(out.data());
    putLe16(p, 1);
    putLe16(p + 2, kBitmap);
    putLe32(p + 4, quint32(out.size() - kHeader));
    writeBmpHeaders(p + kHeader, width, height, rowBytes);
    for (int r = 0; r < height; ++r)
        std::memcpy(p + kHeader + kBmpHeaders + quint32(height - 1 - r) * rowBytes, image.constScanLine(r), size_t(width) * 3);
    return out;
}

QByteArray graphicFromData(const QByteArray &data, int maxSide, QString *reason)
{
    if (isJpeg(data)) {
        // The bitmap is decoded behind room for the field's header, so it is never copied again.
        QByteArray out;
        Target target{Target::Kind::Bmp, &out, kHeader, nullptr};
        char message[JMSG_LENGTH_MAX + 16] = {};
        int width = 0, height = 0;
        if (decode(data, maxSide, target, message, sizeof message, &width, &height)) {
            if (maxSide > 0 && std::max(width, height) > maxSide) {
                // Larger than eight times the limit even at 1/8: the rest of the way through Qt.
                const QImage decoded = readOwnBmp(QByteArray::fromRawData(out.constData() + kHeader, out.size() - kHeader));
                return toGraphicField(decoded.scaled(limited({width, height}, maxSide), Qt::IgnoreAspectRatio,
                                                     Qt::SmoothTransformation));
            }
            auto *p = reinterpret_cast<uchar *>(out.data());
            putLe16(p, 1);
            putLe16(p + 2, kBitmap);
            putLe32(p + 4, quint32(out.size() - kHeader));
            return out;
        }
        if (std::strcmp(message, "CMYK") != 0) {
            setReason(reason, QString::fromLocal8Bit(message));
            return {};
        }
    }
    QBuffer buffer;
    buffer.setData(data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setAutoTransform(true);
    const QSize size = reader.size();
    if (size.isValid() && limited(size, maxSide) != size)
        reader.setScaledSize(limited(size, maxSide));
    const QImage image = reader.read();
    if (image.isNull()) {
        setReason(reason, reader.errorString());
        return {};
    }
    if (limited(image.size(), maxSide) != image.size())
        return toGraphicField(image.scaled(limited(image.size(), maxSide), Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    return toGraphicField(image);
}

QByteArray graphicFromFile(const QString &path, int maxSide, QString *reason)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        setReason(reason, file.errorString());
        return {};
    }
    const QByteArray data = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        setReason(reason, file.errorString());
        return {};
    }
    return graphicFromData(data, maxSide, reason);
}

QImage fromGraphicField(const QByteArray &data)
{
    QByteArray body = data;
    quint16 type = kBitmap;
    if (data.size() >= kHeader) {
        const auto *p = reinterpret_cast<const uchar *>(data.constData());
        const quint16 count = qFromLittleEndian<quint16>(p);
        const quint16 headerType = qFromLittleEndian<quint16>(p + 2);
        const quint32 length = qFromLittleEndian<quint32>(p + 4);
        if (count == 1 && (headerType == kBitmap || headerType == kJpeg) && length <= quint32(data.size() - kHeader)) {
            type = headerType;
            body = QByteArray::fromRawData(data.constData() + kHeader, qsizetype(length));
        }
    }
    if (type == kJpeg) {
        QImage image = decodeJpeg(body);
        return image.isNull() ? QImage::fromData(body) : image;
    }
    QImage image = readOwnBmp(body);
    if (image.isNull())
        image = QImage::fromData(body, "BMP");
    if (image.isNull())
        image = QImage::fromData(body); // a picture stored in another format by some other program
    return image;
}

} // namespace picture
