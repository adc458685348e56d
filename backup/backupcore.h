#pragma once

#include "lhaini.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>

// What the backup window shows while the core works: a caption, the file in work and how far along.
// start() may come again for the next step of the same work; finish() ends the display.
class BackupProgress {
public:
    virtual ~BackupProgress() = default;
    virtual void start(const QString &caption) = 0;
    virtual void advance(const QString &file, quint64 done, quint64 total) = 0;
    virtual void finish() = 0;
};

// The contents of an archive as the archive contents window lists them.
struct ArchiveListing {
    QString archiveName;
    QList<QStringList> rows; // name, size before packing, packed size, ratio, date, time
    QString summary;
};
// Parses the archiver's listing: the heading ends with the first line that ends in a dash, one row per
// entry, and after the closing line of dashes the summary.
ArchiveListing parseListing(const QString &output);

// The backup module's procedures, free of windows: backup into the due generation with the copy to the
// external medium, recovery from the latest generation, restore from the external medium, and the
// archive contents. Questions and messages go through the message service; a stop is an AppError whose
// text the window shows. One object lives as long as one backup window.
class BackupCore {
public:
    explicit BackupCore(LhaIni &ini, BackupProgress *progress = nullptr);

    // "バックアップの実行(&R)": `overwriteAll` is the check box "全てのファイルの上書き".
    void backup(bool overwriteAll);
    // "リカバリを実行(&L)".
    void recover();
    // "ＦＤ・ＭＯから復元(&F)".
    void restoreFromExternal();
    // The contents of a generation's archive.
    ArchiveListing contents(int generation);

    // The generation written by the last backup in this window (0 for none), and used by the last recovery.
    int lastWritten() const { return m_lastWritten; }
    int lastRecovered() const { return m_lastRecovered; }

    // The archive path of a generation: its archive folder and archive file name.
    QString archivePath(int generation) const;

private:
    struct Checked {
        QString archive;    // the archive's path
        QString dataFolder; // with a final separator
    };
    Checked checkGeneration(int generation) const;
    void writeArchive(const Checked &g, bool overwriteAll);
    void copyToExternal(const QString &archive, const QString &drive);
    // Tests the archive, extracts it beside the folder, checks its databases and only then moves the
    // files into the folder. Throws AppError naming the cause; the folder is untouched then.
    void restoreArchive(const QString &archive, const QString &folder);
    void runPass(int generation);

    LhaIni &m_ini;
    BackupProgress *m_progress;
    int m_lastWritten = 0;
    int m_lastRecovered = 0;
};

// Copies a file through a temporary name in the target's folder, checks size and CRC of the copy, keeps
// the file time and renames it into place; a failure removes the temporary and leaves an existing target
// as it was. Throws AppError with the cause.
void copyVerified(const QString &source, const QString &target, BackupProgress *progress = nullptr);

// The SQLite databases in a folder (by their first bytes).
QStringList databaseFiles(const QString &folder);
// "ok", or what SQLite's integrity check reports for the database.
QString integrityCheck(const QString &databasePath);
