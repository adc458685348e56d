/*
 * Backs up the data folder into an LHA archive through UnlhaLibrary and brings it back, for up to
 * two generations whose settings LhaIni reads. backup takes the generation named by Tarn, builds
 * and tests a temporary archive, renames it over the old one, then records the time and mark and
 * moves Tarn on. recover and restoreFromExternal choose an archive, ask twice and pass it to
 * restoreArchive, which extracts into a temporary folder, checks every SQLite file and swaps files
 * in with a rollback. Errors travel as AppError; a missing or unbound archiver library is reported
 * with its own message.
 */
#include "backupcore.h"

#include "drive.h"
#include "errors.h"
#include "messages.h"
#include "unlhalibrary.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTemporaryFile>

#include <sqlite3.h>
#include <zlib.h>

#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Missing is the default given to reads, so an absent key can be told apart from a key written
// empty.
const QString Lha = QStringLiteral("LHA");
const QString Missing = QStringLiteral("ERROR");
// The empty line that separates paragraphs of a message.
const QString Blank = QStringLiteral("\n\n");

QString archFolderNotWritten() { return QStringLiteral("初期設定の項目「書庫ファイルを入れるフォルダ名」が記入されていません"); }

QString backupFailed()
{
    return QStringLiteral("バックアップが正常に実行できません。") + Blank + QStringLiteral("初期設定のデータが無いか違っています。");
}

QString recoveryFailed()
{
    return QStringLiteral("バックアップの復元が正常に実行できません。") + Blank
           + QStringLiteral("初期設定のデータが無いか、違っている可能性があります。");
}

QString restoreUnbound()
{
    return QStringLiteral("ファイルの復元が正常に実行できませんでした") + Blank + QStringLiteral("初期設定が間違っている可能性があります.");
}

QString backupUnbound()
{
    return QStringLiteral("バックアップが正常に実行できません") + Blank + QStringLiteral("初期設定が間違っている可能性があります.");
}

// An empty cause leaves the text unchanged; otherwise the cause follows after a blank line.
QString withCause(const QString &text, const QString &cause)
{
    return cause.isEmpty() ? text : text + Blank + QStringLiteral("原因: ") + cause;
}

QString native(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

// SQLite's side files (write-ahead log, shared-memory index, rollback journal), matched on the end
// of the name in any case.
bool isLogFile(const QString &name)
{
    return name.endsWith(QLatin1String("-wal"), Qt::CaseInsensitive) || name.endsWith(QLatin1String("-shm"), Qt::CaseInsensitive)
           || name.endsWith(QLatin1String("-journal"), Qt::CaseInsensitive);
}

// A unique name for a temporary file in the folder; the file itself is not created.
QString temporaryName(const QString &folder, const QString &suffix)
{
    // QTemporaryFile replaces XXXXXX with random characters and creates the file exclusively,
    // proving the name was free at that moment; the file is then removed again, so the caller
    // creates it itself.
    QTemporaryFile probe(QDir(folder).filePath(QStringLiteral("~VivoDi-XXXXXX") + suffix));
    probe.setAutoRemove(true);
    if (!probe.open())
        throw AppError(QStringLiteral("フォルダ %1 に一時ファイルを作成できません（%2）。").arg(native(folder), probe.errorString()));
    const QString name = probe.fileName();
    probe.close();
    probe.remove();
    return name;
}

// Progress of one archiver command on the window's display.
void attach(UnlhaLibrary &archiver, BackupProgress *progress)
{
    // Without a progress display the archiver gets no callback.
    if (progress)
        archiver.setProgress([progress](const QString &file, quint64 done, quint64 total) { progress->advance(file, done, total); });
}

// Starts the display with a caption and finishes it when the scope ends, also when an exception
// leaves it, so a failed step never leaves the display running.
struct ProgressScope {
    ProgressScope(BackupProgress *p, const QString &caption) : progress(p)
    {
        if (progress)
            progress->start(caption);
    }
    ~ProgressScope()
    {
        if (progress)
            progress->finish();
    }
    BackupProgress *progress;
};

// Merges what a database's write-ahead log or rollback journal still holds into its file, so that the
// archive holds complete databases and no log files.
void settleDatabases(const QString &folder)
{
    for (const QString &path : databaseFiles(folder)) {
        // A database with neither a -wal nor a -journal file is not opened.
        const bool logs = QFile::exists(path + QStringLiteral("-wal")) || QFile::exists(path + QStringLiteral("-journal"));
        if (!logs)
            continue;
        sqlite3 *db = nullptr;
        if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK) {
            // The read makes SQLite open the database and deal with a leftover journal; the
            // TRUNCATE checkpoint then copies the log into the file and empties it. Results of
            // both calls are ignored.
            sqlite3_exec(db, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr);
            sqlite3_wal_checkpoint_v2(db, nullptr, SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr);
        }
        // sqlite3_close accepts a null handle and also frees the handle of a failed open.
        sqlite3_close(db);
    }
}

std::int64_t fileTime(const QString &path)
{
    return packedFileTime(QFileInfo(path).lastModified());
}

} // namespace

// ---- helpers ---------------------------------------------------------------------------------------

QStringList databaseFiles(const QString &folder)
{
    QStringList found;
    // Hidden files are included and the result is sorted by name.
    for (const QFileInfo &info : QDir(folder).entryInfoList(QDir::Files | QDir::Hidden, QDir::Name)) {
        if (isLogFile(info.fileName()))
            continue;
        QFile file(info.absoluteFilePath());
        // A file counts as a database only when its first 16 bytes are SQLite's header string,
        // including its closing NUL; the name plays no part.
        if (file.open(QIODevice::ReadOnly) && file.read(16) == QByteArray("SQLite format 3\0", 16))
            found.append(info.absoluteFilePath());
    }
    return found;
}

QString integrityCheck(const QString &databasePath)
{
    // Returns SQLite's own verdict: the single line "ok" for a sound file, otherwise up to five
    // problem lines, or the error text when opening or preparing fails. The file is opened for
    // writing, so opening may also apply a leftover journal.
    sqlite3 *db = nullptr;
    QString result;
    if (sqlite3_open_v2(QFile::encodeName(databasePath).constData(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        result = QString::fromUtf8(sqlite3_errmsg(db));
    } else {
        sqlite3_stmt *statement = nullptr;
        if (sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &statement, nullptr) != SQLITE_OK) {
            result = QString::fromUtf8(sqlite3_errmsg(db));
        } else {
            QStringList lines;
            int rc;
            // Reading stops after five lines; rc then still holds SQLITE_ROW, so no error line is
            // added.
            while ((rc = sqlite3_step(statement)) == SQLITE_ROW && lines.size() < 5)
                lines.append(QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(statement, 0))));
            // A step ending in anything but a row or completion adds SQLite's error text to the
            // lines already read.
            if (rc != SQLITE_ROW && rc != SQLITE_DONE)
                lines.append(QString::fromUtf8(sqlite3_errmsg(db)));
            result = lines.join(QLatin1Char('\n'));
        }
        // sqlite3_finalize accepts the null statement left by a failed prepare.
        sqlite3_finalize(statement);
    }
    sqlite3_close(db);
    return result;
}

void copyVerified(const QString &source, const QString &target, BackupProgress *progress)
{
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly))
        throw AppError(QStringLiteral("%1 を読み込めません（%2）。").arg(native(source), in.errorString()));
    // The copy goes to a fresh temporary name in the target's folder and replaces the target only
    // after it has been read back, so a failed copy leaves the previous file as it was.
    const QString temporary = temporaryName(QFileInfo(target).absolutePath(), QStringLiteral(".tmp"));
    QFile out(temporary);
    // Every failure closes and deletes the temporary file before throwing, so no partial copy
    // stays on the medium.
    auto fail = [&](const QString &cause) {
        out.close();
        QFile::remove(temporary);
        throw AppError(cause);
    };
    // NewOnly refuses an existing file, in case another file took the name after temporaryName
    // released it.
    if (!out.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        fail(QStringLiteral("%1 に書き込めません（%2）。").arg(native(temporary), out.errorString()));

    const quint64 total = quint64(in.size());
    quint64 done = 0;
    uLong written = crc32(0, nullptr, 0);
    // A 1 MiB buffer is used for writing and for reading back; the CRC covers exactly the bytes
    // written.
    QByteArray chunk(1 << 20, Qt::Uninitialized);
    const QString name = QFileInfo(source).fileName();
    while (true) {
        const qint64 n = in.read(chunk.data(), chunk.size());
        if (n < 0)
            fail(QStringLiteral("%1 を読み込めません（%2）。").arg(native(source), in.errorString()));
        if (n == 0)
            break;
        if (out.write(chunk.constData(), n) != n)
            fail(QStringLiteral("%1 に書き込めません（%2）。").arg(native(target), out.errorString()));
        written = crc32(written, reinterpret_cast<const Bytef *>(chunk.constData()), uInt(n));
        done += quint64(n);
        if (progress)
            progress->advance(name, done, total);
    }
    // fsync asks the system to put the data on the medium before the copy is read back.
    if (!out.flush() || ::fsync(out.handle()) != 0)
        fail(QStringLiteral("%1 に書き込めません（%2）。").arg(native(target), out.errorString()));
    out.close();

    // Read the copy back from the medium: its size and CRC must match what was read.
    QFile check(temporary);
    uLong read = crc32(0, nullptr, 0);
    // A copy whose size differs from the source size fails without being read.
    bool readable = check.open(QIODevice::ReadOnly) && quint64(check.size()) == total;
    while (readable) {
        const qint64 n = check.read(chunk.data(), chunk.size());
        readable = n >= 0;
        // A read error sets readable to false; end of file leaves it true and ends the loop.
        if (n <= 0)
            break;
        read = crc32(read, reinterpret_cast<const Bytef *>(chunk.constData()), uInt(n));
    }
    if (!readable || read != written)
        fail(QStringLiteral("%1 のコピーを確かめたところ内容が一致しませんでした。").arg(native(target)));
    check.close();

    // The copy keeps the archive's file time.
    struct stat st {};
    // Access and modification times are copied from the source with nanosecond precision; if
    // either call fails the copy still goes ahead.
    if (::stat(QFile::encodeName(source).constData(), &st) == 0) {
        struct timespec times[2] = {st.st_atim, st.st_mtim};
        ::utimensat(AT_FDCWD, QFile::encodeName(temporary).constData(), times, 0);
    }
    // Both names are in the same folder, so rename replaces the target in one step.
    if (std::rename(QFile::encodeName(temporary).constData(), QFile::encodeName(target).constData()) != 0)
        fail(QStringLiteral("%1 を置き換えられません。").arg(native(target)));
}

// Parses the archiver's text listing: heading lines up to one that ends in '-', then one row per
// entry until a line starting with '-', after which the remaining lines become the summary.
ArchiveListing parseListing(const QString &output)
{
    ArchiveListing listing;
    // Carriage returns are stripped so lines with Windows line ends still match the pattern.
    QStringList lines = output.split(QLatin1Char('\n'));
    for (QString &line : lines)
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
    qsizetype i = 0;
    while (i < lines.size() && !lines.at(i).endsWith(QLatin1Char('-')))
        ++i;
    // Without a heading separator i passes the end and the listing stays empty.
    ++i; // the heading ends here
    // A row is a name that may contain spaces, two sizes, a ratio ending in %, a date, a time and
    // two trailing fields; only the first six are kept.
    static const QRegularExpression row(QStringLiteral(
        R"(^(.*\S)\s+(\d+)\s+(\d+)\s+(\S+%)\s+(\d{4}-\d\d-\d\d)\s+(\d\d:\d\d:\d\d)\s+(\S+)\s+([0-9A-Fa-f]{4})\s*$)"));
    for (; i < lines.size(); ++i) {
        const QString &line = lines.at(i);
        if (line.startsWith(QLatin1Char('-'))) {
            QStringList rest = lines.mid(i + 1);
            while (!rest.isEmpty() && rest.last().trimmed().isEmpty())
                rest.removeLast();
            // Trailing blank lines are dropped and the rest joined into one line with runs of
            // whitespace collapsed.
            listing.summary = rest.join(QLatin1Char(' ')).simplified();
            break;
        }
        const QRegularExpressionMatch m = row.match(line);
        // Lines that do not fit the pattern are skipped without notice.
        if (m.hasMatch())
            listing.rows.append({m.captured(1), m.captured(2), m.captured(3), m.captured(4), m.captured(5), m.captured(6)});
    }
    return listing;
}

// ---- the procedures -----------------------------------------------------------------------------------

BackupCore::BackupCore(LhaIni &ini, BackupProgress *progress) : m_ini(ini), m_progress(progress) {}

// Builds the path from the generation's keys without any checks; absent keys read as empty.
QString BackupCore::archivePath(int generation) const
{
    return folderPath(m_ini.read(generation, QStringLiteral("ArchFolder"), {}))
           + archiveFileName(m_ini.read(generation, QStringLiteral("Archive"), {}));
}

// Checks a generation's keys in order, archive name, archive folder, data folder, and throws at
// the first one that is absent, empty or, for the folders, not an existing folder.
BackupCore::Checked BackupCore::checkGeneration(int generation) const
{
    const QString archive = m_ini.read(generation, QStringLiteral("Archive"), Missing);
    if (archive == Missing || archive.isEmpty())
        throw AppError(archFolderNotWritten());
    const QString archFolder = m_ini.read(generation, QStringLiteral("ArchFolder"), Missing);
    if (archFolder == Missing || archFolder.isEmpty())
        throw AppError(QStringLiteral("初期設定の項目「書庫ファイルを入れるフォルダ名」記入されていません"));
    if (!QFileInfo(archFolder).isDir())
        throw AppError(QStringLiteral("初期設定の項目「書庫ファイルを入れるフォルダ名」が存在しません"));
    const QString dataFolder = m_ini.read(generation, QStringLiteral("DataFolder"), Missing);
    if (dataFolder == Missing || dataFolder.isEmpty())
        throw AppError(QStringLiteral("初期設定の項目「データファイルのフォルダ名」が記入されていません"));
    if (!QFileInfo(dataFolder).isDir())
        throw AppError(QStringLiteral("初期設定の項目「データファイルのフォルダ名」が存在しません"));
    return {folderPath(archFolder) + archiveFileName(archive), folderPath(dataFolder)};
}

void BackupCore::backup(bool overwriteAll)
{
    // Tarn names the generation to write next; any value other than 1 or 2 is taken as 1.
    int g = m_ini.file().readInteger(Lha, QStringLiteral("Tarn"), 1);
    if (g != 1 && g != 2)
        g = 1;
    // A generation with no Archive key gives way to the other one: 3 - 1 = 2 and 3 - 2 = 1.
    if (m_ini.read(g, QStringLiteral("Archive"), Missing) == Missing)
        g = 3 - g;
    const Checked checked = checkGeneration(g);

    // OutDriv must exist; an empty value means no external copy, and then the question is not
    // asked.
    const QString outDriv = m_ini.read(g, QStringLiteral("OutDriv"), Missing);
    if (outDriv == Missing)
        throw AppError(archFolderNotWritten());
    bool copy = false;
    // The question is asked before the archive is written; the answer is used only after the
    // archive has been recorded.
    if (!outDriv.isEmpty())
        copy = msg::ask(QStringLiteral("フロッピーディスクのコピー確認 ？") + Blank + QStringLiteral("バックアップファイルを ") + outDriv
                        + QStringLiteral("ドライブへコピーするなら「はい」、しないなら「いいえ」を押してください."))
               == msg::Answer::Yes;

    try {
        writeArchive(checked, overwriteAll);
    } catch (const UnlhaLibrary::Missing &e) {
        msg::error(e.message());
        throw AppError(backupFailed());
    } catch (const UnlhaLibrary::Unbound &) {
        msg::error(backupUnbound());
        throw AppError(backupFailed());
    } catch (const AppError &e) {
        throw AppError(withCause(backupFailed(), e.message()));
    }

    // The archive is good: only now is it recorded.
    const QString section = LhaIni::section(g);
    // The archive's modification time is stored twice: packed in TimeData, which recover compares,
    // and as text in Time, whose presence recover checks.
    const QDateTime time = QFileInfo(checked.archive).lastModified();
    m_ini.file().writeInteger(section, QStringLiteral("TimeData"), packedFileTime(time));
    m_ini.file().writeString(section, QStringLiteral("Time"), timeText(time));
    m_ini.file().writeString(section, QStringLiteral("Mark"), QStringLiteral("★"));
    m_lastWritten = g;
    // Tarn moves to the next generation and wraps to 1 past dataCount: with two generations, g = 1
    // gives 2 and g = 2 gives 1; with one generation it stays 1. The next generation's Mark is
    // then cleared.
    const int next = m_ini.dataCount() < g + 1 ? 1 : g + 1;
    m_ini.file().writeInteger(Lha, QStringLiteral("Tarn"), next);
    m_ini.file().writeString(LhaIni::section(next), QStringLiteral("Mark"), {});

    // After a copy to the external drive the completion message is skipped; a failed copy throws,
    // but the archive stays recorded.
    if (copy) {
        copyToExternal(checked.archive, outDriv);
        return;
    }
    msg::beep(msg::Beep::Information);
    msg::info(QStringLiteral("バックアップの終了"));
}

void BackupCore::writeArchive(const Checked &g, bool overwriteAll)
{
    // An empty or vanished data folder would empty the archive through "d -jn".
    const QFileInfoList files = QDir(g.dataFolder).entryInfoList(QDir::Files | QDir::Hidden);
    // A folder holding only log files counts as empty as well.
    if (std::none_of(files.begin(), files.end(), [](const QFileInfo &f) { return !isLogFile(f.fileName()); }))
        throw AppError(QStringLiteral("データファイルのフォルダ %1 にバックアップするファイルがありません。").arg(native(g.dataFolder)));
    settleDatabases(g.dataFolder);

    UnlhaLibrary archiver;
    attach(archiver, m_progress);
    ProgressScope scope(m_progress, QStringLiteral("バックアップしています"));

    // The new archive is made under a temporary name beside the old one, tested, and only then renamed
    // over it: a failure at any step leaves the previous backup as it was.
    const QString archFolder = QFileInfo(g.archive).absolutePath();
    const QString temporary = temporaryName(archFolder, QStringLiteral(".LZH"));
    // Removes the temporary archive on every way out; after the final rename that name no longer
    // exists and the removal does nothing.
    struct Cleanup {
        QString path;
        ~Cleanup() { QFile::remove(path); }
    } cleanup{temporary};
    // For an update the old archive is copied to the temporary name first, so "u" works on the
    // previous contents; with overwriteAll the temporary starts empty and "a" adds everything.
    if (!overwriteAll && QFileInfo::exists(g.archive) && !QFile::copy(g.archive, temporary))
        throw AppError(QStringLiteral("書庫 %1 を複製できません。").arg(native(g.archive)));

    const QString commands[] = {
        QStringLiteral("%1 \"%2\" \"%3*.*\"").arg(overwriteAll ? QStringLiteral("a") : QStringLiteral("u"), temporary, g.dataFolder),
        QStringLiteral("d -jn \"%1\" \"%2\"*.*").arg(temporary, g.dataFolder),
        // A log file left by a program that did not close its database never goes into the archive.
        QStringLiteral("d \"%1\" \"*-wal\" \"*-shm\" \"*-journal\"").arg(temporary),
    };
    // Commands run in order; the first failure throws with the archiver's error text, and Cleanup
    // removes the unfinished archive.
    for (const QString &command : commands) {
        const UnlhaLibrary::Result result = archiver.run(command);
        if (!result.ok())
            throw AppError(result.errors());
    }
    // The same display restarts under a new caption for the test; ProgressScope still finishes it.
    if (m_progress)
        m_progress->start(QStringLiteral("書庫を検査しています"));
    const UnlhaLibrary::Result tested = archiver.run(QStringLiteral("t \"%1\"").arg(temporary));
    if (!tested.ok())
        throw AppError(QStringLiteral("書き込んだ書庫の検査で誤りが見つかりました。") + QLatin1Char('\n') + tested.errors());
    // Both names are in the archive folder, so rename replaces the old archive in one step.
    if (std::rename(QFile::encodeName(temporary).constData(), QFile::encodeName(g.archive).constData()) != 0)
        throw AppError(QStringLiteral("書庫 %1 を置き換えられません。").arg(native(g.archive)));
}

void BackupCore::copyToExternal(const QString &archive, const QString &drive)
{
    // drive::test gives 0 for a usable drive; NotReady and every other code stop with separate
    // messages.
    const int code = drive::test(drive);
    if (code == drive::NotReady)
        throw AppError(QStringLiteral("ドライブの準備が出来ていません"));
    if (code != 0)
        throw AppError(QStringLiteral("ドライブでエラーが発生しました"));
    const QString name = QFileInfo(archive).fileName();
    // The medium may hold the archive under another case ("bikedata1.lzh"): that file is the one replaced.
    QString target = folderPath(drive) + name;
    for (const QString &entry : QDir(drive).entryList(QDir::Files))
        if (entry.compare(name, Qt::CaseInsensitive) == 0)
            target = folderPath(drive) + entry;
    // When the medium has no copy yet, the user confirms creating one; Cancel returns without an
    // error.
    if (!QFileInfo::exists(target)
        && msg::ask(drive + QStringLiteral(" ドライブに ") + name + QStringLiteral(" が存在しませんが") + QStringLiteral("新しくコピーしますか？"),
                    msg::Buttons::OkCancel)
               != msg::Answer::Ok)
        return;
    const qint64 free = drive::freeSpace(drive);
    // A negative free space skips the check and the copy goes ahead.
    if (free >= 0 && free < QFileInfo(archive).size())
        throw AppError(QStringLiteral("　　ディスクの容量が少なくてコピーできませんでした") + Blank
                       + QStringLiteral("新しいディスクを用意するか別のドライブを指定してください"));
    ProgressScope scope(m_progress, QStringLiteral(" ") + name + QStringLiteral(" のファイルを  ") + drive + QStringLiteral(" にコピーしています"));
    // copyVerified replaces the target only after checking the copy, so after a failure the
    // earlier file on the medium is unchanged, as the message says.
    try {
        copyVerified(archive, target, m_progress);
    } catch (const AppError &e) {
        throw AppError(withCause(QStringLiteral("外部ドライブへのコピーができませんでした。") + Blank
                                     + QStringLiteral("前回コピーしたファイルはそのまま残っています。"),
                                 e.message()));
    }
}

void BackupCore::restoreArchive(const QString &archive, const QString &folder)
{
    // The archive must be a regular file; the target folder is created when it is absent.
    if (!QFileInfo(archive).isFile())
        throw AppError(QStringLiteral("書庫ファイル %1 がありません。").arg(native(archive)));
    if (!QDir().mkpath(folder))
        throw AppError(QStringLiteral("フォルダ %1 を作成できません。").arg(native(folder)));
    UnlhaLibrary archiver;
    attach(archiver, m_progress);
    ProgressScope scope(m_progress, QStringLiteral("展開しています"));

    // Extracted beside the data, on the same file system, so the final moves are renames. The extraction
    // checks every entry against its CRC and is the archive's full test: nothing reaches the data folder
    // unless every entry came out whole.
    QTemporaryDir extracted(QDir(folder).filePath(QStringLiteral(".VivoDi-restore-XXXXXX")));
    // previous takes the files being replaced; both temporary folders are deleted with their
    // contents when the function ends, unless rollBack turned off automatic removal for previous.
    QTemporaryDir previous(QDir(folder).filePath(QStringLiteral(".VivoDi-previous-XXXXXX")));
    if (!extracted.isValid() || !previous.isValid())
        throw AppError(QStringLiteral("フォルダ %1 に一時フォルダを作成できません。").arg(native(folder)));
    const UnlhaLibrary::Result result = archiver.run(QStringLiteral("e -c -y \"%1\" \"%2/\"").arg(archive, extracted.path()));
    // Any archiver error stops here, before the data folder is touched.
    if (!result.ok())
        throw AppError(QStringLiteral("書庫 %1 が壊れているか読めません。").arg(native(archive)) + QLatin1Char('\n') + result.errors());

    QStringList names = QDir(extracted.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    // An archive that yields no files is refused, so an empty restore never displaces the data.
    if (names.isEmpty())
        throw AppError(QStringLiteral("書庫 %1 に復元するファイルがありません。").arg(native(archive)));
    const QStringList databases = databaseFiles(extracted.path());
    // Every extracted SQLite file must answer exactly "ok"; one bad database stops the whole
    // restore before anything is moved.
    for (const QString &database : databases) {
        const QString verdict = integrityCheck(database);
        if (verdict != QLatin1String("ok"))
            throw AppError(QStringLiteral("書庫のデータベース %1 が壊れています（%2）。").arg(QFileInfo(database).fileName(), verdict));
    }
    // The check merged any log that came with a database; logs left over are not restored.
    names = QDir(extracted.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    names.erase(std::remove_if(names.begin(), names.end(), isLogFile), names.end());

    // Old files (and the stale logs of restored databases) step aside first, so a failure can put them back.
    QStringList displaced;
    // Each restored name displaces the current file; a database also displaces its -wal, -shm and
    // -journal, so an old log is never applied to the new file. Restoring a.db displaces a.db,
    // a.db-wal, a.db-shm and a.db-journal.
    for (const QString &name : std::as_const(names)) {
        displaced << name;
        if (databases.contains(QDir(extracted.path()).filePath(name)))
            displaced << name + QStringLiteral("-wal") << name + QStringLiteral("-shm") << name + QStringLiteral("-journal");
    }
    const QDir data(folder), aside(previous.path()), fresh(extracted.path());
    QStringList movedAside, movedIn;
    // Undoes the swap: deletes the files already moved in, then renames the displaced files back;
    // if one rename back fails, the aside folder is kept rather than deleted, so the old files
    // survive there.
    auto rollBack = [&] {
        for (const QString &name : std::as_const(movedIn))
            QFile::remove(data.filePath(name));
        for (const QString &name : std::as_const(movedAside))
            if (std::rename(QFile::encodeName(aside.filePath(name)).constData(), QFile::encodeName(data.filePath(name)).constData()) != 0)
                previous.setAutoRemove(false); // the old files stay where they were put aside, never deleted
    };
    for (const QString &name : std::as_const(displaced)) {
        const QFileInfo old(data.filePath(name));
        // Names with no current file are skipped; a dangling symbolic link still counts and is
        // moved aside.
        if (!old.exists() && !old.isSymLink())
            continue;
        if (std::rename(QFile::encodeName(old.filePath()).constData(), QFile::encodeName(aside.filePath(name)).constData()) != 0) {
            rollBack();
            throw AppError(QStringLiteral("%1 を置き換えられません（使用中か書き込みが禁止されています）。").arg(native(old.filePath())));
        }
        movedAside << name;
    }
    for (const QString &name : std::as_const(names)) {
        // The extracted folder lies inside the data folder, so each move is a single rename, not a
        // copy.
        if (std::rename(QFile::encodeName(fresh.filePath(name)).constData(), QFile::encodeName(data.filePath(name)).constData()) != 0) {
            rollBack();
            throw AppError(QStringLiteral("%1 を復元できません。").arg(native(data.filePath(name))));
        }
        movedIn << name;
    }
}

void BackupCore::runPass(int generation)
{
    // A settings error leaves as AppError; restore errors are shown here and the pass returns
    // without changing Tarn.
    const Checked checked = checkGeneration(generation);
    try {
        restoreArchive(checked.archive, checked.dataFolder);
    } catch (const UnlhaLibrary::Missing &e) {
        msg::error(e.message());
        msg::error(recoveryFailed());
        return;
    } catch (const UnlhaLibrary::Unbound &) {
        msg::error(restoreUnbound());
        msg::error(recoveryFailed());
        return;
    } catch (const AppError &e) {
        msg::error(withCause(recoveryFailed(), e.message() + QStringLiteral("\nデータファイルは変更していません。")));
        return;
    }
    msg::beep();
    // Tarn now names the restored generation, so the next backup writes that generation.
    m_ini.file().writeInteger(Lha, QStringLiteral("Tarn"), generation);
}

void BackupCore::recover()
{
    // Chooses what to restore: after an earlier recover by this object, the other of two
    // generations; with two different data folders, both in turn; with one folder, the newer by
    // TimeData; with a single generation, the first whose Time key exists.
    const int count = m_ini.dataCount();
    int g = 0;
    int passes = 1;
    if (count == 2 && m_lastRecovered != 0) {
        if (msg::ask(QStringLiteral("すでに最新のバックアップデータをリカバリしましたが、\n古いバックアップデータをリカバリしますか？"))
            != msg::Answer::Yes)
            return;
        g = 3 - m_lastRecovered;
    } else if (count == 2) {
        // The two reads have different defaults, so two absent keys compare unequal and count as
        // different folders.
        if (m_ini.read(1, QStringLiteral("DataFolder"), Missing) != m_ini.read(2, QStringLiteral("DataFolder"), Missing + QLatin1Char('2'))) {
            // Two generations of two different folders: both are brought back, generation 1 first.
            passes = 2;
            g = 1;
        } else {
            const int t1 = m_ini.file().readInteger(LhaIni::section(1), QStringLiteral("TimeData"), -1);
            const int t2 = m_ini.file().readInteger(LhaIni::section(2), QStringLiteral("TimeData"), -1);
            // A TimeData missing on either side asks whether the program was reinstalled; No means
            // no backup was ever made, and recover stops.
            if (t1 == -1 || t2 == -1) {
                if (msg::show(msg::Kind::Warning,
                              QStringLiteral("B-Zendra の再インストールしましたか？　または、バックアップの実行をしたことがありませんか？、\n"
                                             "B-Zendra の再インストールをしたならば [はい]を、バックアップの実行をしたことがなければ[いいえ]を選択してください"),
                              msg::Buttons::YesNo)
                    != msg::Answer::Yes)
                    throw AppError(QStringLiteral("バックアップの実行を最初にしてください."));
            }
            // Compared unsigned, so an absent -1 counts as the newest: t1 = 100, t2 = 200 gives 2;
            // t1 = 200, t2 = 100 gives 1; t1 = 100, t2 = -1 gives 2.
            g = quint32(t2) < quint32(t1) ? 1 : 2;
        }
    } else {
        // With a single generation, a recorded Time marks a backup that can be restored;
        // generation 1 is tried first.
        if (m_ini.file().valueExists(LhaIni::section(1), QStringLiteral("Time")))
            g = 1;
        else if (m_ini.file().valueExists(LhaIni::section(2), QStringLiteral("Time")))
            g = 2;
        else
            throw AppError(QStringLiteral("リカバリに必要な [ LHA.INI ] ファイルが壊れているか、\nバックアップしたファイルが見あたりません."));
    }

    if (msg::ask(QStringLiteral("前回のバックアップデータに戻しますがよろしいでしょうか？ 現在のデータは上書きされます") + Blank
                 + QStringLiteral(" 　　実行するなら　「はい」　　中止をするなら　「いいえ」　を押してください."))
            != msg::Answer::Yes
        || msg::show(msg::Kind::Warning, QStringLiteral("【再確認】   ") + QStringLiteral("    データへ戻しますがよろしいでしょうか？"),
                     msg::Buttons::YesNo)
               != msg::Answer::Yes) {
        // Declining either question forgets the earlier recover, so the next call chooses afresh.
        m_lastRecovered = 0;
        return;
    }
    for (int pass = 1; pass <= passes; ++pass) {
        if (pass > 1) {
            // g % 2 + 1 swaps 1 and 2: from 1 it gives 1 % 2 + 1 = 2.
            g = g % 2 + 1;
            if (msg::ask(QStringLiteral("続けてリカバリをします、よろしいでしょうか？")) != msg::Answer::Yes)
                throw AppError(QStringLiteral("リカバリは、途中で中止しました."));
        }
        runPass(g);
    }
    // Remembered for the next call; after two passes it is 2.
    m_lastRecovered = g;
}

void BackupCore::restoreFromExternal()
{
    struct Setting {
        int generation;
        QString archive, restFolder, drive;
        int time;
    };
    QList<Setting> settings;
    QStringList drives;
    // One or two generations are read, whatever dataCount says.
    const int count = std::clamp(m_ini.dataCount(), 1, 2);
    for (int n = 1; n <= count; ++n) {
        // OutDriv absent reads as "Error" and stops; TimeData absent reads as -1.
        Setting s{n, m_ini.read(n, QStringLiteral("Archive"), {}), m_ini.read(n, QStringLiteral("RestFolder"), {}),
                  m_ini.read(n, QStringLiteral("OutDriv"), QStringLiteral("Error")),
                  m_ini.file().readInteger(LhaIni::section(n), QStringLiteral("TimeData"), -1)};
        if (s.drive == QLatin1String("Error"))
            throw AppError(archFolderNotWritten());
        settings.append(s);
        // A drive equal to the one before is not added again, so two generations on one drive are
        // searched once.
        if (!s.drive.isEmpty() && (drives.isEmpty() || drives.last() != s.drive))
            drives.append(s.drive);
    }
    if (drives.isEmpty())
        throw AppError(QStringLiteral("初期設定の項目「ＦＤ・ＭＯなどの外部ドライブ」が記入されていません"));

    struct Found {
        QString name, drive;
        quint32 time;
        int generation;
    };
    QList<Found> found;
    // The first drive that is not ready or reports an error stops the whole search.
    for (const QString &drive : std::as_const(drives)) {
        const int code = drive::test(drive);
        if (code == drive::NotReady)
            throw AppError(QStringLiteral("ドライブ名 [ ") + drive + QStringLiteral(" ] の準備が出来ていません"));
        if (code != 0)
            throw AppError(QStringLiteral("ドライブ名 [ ") + drive + QStringLiteral(" ] でエラーが発生しました"));
        const QStringList present = QDir(drive).entryList(QDir::Files);
        for (const Setting &s : std::as_const(settings)) {
            if (s.drive != drive || s.archive.isEmpty())
                continue;
            const QString wanted = archiveFileName(s.archive);
            for (const QString &name : present) {
                // Names match in any case; a file already found on the same drive keeps its first
                // generation and is not added twice.
                if (name.compare(wanted, Qt::CaseInsensitive) == 0
                    && std::none_of(found.begin(), found.end(), [&](const Found &f) { return f.drive == drive && f.name == name; }))
                    found.append({name, drive, quint32(fileTime(folderPath(drive) + name)), s.generation});
            }
        }
    }
    if (found.isEmpty())
        throw AppError(QStringLiteral("[ ") + settings.first().drive + QStringLiteral(" ] ドライブに復元するファイルが見あたりません、") + Blank
                       + QStringLiteral(" ファイル名は [ ") + archiveFileName(settings.first().archive) + QStringLiteral(" ] です。 確かめてください"));

    // The newest archive found, once.
    const Found taken = *std::max_element(found.begin(), found.end(), [](const Found &a, const Found &b) { return a.time < b.time; });
    // If the newest file found is older than the TimeData recorded for a generation of that
    // archive name, the user confirms restoring it; the first such generation decides.
    for (const Setting &s : std::as_const(settings)) {
        if (archiveFileName(s.archive).compare(taken.name, Qt::CaseInsensitive) != 0 || s.time == -1)
            continue;
        if (taken.time < quint32(s.time)) {
            if (msg::ask(taken.drive + QStringLiteral(" ドライブのファイルは古いですが") + QStringLiteral("、このまま復元しますか。")) != msg::Answer::Yes) {
                msg::show(msg::Kind::Information, QStringLiteral("復元を中止しました"), msg::Buttons::Ok);
                return;
            }
            break;
        }
    }
    if (msg::ask(QStringLiteral("[ ") + taken.drive + QStringLiteral(" ] ドライブからデータを戻しますがよろしいでしょうか？ 現在のデータは上書きされます")
                 + Blank + QStringLiteral(" 　　実行するなら　「はい」　　中止をするなら　「いいえ」　を押してください."))
            != msg::Answer::Yes
        || msg::show(msg::Kind::Warning, QStringLiteral("「再確認」　データを戻しますがよろしいでしょうか？"), msg::Buttons::YesNo)
               != msg::Answer::Yes)
        return;

    // Into the restore folder of the generation the archive belongs to.
    QString restFolder;
    for (const Setting &s : std::as_const(settings))
        if (s.generation == taken.generation)
            restFolder = s.restFolder;
    // Without a restore folder for that generation nothing is extracted.
    if (restFolder.isEmpty())
        throw AppError(QStringLiteral("初期設定の項目「リカバリ（復元）をするフォルダ名」が記入されていません"));
    try {
        // A missing or unbound library is shown and ends quietly; other errors are thrown with the
        // note that the data was not changed.
        restoreArchive(folderPath(taken.drive) + taken.name, folderPath(restFolder));
    } catch (const UnlhaLibrary::Missing &e) {
        msg::error(e.message());
        return;
    } catch (const UnlhaLibrary::Unbound &) {
        msg::error(restoreUnbound());
        return;
    } catch (const AppError &e) {
        throw AppError(withCause(QStringLiteral("ファイルの復元が正常に実行できませんでした"), e.message() + QStringLiteral("\nデータファイルは変更していません。")));
    }
    msg::beep();
}

ArchiveListing BackupCore::contents(int generation)
{
    // Only absent keys are refused here; empty values go through to the listing.
    const QString archive = m_ini.read(generation, QStringLiteral("Archive"), Missing);
    if (archive == Missing)
        throw AppError(archFolderNotWritten());
    const QString archFolder = m_ini.read(generation, QStringLiteral("ArchFolder"), Missing);
    if (archFolder == Missing)
        throw AppError(QStringLiteral("初期設定の項目「書庫ファイルを入れるフォルダ名」記入されていません"));
    const QString path = folderPath(archFolder) + archiveFileName(archive);
    // Building the archiver here lets a missing or unbound library be shown once and end as Abort
    // instead of an AppError.
    std::unique_ptr<UnlhaLibrary> archiver;
    try {
        archiver = std::make_unique<UnlhaLibrary>();
    } catch (const UnlhaLibrary::Missing &e) {
        msg::error(e.message());
        throw Abort();
    } catch (const UnlhaLibrary::Unbound &) {
        msg::error(backupUnbound());
        throw Abort();
    }
    // Lists every entry; the archiver's text is parsed into rows and a summary.
    const UnlhaLibrary::Result result = archiver->run(QStringLiteral("l  \"%1\" \"*.*\"").arg(path));
    if (!result.ok())
        throw AppError(QStringLiteral("書庫 %1 の一覧を読めません。").arg(native(path)) + QLatin1Char('\n') + result.errors());
    ArchiveListing listing = parseListing(result.output);
    // The dialog title shows the archive's file name, not its full path.
    listing.archiveName = archiveFileName(archive);
    return listing;
}
