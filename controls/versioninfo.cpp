/*
 * Reports version numbers: this build's from the version macros, any other file's by scanning its
 * bytes for the mark BIKE_VERSION_RESOURCE embeds and parsing the four numbers after it. The first
 * mark followed by valid "a.b.c.d;" wins; a missing, unreadable or oversized file, or one without
 * such a mark, gives zeros.
 */
#include "versioninfo.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

// Embeds this binary's own mark so that ofFile finds a version in it too.
BIKE_VERSION_RESOURCE();

namespace {

// The mark as written by BIKE_VERSION_RESOURCE, without its numbers.
constexpr char kMark[] = "\nBIKE-VERSION-RESOURCE:";
// Files larger than 256 MB are not read into memory and give zeros.
constexpr qint64 kLargestScannedFile = 256 * 1024 * 1024;

// Reads "a.b.c.d;" at the start of the bytes.
bool parseNumbers(QByteArrayView bytes, VersionNumbers *version)
{
    const qsizetype end = bytes.indexOf(';');
    if (end < 0 || end > 24)
        return false;
    const QList<QByteArray> parts = bytes.first(end).toByteArray().split('.');
    if (parts.size() != 4)
        return false;
    int numbers[4];
    for (int i = 0; i < 4; ++i) {
        bool ok = false;
        numbers[i] = parts[i].toInt(&ok);
        // Non-numeric or negative parts reject the mark; "1..2.3;" splits into four parts, but the
        // empty one fails toInt.
        if (!ok || numbers[i] < 0)
            return false;
    }
    *version = {numbers[0], numbers[1], numbers[2], numbers[3]};
    return true;
}

} // namespace

QString VersionNumbers::text() const
{
    return QStringLiteral("%1.%2.%3.%4").arg(major).arg(minor).arg(release).arg(build);
}

namespace versioninfo {

VersionNumbers program()
{
    return {BIKE_VERSION_MAJOR, BIKE_VERSION_MINOR, BIKE_VERSION_PATCH, BIKE_VERSION_TWEAK};
}

VersionNumbers ofFile(const QString &path)
{
    const QFileInfo info(path);
    if (!info.isFile())
        return {};
    // The running program's own file gives the compiled-in numbers without scanning.
    if (info.canonicalFilePath() == QFileInfo(QCoreApplication::applicationFilePath()).canonicalFilePath())
        return program();
    QFile file(path);
    if (info.size() > kLargestScannedFile || !file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = file.readAll();
    const QByteArrayView mark(kMark, sizeof kMark - 1);
    // A mark that does not parse, such as kMark itself stored in this binary with no numbers after
    // it, does not end the scan; the search resumes one byte later.
    for (qsizetype at = bytes.indexOf(mark); at >= 0; at = bytes.indexOf(mark, at + 1)) {
        VersionNumbers version;
        if (parseNumbers(QByteArrayView(bytes).sliced(at + mark.size()), &version))
            return version;
    }
    return {};
}

} // namespace versioninfo
