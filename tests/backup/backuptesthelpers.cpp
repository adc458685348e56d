/*
 * Filesystem, SQLite and process helpers for the backup tests, plus the BackupTest fixture that
 * gives each test a populated data folder. The constructor writes a two-customer database and a
 * memo into dataFolder() and creates the VivoDi and stick folders. It initialises Lha.INI only
 * after that, so the settings file is set up for folders that already exist. The destructor resets
 * the drive mount bases and the UNLHA library name. makeDatabase and customerNames share the
 * KOKYAKU table layout.
 */
#include "backuptesthelpers.h"

#include "drive.h"
#include "unlhalibrary.h"

#include <QDir>
#include <QFile>
#include <QProcess>

#include <sqlite3.h>

QMap<QString, QByteArray> folderFiles(const QString &folder)
{
    QMap<QString, QByteArray> files;
    // QDir::Hidden makes dot-files count too, and only QDir::Files is asked for, so subfolders
    // never appear; an empty folder gives an empty map.
    for (const QString &name : QDir(folder).entryList(QDir::Files | QDir::Hidden))
        files.insert(name, fileBytes(QDir(folder).filePath(name)));
    return files;
}

QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    // A missing or unreadable file gives an empty array, which callers cannot tell apart from an
    // empty file.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void putFile(const QString &path, const QByteArray &contents)
{
    // Parent folders are made first so a path deep in a fresh home folder can be written.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(contents);
}

void makeDatabase(const QString &path, const QStringList &names)
{
    // Removing an earlier file makes CREATE TABLE run on an empty database, so the table holds
    // exactly the given names.
    QFile::remove(path);
    QDir().mkpath(QFileInfo(path).absolutePath());
    sqlite3 *db = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(path).constData(), &db), SQLITE_OK);
    sqlite3_exec(db, "CREATE TABLE KOKYAKU (ID INTEGER PRIMARY KEY, NAME TEXT)", nullptr, nullptr, nullptr);
    for (const QString &name : names) {
        sqlite3_stmt *insert = nullptr;
        // ID is an INTEGER PRIMARY KEY, so each insert takes the next rowid: the names {A, B} get
        // IDs 1 and 2, which customerNames reads back in that order.
        sqlite3_prepare_v2(db, "INSERT INTO KOKYAKU (NAME) VALUES (?1)", -1, &insert, nullptr);
        const QByteArray text = name.toUtf8();
        // SQLITE_TRANSIENT makes SQLite copy the bytes, because text is destroyed at the end of
        // each loop pass.
        sqlite3_bind_text(insert, 1, text.constData(), int(text.size()), SQLITE_TRANSIENT);
        sqlite3_step(insert);
        sqlite3_finalize(insert);
    }
    sqlite3_close(db);
}

QStringList customerNames(const QString &path)
{
    QStringList names;
    sqlite3 *db = nullptr;
    // Read-only open: a missing file yields an empty list instead of creating a database.
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt *select = nullptr;
        if (sqlite3_prepare_v2(db, "SELECT NAME FROM KOKYAKU ORDER BY ID", -1, &select, nullptr) == SQLITE_OK)
            while (sqlite3_step(select) == SQLITE_ROW)
                names.append(QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(select, 0))));
        sqlite3_finalize(select);
    }
    sqlite3_close(db);
    return names;
}

int runTool(const QString &program, const QStringList &arguments, const QString &folder, QByteArray *output)
{
    QProcess process;
    process.setWorkingDirectory(folder);
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    // Waits up to 300000 ms; a tool still running then counts as not having run and gives -1
    // without its output.
    if (!process.waitForFinished(300000))
        return -1;
    if (output)
        *output = process.readAll();
    // A crashed tool also gives -1, so only a normal exit passes its code through.
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

BackupTest::BackupTest()
{
    makeDatabase(database(), {"山田太郎", "鈴木花子"});
    putFile(dataFolder() + "Memo.txt", "店のメモ");
    QDir().mkpath(dataFolder() + "VivoDi");
    QDir().mkpath(stick());
    drive::setMountBases({}); // the test's medium is a plain folder
    ini.initialise(dataFolder(), stick());
}

BackupTest::~BackupTest()
{
    drive::setMountBases({});
    UnlhaLibrary::setFileName("UNLHA32.DLL");
}
