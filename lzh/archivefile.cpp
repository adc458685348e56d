/*
 * Reads and writes LZH archives. ArchiveReader takes its bytes from a mapped file or from memory
 * and parses the chain of entry headers once, at construction. Later it decompresses a chosen
 * entry by feeding that entry's packed bytes to a liblhasa decoder, then checks the length and the
 * CRC. ArchiveWriter streams headers and bodies into a QSaveFile; each entry is either copied raw
 * from a reader or packed by addFile, and only commit ends the archive and replaces the old file.
 * Errors surface everywhere as ArchiveError.
 */
#include "archivefile.h"

#include "archiveerror.h"
#include "crc16.h"
#include "namecodec.h"
#include "lh5encoder.h"

#include <QDir>
#include <QFileInfo>

#include <lhasa.h>

#include <cstring>
#include <limits>

namespace lzh {

namespace {

// A cursor over one entry's packed bytes, advanced by readCompressed.
struct CompressedSource {
    const std::uint8_t *data;
    std::size_t remaining;
};

// Input callback for the decoder: it hands out at most the entry's remaining packed bytes, so the
// decoder cannot read into the next header, and it returns 0 once those bytes are used up.
std::size_t readCompressed(void *buf, std::size_t size, void *userData)
{
    auto *source = static_cast<CompressedSource *>(userData);
    const std::size_t n = std::min(size, source->remaining);
    std::memcpy(buf, source->data, n);
    source->data += n;
    source->remaining -= n;
    return n;
}

QString native(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

} // namespace

ArchiveReader::ArchiveReader(const QString &path) : m_file(path)
{
    if (!QFileInfo(path).isFile())
        throw ArchiveError(ErrorNotFindArcFile, QStringLiteral("書庫 %1 が見つかりません。").arg(native(path)));
    if (!m_file.open(QIODevice::ReadOnly))
        throw ArchiveError(ErrorArcFileOpen,
                           QStringLiteral("書庫 %1 を開けません（%2）。").arg(native(path), m_file.errorString()));
    m_size = std::size_t(m_file.size());
    if (m_size == 0)
        throw ArchiveError(ErrorNotArcFile, QStringLiteral("書庫 %1 は空のファイルです。").arg(native(path)));
    // The mapping lives as long as m_file stays open, which is the reader's lifetime; entries and
    // rawEntry point into it.
    m_data = m_file.map(0, m_file.size());
    if (!m_data)
        throw ArchiveError(ErrorCannotRead,
                           QStringLiteral("書庫 %1 を読み込めません（%2）。").arg(native(path), m_file.errorString()));
    parse();
}

ArchiveReader::ArchiveReader(const std::uint8_t *data, std::size_t size) : m_data(data), m_size(size)
{
    parse();
}

void ArchiveReader::parse()
{
    std::size_t offset = 0;
    Entry entry;
    // Each header is read at the current offset, and the next one is expected right after the
    // entry's packed data; parsing stops at the first offset where parseHeader returns false.
    while (parseHeader(m_data, m_size, offset, entry)) {
        offset = entry.dataOffset + entry.packedSize;
        m_entries.push_back(entry);
    }
}

void ArchiveReader::decode(const Entry &entry, const Sink &sink) const
{
    QByteArray method = entry.method;
    LHADecoderType *type = lha_decoder_for_name(method.data());
    // Directory entries carry no data to decode, so they are refused in the same way as an unknown
    // method.
    if (!type || entry.isDirectory())
        throw ArchiveError(ErrorNotSupport, QStringLiteral("%1: 圧縮形式 %2 には対応していません。")
                                                .arg(entry.path, QString::fromLatin1(entry.method)));
    // Rejects an implausible original size before it is narrowed to size_t for the decoder.
    if (entry.originalSize > std::numeric_limits<std::size_t>::max() / 2)
        throw ArchiveError(ErrorBrokenData, QStringLiteral("%1: 書庫のデータが壊れています。").arg(entry.path));
    CompressedSource source{m_data + entry.dataOffset, std::size_t(entry.packedSize)};
    LHADecoder *decoder = lha_decoder_new(type, readCompressed, &source, std::size_t(entry.originalSize));
    if (!decoder)
        throw ArchiveError(ErrorBrokenData, QStringLiteral("%1: 展開を始められません。").arg(entry.path));
    // Frees the decoder on every exit, including each throw below.
    struct Release {
        LHADecoder *d;
        ~Release() { lha_decoder_free(d); }
    } release{decoder};

    std::vector<std::uint8_t> buffer(64 * 1024);
    std::uint64_t total = 0;
    // Reads until the header's original size is reached, and a zero read stops early, which the
    // length check then reports; for example, an entry of 100000 bytes takes two reads of at most
    // 65536 bytes.
    while (total < entry.originalSize) {
        const std::size_t n = lha_decoder_read(decoder, buffer.data(), buffer.size());
        if (n == 0)
            break;
        total += n;
        sink(buffer.data(), n);
    }
    if (total != entry.originalSize)
        throw ArchiveError(ErrorBrokenData, QStringLiteral("%1: 書庫のデータが壊れています。").arg(entry.path));
    if (lha_decoder_get_crc(decoder) != entry.crc)
        throw ArchiveError(ErrorFileCrc, QStringLiteral("%1: CRC が一致しません（書庫が壊れています）。").arg(entry.path));
}

ArchiveWriter::ArchiveWriter(const QString &path) : m_file(path)
{
    // Creates missing parent folders first so that the temporary file beside the archive can be
    // opened.
    QDir().mkpath(QFileInfo(path).absolutePath());
    if (!m_file.open(QIODevice::WriteOnly))
        throw ArchiveError(ErrorArcFileOpen,
                           QStringLiteral("書庫 %1 を作成できません（%2）。").arg(native(path), m_file.errorString()));
}

void ArchiveWriter::write(const char *data, qint64 size)
{
    if (m_file.write(data, size) != size)
        throw ArchiveError(ErrorCannotWrite, QStringLiteral("書庫 %1 に書き込めません（%2）。")
                                                 .arg(native(m_file.fileName()), m_file.errorString()));
}

void ArchiveWriter::appendRaw(const std::uint8_t *data, std::size_t size)
{
    write(reinterpret_cast<const char *>(data), qint64(size));
}

ArchiveWriter::Packed ArchiveWriter::addFile(const QByteArray &nameCp932, const std::uint8_t *data, std::size_t size,
                                             std::int64_t modified, const EncodeProgress &progress)
{
    // The size fields passed to makeHeader are 32 bits wide, so larger data cannot be described.
    if (size > std::numeric_limits<std::uint32_t>::max())
        throw ArchiveError(ErrorFileOpen, QStringLiteral("%1: 4 GB 以上のファイルは書庫に入れられません。")
                                              .arg(decodeName(nameCp932)));
    const std::uint16_t crc = crc16(data, size);
    // Times before the epoch are stored as 0.
    const std::uint32_t time = std::uint32_t(std::max<std::int64_t>(0, modified));
    std::vector<std::uint8_t> packed = encodeLh5(data, size, progress);
    // The data is always encoded first and is then stored as -lh0- if it is empty or did not
    // shrink; for example, 100 bytes that encode to 104 are stored as the original 100 bytes.
    const bool store = size == 0 || packed.size() >= size;
    const char *method = store ? "-lh0-" : "-lh5-";
    const std::uint8_t *body = store ? data : packed.data();
    const std::size_t bodySize = store ? size : packed.size();
    const QByteArray header = makeHeader(nameCp932, method, std::uint32_t(bodySize), std::uint32_t(size), time, crc);
    write(header.constData(), header.size());
    write(reinterpret_cast<const char *>(body), qint64(bodySize));
    return {QByteArray(method), bodySize};
}

void ArchiveWriter::commit()
{
    // A single zero byte after the last entry marks the end of the archive, and only
    // QSaveFile::commit then replaces the old file, so a throw before this point leaves the old
    // archive untouched.
    write("\0", 1);
    if (!m_file.commit())
        throw ArchiveError(ErrorCannotWrite, QStringLiteral("書庫 %1 を保存できません（%2）。")
                                                 .arg(native(m_file.fileName()), m_file.errorString()));
}

} // namespace lzh
