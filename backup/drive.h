#pragma once

#include <QString>
#include <QStringList>

// External media on Linux are mounted folders (a USB stick under /media/<user>/..., a network share).
// Their readiness and free space are those of the target folder's own file system.
namespace drive {

constexpr int NotReady = 21;       // the folder is missing, or an empty mount point with nothing mounted
constexpr int WriteProtected = 19; // a read-only medium

// Creates a file with a unique name in the folder and deletes it again (only that file). Returns 0 when
// that worked, NotReady, WriteProtected or another non-zero error number.
int test(const QString &folder);

// Free bytes of the folder's file system; -1 when it cannot be told.
qint64 freeSpace(const QString &folder);

// Folders under which media are mounted; an empty folder right below one of them that lies on the same
// file system as the base has nothing mounted. Tests point this at their own folders.
void setMountBases(const QStringList &bases);
QStringList mountBases();

} // namespace drive
