#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdint>

// The result of one call of the library's Unlha entry point.
struct UnlhaRun {
    int code = 0;
    QString text;
};
UnlhaRun unlha(const QString &commandLine);

QByteArray readFile(const QString &path);
void writeFile(const QString &path, const QByteArray &contents, std::int64_t modified = -1);
std::int64_t modifiedTime(const QString &path);
QByteArray randomBytes(int size, unsigned seed);
QByteArray sampleText(int lines);

// A scratch folder per test with the data folder "data/" and the archive "arc/BIKEDATA1.LZH".
class ArchiveTest : public ::testing::Test {
protected:
    QString path(const QString &relative) const { return m_dir.path() + QLatin1Char('/') + relative; }
    QString dataFolder() const { return path(QStringLiteral("data/")); }
    QString archive() const { return path(QStringLiteral("arc/BIKEDATA1.LZH")); }

    // The backup module's command lines.
    UnlhaRun backupAll() { return unlha(QStringLiteral("a \"%1\" \"%2*.*\"").arg(archive(), dataFolder())); }
    UnlhaRun backupNewer() { return unlha(QStringLiteral("u \"%1\" \"%2*.*\"").arg(archive(), dataFolder())); }
    UnlhaRun removeVanished() { return unlha(QStringLiteral("d -jn \"%1\" \"%2\"*.*").arg(archive(), dataFolder())); }
    UnlhaRun restoreTo(const QString &folder) { return unlha(QStringLiteral("e -c -y \"%1\" \"%2\"").arg(archive(), folder)); }
    UnlhaRun listing() { return unlha(QStringLiteral("l  \"%1\" \"*.*\"").arg(archive())); }

    QTemporaryDir m_dir;
};
