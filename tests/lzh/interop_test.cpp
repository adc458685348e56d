// Archives written by our a and u commands are read by a real peer: Debian's lhasa (`lhasa`; the
// `lha` command may be an alternative for another archiver) tests and extracts them byte for byte.
#include "lzhtesthelpers.h"

#include <QDir>
#include <QProcess>
#include <QStandardPaths>
#include <QStringEncoder>

#include <sqlite3.h>

#include <dirent.h>
#include <unistd.h>

#include <map>

namespace {

// Full path of lhasa found on PATH, or an empty string when it is absent; SetUp skips the fixture
// in that case.
QString lhasa()
{
    return QStandardPaths::findExecutable(QStringLiteral("lhasa"));
}

int runLhasa(const QString &workingFolder, const QStringList &arguments, QByteArray *output = nullptr)
{
    QProcess process;
    process.setWorkingDirectory(workingFolder);
    // Merging stderr into stdout lets a failed assertion print everything lhasa said.
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(lhasa(), arguments);
    // Waits up to 300000 ms, five minutes, for one run.
    process.waitForFinished(300000);
    if (output)
        *output = process.readAll();
    // A crash gives -1, so it can never pass as exit code 0.
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

// File names as raw bytes (code page 932 names are not UTF-8) with their contents. The files are
// removed as they are read: Qt cannot name them to clean up.
std::map<QByteArray, QByteArray> takeRawFolder(const QString &folder)
{
    std::map<QByteArray, QByteArray> files;
    const QByteArray base = QFile::encodeName(folder);
    // A folder that cannot be opened gives an empty map, which then fails the comparison with the
    // expected files.
    DIR *dir = ::opendir(base.constData());
    if (!dir)
        return files;
    while (const dirent *e = ::readdir(dir)) {
        const QByteArray name(e->d_name);
        // readdir also lists these two entries, which are not extracted files.
        if (name == "." || name == "..")
            continue;
        QByteArray contents;
        // A file that cannot be opened is still recorded, with empty contents, and still removed.
        if (FILE *f = std::fopen((base + '/' + name).constData(), "rb")) {
            char buf[65536];
            std::size_t n;
            while ((n = std::fread(buf, 1, sizeof buf, f)) > 0)
                contents.append(buf, qsizetype(n));
            std::fclose(f);
        }
        ::unlink((base + '/' + name).constData());
        // Keys are the raw d_name bytes, which are compared with the windows-31j names built by
        // expected().
        files[name] = contents;
    }
    ::closedir(dir);
    return files;
}

// A SQLite database file of about the given size, like the shop's tables.
QByteArray sqliteFile(const QString &path, qint64 size)
{
    // sqlite3_open creates the file but not its folder.
    QDir().mkpath(QFileInfo(path).absolutePath());
    sqlite3 *db = nullptr;
    // SQLite may hand back a handle even when opening fails, so it is closed on this path too.
    if (sqlite3_open(QFile::encodeName(path).constData(), &db) != SQLITE_OK) {
        ADD_FAILURE() << "cannot create " << path.toStdString();
        sqlite3_close(db);
        return {};
    }
    // Creates the table and opens the first transaction. synchronous=OFF drops the disk syncs that
    // would make writing 50 MB slow.
    sqlite3_exec(db, "PRAGMA synchronous=OFF; CREATE TABLE KOKYAKU(ID INTEGER PRIMARY KEY, NAME TEXT, ADDR TEXT, TEL TEXT, MEMO TEXT);"
                     "BEGIN;", nullptr, nullptr, nullptr);
    sqlite3_stmt *insert = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO KOKYAKU VALUES(?,?,?,?,?)", -1, &insert, nullptr);
    const QStringList names = {"佐藤 太郎", "鈴木 花子", "高橋 一郎", "田中 美咲", "伊藤 健"};
    const QStringList towns = {"東京都新宿区西新宿", "大阪府大阪市北区梅田", "愛知県名古屋市中村区名駅"};
    // The on-disk size is checked only between batches of 2000 rows, so the file ends somewhat
    // past the requested size. A failed commit ends the loop early with a smaller file.
    for (int id = 0; QFileInfo(path).size() < size; ++id) {
        for (int k = 0; k < 2000; ++k, ++id) {
            const QByteArray name = names[id % 5].toUtf8();
            const QByteArray addr = (towns[id % 3] + QString::number(id % 97) + "-" + QString::number(id % 13)).toUtf8();
            const QByteArray tel = QByteArray("03-") + QByteArray::number(1000 + id % 9000) + "-" + QByteArray::number(id % 7919);
            const QByteArray memo = QByteArray("点検済み ").repeated(id % 4) + QByteArray::number(id * 7);
            sqlite3_bind_int(insert, 1, id);
            // SQLITE_TRANSIENT makes SQLite copy the bytes, because each QByteArray is destroyed
            // at the end of its row.
            sqlite3_bind_text(insert, 2, name.constData(), int(name.size()), SQLITE_TRANSIENT);
            sqlite3_bind_text(insert, 3, addr.constData(), int(addr.size()), SQLITE_TRANSIENT);
            sqlite3_bind_text(insert, 4, tel.constData(), int(tel.size()), SQLITE_TRANSIENT);
            sqlite3_bind_text(insert, 5, memo.constData(), int(memo.size()), SQLITE_TRANSIENT);
            sqlite3_step(insert);
            sqlite3_reset(insert);
        }
        // Commits the batch just written and opens the next transaction in one call.
        if (sqlite3_exec(db, "COMMIT; BEGIN;", nullptr, nullptr, nullptr) != SQLITE_OK)
            break;
    }
    sqlite3_finalize(insert);
    // Closes the transaction left open by the last BEGIN.
    sqlite3_exec(db, "COMMIT;", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    // The bytes on disk become the expected contents, so the comparison does not depend on how
    // SQLite laid out the file.
    return readFile(path);
}

// name labels the trace. A name starting with "50 MB" also makes the test generate the file with
// sqliteFile instead of writing the listed contents.
struct FileSet {
    const char *name;
    std::vector<std::pair<QString, QByteArray>> files;
};

class LhasaInterop : public ArchiveTest {
protected:
    void SetUp() override
    {
        // Each test of this fixture needs the lhasa program, so without it they are skipped
        // instead of failed.
        if (lhasa().isEmpty())
            GTEST_SKIP() << "lhasa is not installed";
    }

    // Extracts the archive with lhasa into a fresh folder and returns what it wrote.
    std::map<QByteArray, QByteArray> extractWithLhasa(const QString &folder)
    {
        QDir().mkpath(folder);
        QByteArray output;
        // "xq" extracts quietly into the working folder.
        EXPECT_EQ(runLhasa(folder, {"xq", archive()}, &output), 0) << output.toStdString();
        return takeRawFolder(folder);
    }

    std::map<QByteArray, QByteArray> expected(const std::vector<std::pair<QString, QByteArray>> &files)
    {
        std::map<QByteArray, QByteArray> result;
        for (const auto &[name, contents] : files)
            result[QStringEncoder("windows-31j").encode(name)] = contents;
        return result;
    }
};

} // namespace

TEST_F(LhasaInterop, ReadsEveryFileSetByteForByte)
{
    const std::vector<FileSet> sets = {
        {"empty file", {{"EMPTY.DB", QByteArray()}}},
        {"one byte", {{"ONE.DB", "x"}}},
        {"text", {{"notes.txt", sampleText(20000)}}},
        {"Shift-JIS names", {{"顧客表ソ.txt", "表 and ソ end in a backslash byte"}, {"ﾊﾞｲｸ台帳.DB", sampleText(50)}}},
        {"incompressible", {{"noise.bin", randomBytes(300000, 9)}}},
        {"50 MB SQLite file", {{"KOKYAKU.DB", QByteArray()}}},
    };
    int round = 0;
    // Taken by value so the SQLite case can replace its contents without touching sets.
    for (FileSet set : sets) {
        SCOPED_TRACE(set.name);
        // Each round starts with an empty data folder and no archive, so "a" builds a new archive
        // from this set alone.
        QDir(dataFolder()).removeRecursively();
        QFile::remove(archive());
        for (auto &[name, contents] : set.files) {
            // For the SQLite set, the generated bytes replace the empty placeholder so expected()
            // sees the real contents.
            if (QByteArray(set.name).startsWith("50 MB"))
                contents = sqliteFile(dataFolder() + name, 50ll * 1024 * 1024);
            else
                writeFile(dataFolder() + name, contents);
        }
        const UnlhaRun backup = backupAll();
        ASSERT_EQ(backup.code, 0) << backup.text.toStdString();

        QByteArray output;
        // "t" makes lhasa test every member's integrity before extraction.
        EXPECT_EQ(runLhasa(path(""), {"t", archive()}, &output), 0) << output.toStdString();
        // Each round extracts into its own numbered folder, so no round sees another's files.
        const auto extracted = extractWithLhasa(path(QStringLiteral("lhasa%1").arg(++round)));
        // Map equality checks that the names, the count and the bytes all agree.
        EXPECT_TRUE(extracted == expected(set.files));
    }
}

TEST_F(LhasaInterop, ReadsArchivesAfterUpdateAndDelete)
{
    // All three files share one fixed time, so only a later change shows up as newer.
    writeFile(dataFolder() + "A.DB", "A version 1", 1700000000);
    writeFile(dataFolder() + "B.DB", sampleText(1000), 1700000000);
    writeFile(dataFolder() + "GONE.DB", "soon deleted", 1700000000);
    ASSERT_EQ(backupAll().code, 0);
    // A.DB becomes 3600 seconds newer, so "u" must replace it; C.DB is new and must be added.
    writeFile(dataFolder() + "A.DB", "A version 2", 1700003600);
    writeFile(dataFolder() + "C.DB", randomBytes(2000, 4), 1700000000);
    // GONE.DB vanishes from disk, so "d -jn" must drop its entry while keeping the others.
    QFile::remove(dataFolder() + "GONE.DB");
    ASSERT_EQ(backupNewer().code, 0);
    ASSERT_EQ(removeVanished().code, 0);

    QByteArray output;
    EXPECT_EQ(runLhasa(path(""), {"t", archive()}, &output), 0) << output.toStdString();
    const auto extracted = extractWithLhasa(path("lhasa"));
    // The archive must hold exactly the three surviving files, with A.DB at its second version.
    EXPECT_TRUE(extracted == expected({{"A.DB", "A version 2"}, {"B.DB", sampleText(1000)}, {"C.DB", randomBytes(2000, 4)}}));
}
