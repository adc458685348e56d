#pragma once

#include "lh5encoder.h"
#include "lzhheader.h"

#include <QFile>
#include <QSaveFile>

#include <functional>
#include <vector>

namespace lzh {

// An LZH archive opened for reading: its bytes and the entries its headers list. Entry data is
// decompressed through liblhasa.
class ArchiveReader {
public:
    // Maps the archive file; throws ArchiveError when it is missing, unreadable or malformed.
    explicit ArchiveReader(const QString &path);
    // Reads an archive held in memory (the bytes stay the caller's).
    ArchiveReader(const std::uint8_t *data, std::size_t size);

    const std::vector<Entry> &entries() const { return m_entries; }
    // The entry's header and packed data exactly as stored, for copying into a new archive.
    const std::uint8_t *rawEntry(const Entry &entry) const { return m_data + entry.headerOffset; }
    std::size_t rawEntrySize(const Entry &entry) const { return entry.headerSize + entry.packedSize; }

    using Sink = std::function<void(const std::uint8_t *data, std::size_t size)>;
    // Decompresses the entry, handing the data to sink piece by piece. Throws ArchiveError for an
    // unknown method, undecodable data, a wrong length or a CRC that does not match; the sink may have
    // received data by then, so callers keep it away from the final file until this returns.
    void decode(const Entry &entry, const Sink &sink) const;

private:
    void parse();

    QFile m_file;
    const std::uint8_t *m_data = nullptr;
    std::size_t m_size = 0;
    std::vector<Entry> m_entries;
};

// Writes a new archive beside the final file and puts it in place only on commit, so an interrupted
// or failed run leaves the old archive whole.
class ArchiveWriter {
public:
    explicit ArchiveWriter(const QString &path);

    void appendRaw(const std::uint8_t *data, std::size_t size);

    struct Packed {
        QByteArray method;
        std::uint64_t packedSize = 0;
    };
    // Compresses a file's data as -lh5-, or stores it as -lh0- when that does not make it smaller.
    Packed addFile(const QByteArray &nameCp932, const std::uint8_t *data, std::size_t size, std::int64_t modified,
                   const EncodeProgress &progress = {});

    // Writes the end mark and replaces the old archive.
    void commit();

private:
    void write(const char *data, qint64 size);

    QSaveFile m_file;
};

} // namespace lzh
