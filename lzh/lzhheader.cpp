#include "lzhheader.h"

#include "archiveerror.h"
#include "namecodec.h"
#include "crc16.h"

#include <QDateTime>

namespace lzh {

namespace {

std::uint16_t u16(const std::uint8_t *p)
{
    return static_cast<std::uint16_t>(p[0] | p[1] << 8);
}

std::uint32_t u32(const std::uint8_t *p)
{
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
}

void put16(QByteArray &b, unsigned v)
{
    b.append(char(v & 0xFF)).append(char((v >> 8) & 0xFF));
}

void put32(QByteArray &b, std::uint32_t v)
{
    put16(b, v & 0xFFFF);
    put16(b, v >> 16);
}

[[noreturn]] void broken(std::size_t offset)
{
    throw ArchiveError(ErrorHeaderBroken,
                       QStringLiteral("書庫が壊れています（位置 %1 のヘッダーが正しくありません）。").arg(offset));
}

[[noreturn]] void truncated()
{
    throw ArchiveError(ErrorUnexpectedEof, QStringLiteral("書庫が途中で切れています。"));
}

// A stored path: 0xFF and backslash separate folders. 0xFF never occurs inside a code page 932
// character, while a backslash byte can be the second byte of one, so backslashes are replaced only
// after decoding.
QString decodePath(QByteArray raw)
{
    raw.replace('\xFF', '/');
    QString path = decodeName(raw);
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return path;
}

// MS-DOS date and time (local time) of level 0 and 1 headers.
std::int64_t fromDosTime(std::uint32_t t)
{
    const QDate date(int(t >> 25) + 1980, int(t >> 21) & 0xF, int(t >> 16) & 0x1F);
    const QTime time(int(t >> 11) & 0x1F, int(t >> 5) & 0x3F, int(t & 0x1F) * 2);
    if (!date.isValid() || !time.isValid())
        return 0;
    return QDateTime(date, time).toSecsSinceEpoch();
}

struct Extended {
    QByteArray name;
    QByteArray directory;
    bool hasName = false;
    std::int64_t unixTime = -1;
    std::size_t crcAt = 0; // offset of the header CRC inside the header, 0 if none
};

// Walks a chain of extended headers: each is a type byte, its data and the size of the next one
// (sizeField bytes), and its own size counts all three.
void readExtended(const std::uint8_t *h, std::size_t pos, std::size_t end, std::uint32_t next, int sizeField,
                  Extended &ext, std::size_t offset)
{
    while (next != 0) {
        if (next < std::uint32_t(1 + sizeField) || next > end - pos)
            broken(offset);
        const std::uint8_t type = h[pos];
        const std::uint8_t *data = h + pos + 1;
        const std::size_t dataSize = next - 1 - sizeField;
        switch (type) {
        case 0x00:
            if (dataSize >= 2)
                ext.crcAt = pos + 1;
            break;
        case 0x01:
            ext.name = QByteArray(reinterpret_cast<const char *>(data), qsizetype(dataSize));
            ext.hasName = true;
            break;
        case 0x02:
            ext.directory = QByteArray(reinterpret_cast<const char *>(data), qsizetype(dataSize));
            if (!ext.directory.isEmpty() && !ext.directory.endsWith('\xFF'))
                ext.directory.append('\xFF');
            break;
        case 0x54:
            if (dataSize >= 4)
                ext.unixTime = u32(data);
            break;
        default:
            break;
        }
        const std::uint8_t *nextField = h + pos + next - sizeField;
        const std::uint32_t following = sizeField == 2 ? u16(nextField) : u32(nextField);
        pos += next;
        next = following;
    }
}

bool looksLikeMethod(const std::uint8_t *m)
{
    return m[0] == '-' && m[4] == '-';
}

} // namespace

QString Entry::fileName() const
{
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    return slash < 0 ? path : path.mid(slash + 1);
}

bool parseHeader(const std::uint8_t *archive, std::size_t size, std::size_t offset, Entry &entry)
{
    if (offset >= size || archive[offset] == 0)
        return false;
    const std::size_t available = size - offset;
    if (available < 22)
        truncated();
    const std::uint8_t *h = archive + offset;
    if (!looksLikeMethod(h + 2)) {
        if (offset == 0)
            throw ArchiveError(ErrorNotArcFile, QStringLiteral("LZH 形式の書庫ではありません。"));
        broken(offset);
    }

    entry = Entry();
    entry.headerOffset = offset;
    entry.method = QByteArray(reinterpret_cast<const char *>(h + 2), 5);
    entry.packedSize = u32(h + 7);
    entry.originalSize = u32(h + 11);
    entry.level = h[20];

    Extended ext;
    QByteArray baseName;
    std::size_t headerSize = 0;
    switch (entry.level) {
    case 0:
    case 1: {
        const std::size_t base = std::size_t(h[0]) + 2;
        const std::size_t nameLength = h[21];
        const std::size_t minimum = 24 + nameLength + (entry.level == 1 ? 3 : 0);
        if (base < minimum)
            broken(offset);
        if (base > available)
            truncated();
        unsigned sum = 0;
        for (std::size_t i = 2; i < base; ++i)
            sum += h[i];
        if ((sum & 0xFF) != h[1])
            broken(offset);
        entry.modified = fromDosTime(u32(h + 15));
        baseName = QByteArray(reinterpret_cast<const char *>(h + 22), qsizetype(nameLength));
        entry.crc = u16(h + 22 + nameLength);
        headerSize = base;
        if (entry.level == 1) {
            entry.os = h[24 + nameLength];
            // Extended headers follow the base header; the packed size counts them.
            std::size_t pos = base;
            std::uint32_t next = u16(h + base - 2);
            while (next != 0) {
                if (next < 3)
                    broken(offset);
                if (next > available - pos)
                    truncated();
                if (entry.packedSize < next)
                    broken(offset);
                entry.packedSize -= next;
                const std::uint32_t following = u16(h + pos + next - 2);
                pos += next;
                next = following;
            }
            readExtended(h, base, pos, u16(h + base - 2), 2, ext, offset);
            headerSize = pos;
        }
        break;
    }
    case 2: {
        headerSize = u16(h);
        if (headerSize < 26)
            broken(offset);
        // The operating system byte and the first extended size come before the size check below.
        if (available < 26)
            truncated();
        entry.os = h[23];
        // The OS-9/68k archiver leaves the two bytes of the first extended-header size out of the count.
        if (entry.os == 'K')
            headerSize += 2;
        if (headerSize > available)
            truncated();
        entry.modified = u32(h + 15);
        entry.crc = u16(h + 21);
        readExtended(h, 26, headerSize, u16(h + 24), 2, ext, offset);
        break;
    }
    case 3: {
        if (u16(h) != 4 || available < 32)
            broken(offset);
        headerSize = u32(h + 24);
        if (headerSize < 32 || headerSize > (1u << 20))
            broken(offset);
        if (headerSize > available)
            truncated();
        entry.modified = u32(h + 15);
        entry.crc = u16(h + 21);
        entry.os = h[23];
        readExtended(h, 32, headerSize, u32(h + 28), 4, ext, offset);
        break;
    }
    default:
        broken(offset);
    }

    if (ext.crcAt != 0) {
        QByteArray copy(reinterpret_cast<const char *>(h), qsizetype(headerSize));
        const std::uint16_t stored = u16(h + ext.crcAt);
        copy[qsizetype(ext.crcAt)] = 0;
        copy[qsizetype(ext.crcAt + 1)] = 0;
        const auto *bytes = reinterpret_cast<const std::uint8_t *>(copy.constData());
        const bool good = crc16(bytes, std::size_t(copy.size())) == stored
                          || (entry.level == 2 && entry.os == 'K' && crc16(bytes, std::size_t(copy.size()) - 2) == stored);
        if (!good)
            broken(offset);
    }
    if (ext.unixTime >= 0)
        entry.modified = ext.unixTime;

    entry.path = decodePath(ext.directory + (ext.hasName ? ext.name : baseName));
    if (entry.path.isEmpty() && !entry.isDirectory())
        broken(offset);
    entry.headerSize = headerSize;
    entry.dataOffset = offset + headerSize;
    if (entry.packedSize > size - entry.dataOffset)
        truncated();
    return true;
}

QByteArray makeHeader(const QByteArray &nameCp932, const char method[5], std::uint32_t packedSize,
                      std::uint32_t originalSize, std::uint32_t modified, std::uint16_t crc)
{
    QByteArray h;
    put16(h, 0); // header size, set below
    h.append(method, 5);
    put32(h, packedSize);
    put32(h, originalSize);
    put32(h, modified);
    h.append(char(0x20)); // reserved
    h.append(char(2));    // header level
    put16(h, crc);
    h.append('w'); // written on Windows-compatible systems: readers keep the names' case
    // Extended headers: common (header CRC), file name, MS-DOS attribute (archive).
    put16(h, 5);
    h.append(char(0x00));
    put16(h, 0);
    put16(h, unsigned(nameCp932.size()) + 3);
    h.append(char(0x01)).append(nameCp932);
    put16(h, 5);
    h.append(char(0x40));
    put16(h, 0x20);
    put16(h, 0);
    // A size whose low byte is zero would read as the end mark to level 0 and 1 readers.
    if ((h.size() & 0xFF) == 0)
        h.append(char(0));
    h[0] = char(h.size() & 0xFF);
    h[1] = char((h.size() >> 8) & 0xFF);
    const std::uint16_t headerCrc = crc16(reinterpret_cast<const std::uint8_t *>(h.constData()), std::size_t(h.size()));
    h[27] = char(headerCrc & 0xFF);
    h[28] = char(headerCrc >> 8);
    return h;
}

} // namespace lzh
