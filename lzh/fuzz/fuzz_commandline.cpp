// Command lines of any shape must parse or fail with ArchiveError, never crash; wildcards must match
// without running away.
#include "archiveerror.h"
#include "commandline.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    try {
        const lzh::CommandLine line = lzh::CommandLine::parse(text);
        for (const QString &name : line.names)
            lzh::matchesWildcard(name, line.archive);
    } catch (const lzh::ArchiveError &) {
    }
    const qsizetype half = text.size() / 2;
    lzh::matchesWildcard(text.left(half), text.mid(half));
    return 0;
}
