/*
 * Shared helpers for the lzh tests: unlha runs one command line through the library's Unlha entry
 * point and captures its text; readFile and writeFile move bytes to and from disk, writeFile
 * optionally setting a file's times; randomBytes and sampleText build data that is the same on
 * every call with the same arguments.
 */
#include "lzhtesthelpers.h"

#include "unlha32.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <sys/stat.h>

#include <random>
#include <vector>


UnlhaRun unlha(const QString &commandLine)
{
    // Unlha writes its text into this buffer. The vector starts zeroed, so text is empty if
    // nothing is written.
    std::vector<char> buffer(60000);
    UnlhaRun run;
    run.code = Unlha(nullptr, commandLine.toUtf8().constData(), buffer.data(), buffer.size());
    run.text = QString::fromUtf8(buffer.data());
    return run;
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray("<missing>");
    return file.readAll();
}

void writeFile(const QString &path, const QByteArray &contents, std::int64_t modified)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    // ASSERT_* in a void helper returns from the helper only, leaving the calling test to go on.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(file.write(contents), contents.size());
    file.close();
    // A negative time leaves the times the write gave; otherwise access and modification times are
    // both set to modified seconds.
    if (modified >= 0) {
        struct timespec times[2] = {{time_t(modified), 0}, {time_t(modified), 0}};
        ::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0);
    }
}

std::int64_t modifiedTime(const QString &path)
{
    return QFileInfo(path).lastModified().toSecsSinceEpoch();
}

QByteArray randomBytes(int size, unsigned seed)
{
    // A fixed seed makes each call with equal arguments return equal bytes, so randomBytes(2000,
    // 4) can be written once and expected again later.
    std::mt19937 rng(seed);
    QByteArray bytes(size, Qt::Uninitialized);
    for (char &c : bytes)
        c = char(rng() & 0xFF);
    return bytes;
}

QByteArray sampleText(int lines)
{
    static const char *const names[] = {"佐藤", "鈴木", "高橋", "田中", "伊藤", "渡辺"};
    static const char *const makers[] = {"HONDA", "YAMAHA", "SUZUKI", "KAWASAKI"};
    // The fixed seed makes sampleText(n) the same on every call, which lets tests rebuild expected
    // contents.
    std::mt19937 rng(7);
    QByteArray text;
    for (int i = 0; i < lines; ++i)
        text += QStringLiteral("%1,%2,%3 点検 %4 km\n")
                    .arg(i)
                    .arg(QString::fromUtf8(names[rng() % 6]), QString::fromUtf8(makers[rng() % 4]))
                    .arg(rng() % 90000)
                    .toUtf8();
    return text;
}
