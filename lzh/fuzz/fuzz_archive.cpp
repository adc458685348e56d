// Any bytes read as an archive must list and decode or fail with ArchiveError, never crash or read
// out of bounds. The same bytes packed with -lh5- must come back unchanged through liblhasa.
#include "archiveerror.h"
#include "archivefile.h"
#include "archiver.h"
#include "crc16.h"
#include "lh5encoder.h"
#include "lzhheader.h"

#include <cstdlib>
#include <cstring>

namespace {

void readAsArchive(const std::uint8_t *data, std::size_t size)
{
    try {
        lzh::ArchiveReader reader(data, size);
        for (const lzh::Entry &entry : reader.entries()) {
            lzh::isSafeEntryPath(entry.path);
            if (entry.originalSize > (1u << 18))
                continue; // keeps each run short; sizes are only a loop bound
            try {
                reader.decode(entry, [](const std::uint8_t *, std::size_t) {});
            } catch (const lzh::ArchiveError &) {
            }
        }
    } catch (const lzh::ArchiveError &) {
    }
}

void roundTrip(const std::uint8_t *data, std::size_t size)
{
    const std::vector<std::uint8_t> packed = lzh::encodeLh5(data, size);
    const QByteArray header = lzh::makeHeader("F", "-lh5-", std::uint32_t(packed.size()), std::uint32_t(size), 0,
                                              lzh::crc16(data, size));
    std::vector<std::uint8_t> archive(header.begin(), header.end());
    archive.insert(archive.end(), packed.begin(), packed.end());
    archive.push_back(0);
    lzh::ArchiveReader reader(archive.data(), archive.size());
    std::vector<std::uint8_t> out;
    reader.decode(reader.entries().at(0), [&](const std::uint8_t *d, std::size_t n) { out.insert(out.end(), d, d + n); });
    if (out.size() != size || (size > 0 && std::memcmp(out.data(), data, size) != 0))
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    readAsArchive(data, size);
    if (size > 0)
        roundTrip(data, size);
    return 0;
}
