#pragma once

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>

namespace lzh {

// One entry of an LZH archive as its header describes it.
struct Entry {
    QString path;           // stored path and name, folders separated by '/', decoded from code page 932
    QByteArray method;      // "-lh5-", "-lh0-", "-lhd-" (a folder) ...
    std::uint64_t packedSize = 0;
    std::uint64_t originalSize = 0;
    std::int64_t modified = 0; // seconds since 1970 (UTC)
    std::uint16_t crc = 0;
    int level = 0;
    std::uint8_t os = 0;
    std::size_t headerOffset = 0; // where the header starts in the archive
    std::size_t headerSize = 0;
    std::size_t dataOffset = 0;   // where the packed data starts

    bool isDirectory() const { return method == "-lhd-"; }
    // The last part of the path.
    QString fileName() const;
};

// Parses the header starting at `offset` of an archive of `size` bytes. Returns false at the end mark
// (a zero byte) or at the end of the data; throws ArchiveError for anything malformed, including data
// that would reach past the end of the archive.
bool parseHeader(const std::uint8_t *archive, std::size_t size, std::size_t offset, Entry &entry);

// The level 2 header of a file entry: name in code page 932, modification time, sizes and data CRC,
// protected by the header CRC of the common extended header.
QByteArray makeHeader(const QByteArray &nameCp932, const char method[5], std::uint32_t packedSize,
                      std::uint32_t originalSize, std::uint32_t modified, std::uint16_t crc);

} // namespace lzh
