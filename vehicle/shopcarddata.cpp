#include "shopcarddata.h"

#include "ownerdata.h"
#include "registry.h"

#include <QFile>

#include <sys/stat.h>

#include <optional>
#include <tuple>

namespace {

// What tells one saved state of the registry file from another: every save replaces the file by a new
// one (a new inode), and an edit in place changes its time or size. A missing file is a state of its own.
struct FileStamp {
    QString path;
    bool exists = false;
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    time_t seconds = 0;
    long nanoseconds = 0;

    static FileStamp of(const QString &path)
    {
        FileStamp stamp;
        stamp.path = path;
        struct stat info {};
        if (::stat(QFile::encodeName(path).constData(), &info) == 0) {
            stamp.exists = true;
            stamp.device = info.st_dev;
            stamp.inode = info.st_ino;
            stamp.size = info.st_size;
            stamp.seconds = info.st_mtim.tv_sec;
            stamp.nanoseconds = info.st_mtim.tv_nsec;
        }
        return stamp;
    }
    bool operator==(const FileStamp &other) const
    {
        return std::tie(path, exists, device, inode, size, seconds, nanoseconds)
            == std::tie(other.path, other.exists, other.device, other.inode, other.size, other.seconds, other.nanoseconds);
    }
};

} // namespace

ShopCardData ShopCardData::read()
{
    // The card reads the shop's data on every showing; the file is read again only once it has changed.
    static std::optional<std::pair<FileStamp, ShopCardData>> last;
    const FileStamp stamp = FileStamp::of(Registry::storagePath());
    if (last && last->first == stamp)
        return last->second;
    const OwnerData shop = OwnerData::read();
    const ShopCardData data{shop.company, shop.address, shop.seiriNo, shop.syasekiArea};
    // A file that changed while it was read is read again next time.
    if (FileStamp::of(stamp.path) == stamp)
        last.emplace(stamp, data);
    else
        last.reset();
    return data;
}
