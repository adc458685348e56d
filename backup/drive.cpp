/*
 * Decides whether a folder can take the backup copy. test rejects empty names, non-folders and
 * empty mount points with nothing mounted. It then creates and removes a uniquely named probe
 * file, mapping the open error to NotReady, WriteProtected or another nonzero code, with 0 meaning
 * writable. The mount bases come from setMountBases once it has been called, otherwise from a
 * default list.
 */
#include "drive.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QStorageInfo>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace drive {

namespace {

QStringList g_bases;
bool g_basesSet = false;

bool sameDevice(const QString &a, const QString &b)
{
    struct stat sa {}, sb {};
    // If either stat fails, the two paths count as different devices.
    return ::stat(QFile::encodeName(a).constData(), &sa) == 0 && ::stat(QFile::encodeName(b).constData(), &sb) == 0
           && sa.st_dev == sb.st_dev;
}

// An empty folder standing where a medium would be mounted, with nothing mounted on it.
bool isBareMountPoint(const QString &folder)
{
    const QString path = QDir::cleanPath(QDir(folder).absolutePath());
    for (const QString &baseText : mountBases()) {
        const QString base = QDir::cleanPath(baseText);
        if (!path.startsWith(base + QLatin1Char('/')))
            continue;
        // The mount point is the first folder below the base.
        const QString mountPoint = base + QLatin1Char('/') + path.mid(base.size() + 1).section(QLatin1Char('/'), 0, 0);
        if (sameDevice(mountPoint, base) && QDir(mountPoint).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot))
            return true;
    }
    return false;
}

} // namespace

void setMountBases(const QStringList &bases)
{
    g_bases = bases;
    // From here on the defaults are not used, even when the list is empty.
    g_basesSet = true;
}

QStringList mountBases()
{
    if (g_basesSet)
        return g_bases;
    QStringList bases{QStringLiteral("/media"), QStringLiteral("/mnt"), QStringLiteral("/run/media")};
    const QString user = qEnvironmentVariable("USER");
    if (!user.isEmpty())
        bases.prepend(QStringLiteral("/media/") + user);
    return bases;
}

int test(const QString &folder)
{
    if (folder.isEmpty() || !QFileInfo(folder).isDir() || isBareMountPoint(folder))
        return NotReady;
    const QString name = QDir(folder).filePath(
        QStringLiteral("VivoDiTest-%1-%2.Lzh").arg(::getpid()).arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0')));
    const QByteArray encoded = QFile::encodeName(name);
    // O_EXCL together with a pid and a random suffix means the probe never opens an existing file.
    const int fd = ::open(encoded.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
        switch (errno) {
        case ENOENT:
        case ENODEV:
        case ENXIO:
        case ENOTDIR:
        case EIO:
            return NotReady;
        case EROFS:
        case EACCES:
        case EPERM:
            return WriteProtected;
        default:
            // Other errors pass through as their errno, or 31 when errno is unset, so a failure
            // never returns 0.
            return errno == 0 ? 31 : errno;
        }
    }
    ::close(fd);
    ::unlink(encoded.constData()); // the file this test created, nothing else
    return 0;
}

qint64 freeSpace(const QString &folder)
{
    QStorageInfo storage(folder);
    // -1 means the filesystem could not be queried, which is different from 0 bytes free.
    return storage.isValid() && storage.isReady() ? storage.bytesAvailable() : -1;
}

} // namespace drive
