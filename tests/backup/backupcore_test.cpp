/*
 * Tests BackupCore on the BackupTest fixture, which provides a data folder, the Lha.INI settings
 * as `ini`, a folder standing for the removable medium and a queue of answers for message boxes.
 * Each command runs through `run`, so a failure shows up as message texts that the tests compare.
 * The tests cover alternating generations and their marks, backups and recoveries that fail
 * without changing anything, and recovery of the newest generation before older ones. They also
 * cover the verified copy to the medium, the drive test, restore from the medium, the archive
 * listing, an archive from another archiver and recovery across two folders. FileSizeLimit stands
 * in for a full disk by capping the file size the process may write.
 */
#include "commandguard.h"
#include "backuptesthelpers.h"

#include "drive.h"
#include "errors.h"
#include "unlhalibrary.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QStandardPaths>

#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>

namespace {

// Runs a command as the window does: a stop becomes its error box.
void run(const std::function<void()> &command)
{
    // Tests can therefore check the message a failure produces instead of catching an exception.
    runGuarded(command);
}

// Files above `bytes` cannot be written while it lives: a full medium.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        // The old limit and SIGXFSZ handler are saved so the destructor can put both back.
        getrlimit(RLIMIT_FSIZE, &m_old);
        // Ignoring SIGXFSZ makes a write past the limit fail with an error instead of ending the
        // process.
        m_handler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = m_old;
        limit.rlim_cur = bytes;
        // Only the soft limit is lowered, and the hard limit keeps its old value, so the limit can
        // be raised again.
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &m_old);
        std::signal(SIGXFSZ, m_handler);
    }

private:
    rlimit m_old{};
    void (*m_handler)(int) = nullptr;
};

// An ASSERT here returns only from this helper, so the calling test goes on after a failure.
void setModified(const QString &path, const QDateTime &time)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    ASSERT_TRUE(file.setFileTime(time, QFileDevice::FileModificationTime));
}

} // namespace

// The first backup writes generation 1, marks it ★, stores generation 2 as the next one in Tarn
// and records the archive's time. The second backup writes generation 2 and moves the mark there,
// and Tarn goes back to 1.
TEST_F(BackupTest, BackupsAlternateMarkTheLastGenerationAndExtractWithLhasa)
{
    putFile(dataFolder() + "bike.sqlite-shm", "left by a crash"); // logs never go into an archive
    BackupCore core(ini);
    // A No to the first question, which offers a copy to the medium, ends the backup without
    // copying.
    messages.queue(msg::Answer::No); // no copy to the medium
    run([&] { core.backup(true); });
    ASSERT_EQ(messages.texts().size(), 2) << messages.lastText().toStdString();
    EXPECT_TRUE(messages.texts().at(0).startsWith("フロッピーディスクのコピー確認 ？\n\nバックアップファイルを " + stick()));
    EXPECT_EQ(messages.lastText(), "バックアップの終了");
    EXPECT_EQ(core.lastWritten(), 1);
    // The "x" default on generation 2 makes sure the empty result is a stored empty mark, not a
    // missing key.
    EXPECT_EQ(ini.read(1, "Mark", {}), "★");
    EXPECT_EQ(ini.read(2, "Mark", "x"), "");
    EXPECT_EQ(ini.file().readInteger("LHA", "Tarn", 0), 2);
    // TimeData holds the archive's packed modification time, and Time holds the same time as text.
    EXPECT_EQ(ini.file().readInteger("LHAData1", "TimeData", 0), packedFileTime(QFileInfo(archive(1)).lastModified()));
    EXPECT_EQ(ini.read(1, "Time", {}), timeText(QFileInfo(archive(1)).lastModified()));

    // lhasa reads back exactly the data folder's files.
    QFile::remove(dataFolder() + "bike.sqlite-shm");
    // The files are extracted into a folder of their own, so they can be compared with the data
    // folder.
    const QString out = homePath("lhasa/");
    QDir().mkpath(out);
    QByteArray output;
    // `xq` extracts quietly; the captured output is printed if lhasa fails.
    ASSERT_EQ(runTool("lhasa", {"xq", archive(1)}, out, &output), 0) << output.toStdString();
    EXPECT_EQ(folderFiles(out), folderFiles(dataFolder()));

    messages.clear();
    messages.queue(msg::Answer::No);
    run([&] { core.backup(false); });
    EXPECT_EQ(messages.lastText(), "バックアップの終了");
    EXPECT_EQ(core.lastWritten(), 2);
    EXPECT_TRUE(QFile::exists(archive(2)));
    EXPECT_EQ(ini.read(1, "Mark", "x"), "");
    EXPECT_EQ(ini.read(2, "Mark", {}), "★");
    EXPECT_EQ(ini.file().readInteger("LHA", "Tarn", 0), 1);

    // One generation: every backup writes it, and its mark is cleared again as the next one is itself.
    ini.file().writeInteger("LHA", "DataCount", 1);
    // Without a medium drive, no copy question is asked, so only the end message appears.
    ini.file().writeString("LHAData1", "OutDriv", "");
    messages.clear();
    run([&] { core.backup(true); });
    EXPECT_EQ(messages.texts(), QStringList({"バックアップの終了"}));
    EXPECT_EQ(core.lastWritten(), 1);
    EXPECT_EQ(ini.read(1, "Mark", "x"), "");
    // With a single generation, Tarn stays at 1 after every backup.
    EXPECT_EQ(ini.file().readInteger("LHA", "Tarn", 0), 1);
}

// Whatever step fails, the data folder, Lha.INI and the previous archive are as before and the message
// names the cause.
TEST_F(BackupTest, AFailedBackupChangesNothingAndSaysWhy)
{
    // 300000 random bytes from a fixed seed of 7. The archive stays about that large, so a
    // 100000-byte limit is hit while it is written.
    QByteArray noise(300000, Qt::Uninitialized); // does not pack: the archive is as large
    // The count is in 32-bit words: 300000 / 4 = 75000.
    QRandomGenerator(7).fillRange(reinterpret_cast<quint32 *>(noise.data()), noise.size() / 4);
    putFile(dataFolder() + "Large.bin", noise);
    // With no medium for either generation, the two backups below end without any question.
    ini.file().writeString("LHAData1", "OutDriv", "");
    ini.file().writeString("LHAData2", "OutDriv", "");
    BackupCore core(ini);
    // After two backups both archives exist, and the next backup writes generation 1 again over
    // the archive kept in `previous`.
    run([&] { core.backup(true); });
    run([&] { core.backup(true); });
    ASSERT_EQ(messages.texts(), QStringList({"バックアップの終了", "バックアップの終了"}));

    struct Case {
        const char *name;
        std::function<void()> inject;
        QString cause;
    };
    // Every failure ends with this message; the cause may come in an earlier message, so the texts
    // are joined before searching.
    const QString failed = "バックアップが正常に実行できません。\n\n初期設定のデータが無いか違っています。";
    // The archiver library is missing, or a file name with a character outside code page 932 makes
    // the archiver fail, or the data folder is empty.
    const Case cases[] = {
        {"archiver missing", [] { UnlhaLibrary::setFileName("NoSuchUnlha.dll"); }, "ファイル名 UNLHA32.DLL がありません"},
        {"archiver fails", [&] { putFile(dataFolder() + QString::fromUtf8("\xF0\x9F\x9A\xB2.txt"), "bike"); }, "コード ページ 932"},
        {"empty data folder",
         [&] {
             QDir().mkpath(homePath("empty"));
             ini.file().writeString("LHAData1", "DataFolder", homePath("empty"));
         },
         "にバックアップするファイルがありません"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The fault is injected before the snapshots, so the checks cover only what the backup
        // itself changed.
        c.inject();
        const auto data = folderFiles(dataFolder());
        const QByteArray settings = iniBytes();
        const QByteArray previous = fileBytes(archive(1));
        messages.clear();
        run([&] { core.backup(true); });
        EXPECT_TRUE(messages.lastText().startsWith(failed)) << messages.lastText().toStdString();
        EXPECT_TRUE(messages.texts().join('\n').contains(c.cause)) << messages.texts().join('\n').toStdString();
        EXPECT_EQ(folderFiles(dataFolder()), data);
        EXPECT_EQ(fileBytes(archive(1)), previous);
        // The VivoDi subfolder still holds its two files, so no temporary archive is left there.
        EXPECT_EQ(folderFiles(dataFolder() + "VivoDi").size(), 2); // no temporary left behind
        EXPECT_EQ(iniBytes(), settings);
        // Undoes the injected faults so the next case starts from a working setup; removing the
        // file does nothing when it is absent.
        UnlhaLibrary::setFileName("UNLHA32.DLL");
        QFile::remove(dataFolder() + QString::fromUtf8("\xF0\x9F\x9A\xB2.txt"));
    }
    // Points generation 1 back at the data folder after the empty-folder case.
    ini.file().writeString("LHAData1", "DataFolder", dataFolder());

    // A full disk while the archive is written.
    const QByteArray settings = iniBytes();
    const QByteArray previous = fileBytes(archive(1));
    messages.clear();
    {
        // The limit is lifted at the end of the block, before the checks read any files.
        FileSizeLimit full(100000);
        run([&] { core.backup(true); });
    }
    EXPECT_TRUE(messages.lastText().startsWith(failed)) << messages.lastText().toStdString();
    EXPECT_EQ(fileBytes(archive(1)), previous);
    EXPECT_EQ(iniBytes(), settings);
    EXPECT_EQ(folderFiles(dataFolder() + "VivoDi").size(), 2);
}

// Generation 1 holds the starting two customers and generation 2 the three-customer database.
// Generation 1 is backdated a day, and its TimeData is updated to match, so generation 2 is the
// latest. Stale log and journal files must not survive the recovery.
TEST_F(BackupTest, RecoveryBringsBackTheLatestThenTheOlderGeneration)
{
    ini.file().writeString("LHAData1", "OutDriv", "");
    ini.file().writeString("LHAData2", "OutDriv", "");
    BackupCore backups(ini);
    run([&] { backups.backup(true); });
    makeDatabase(database(), {"山田太郎", "鈴木花子", "佐藤一郎"});
    run([&] { backups.backup(true); });
    setModified(archive(1), QDateTime::currentDateTime().addDays(-1));
    ini.file().writeInteger("LHAData1", "TimeData", packedFileTime(QFileInfo(archive(1)).lastModified()));
    makeDatabase(database(), {"変更後"});
    putFile(database() + "-wal", "stale log");
    putFile(database() + "-journal", "stale journal");
    messages.clear();

    BackupCore core(ini);
    // Two Yes answers confirm the recovery.
    messages.queue(msg::Answer::Yes);
    messages.queue(msg::Answer::Yes);
    run([&] { core.recover(); });
    EXPECT_EQ(messages.unanswered(), 0) << messages.lastText().toStdString();
    EXPECT_EQ(customerNames(database()), QStringList({"山田太郎", "鈴木花子", "佐藤一郎"}));
    EXPECT_FALSE(QFile::exists(database() + "-wal"));
    EXPECT_FALSE(QFile::exists(database() + "-journal"));
    EXPECT_EQ(ini.file().readInteger("LHA", "Tarn", 0), 2); // the next backup replaces the generation used
    // `lastRecovered` reports generation 2, the newest.
    EXPECT_EQ(core.lastRecovered(), 2);
    // Only the restored files and the VivoDi folder remain, so no extraction folder is left.
    QStringList left = QDir(dataFolder()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    left.sort();
    EXPECT_EQ(left, QStringList({"Memo.txt", "VivoDi", "bike.sqlite"}));

    messages.clear();
    // Three answers, because a second recovery also asks whether to take the older generation.
    for (int i = 0; i < 3; ++i)
        messages.queue(msg::Answer::Yes);
    run([&] { core.recover(); });
    EXPECT_EQ(messages.texts().at(0), "すでに最新のバックアップデータをリカバリしましたが、\n古いバックアップデータをリカバリしますか？");
    // Generation 1's two customers come back, and Tarn now points at generation 1.
    EXPECT_EQ(customerNames(database()), QStringList({"山田太郎", "鈴木花子"}));
    EXPECT_EQ(ini.file().readInteger("LHA", "Tarn", 0), 1);
}

TEST_F(BackupTest, ARecoveryThatCannotBeTrustedLeavesTheDataFolderUntouched)
{
    // A single generation, with no medium.
    ini.file().writeInteger("LHA", "DataCount", 1);
    ini.file().writeString("LHAData1", "OutDriv", "");
    BackupCore core(ini);
    run([&] { core.backup(true); });
    const QByteArray good = fileBytes(archive(1));
    makeDatabase(database(), {"現在のデータ"});

    // An archive whose database fails its integrity check.
    const QString badFolder = homePath("bad/");
    // A 16-byte SQLite header followed by 4080 filler bytes makes one 4096-byte page that looks
    // like a database but fails its integrity check.
    putFile(badFolder + "bike.sqlite", QByteArray("SQLite format 3\0", 16) + QByteArray(4080, '\x7F'));
    UnlhaLibrary archiver;
    const QString badArchive = homePath("BAD.LZH");
    // Adds the bad folder's files to BAD.LZH, which a later case copies over generation 1's
    // archive.
    ASSERT_TRUE(archiver.run(QString("a \"%1\" \"%2*.*\"").arg(badArchive, badFolder)).ok());

    struct Case {
        const char *name;
        std::function<void()> inject;
        QString cause;
    };
    const Case cases[] = {
        {"truncated archive", [&] { putFile(archive(1), good.left(good.size() / 2)); }, "が壊れているか読めません"},
        {"missing archive", [&] { QFile::remove(archive(1)); }, "がありません"},
        {"database fails its check", [&] {
             QFile::remove(archive(1));
             QFile::copy(badArchive, archive(1));
         }, "書庫のデータベース bike.sqlite が壊れています"},
        {"archiver missing", [] { UnlhaLibrary::setFileName("NoSuchUnlha.dll"); }, "ファイル名 UNLHA32.DLL がありません"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case first restores the good archive, because earlier cases truncate, remove or
        // replace it.
        QFile::remove(archive(1));
        putFile(archive(1), good);
        c.inject();
        const auto data = folderFiles(dataFolder());
        const QByteArray settings = iniBytes();
        messages.clear();
        messages.queue(msg::Answer::Yes);
        messages.queue(msg::Answer::Yes);
        run([&] { core.recover(); });
        EXPECT_TRUE(messages.lastText().startsWith("バックアップの復元が正常に実行できません。")) << messages.lastText().toStdString();
        EXPECT_TRUE(messages.texts().join('\n').contains(c.cause)) << messages.texts().join('\n').toStdString();
        EXPECT_EQ(folderFiles(dataFolder()), data);
        EXPECT_EQ(iniBytes(), settings);
        // VivoDi is the only folder left, so no extraction folder remains from the failed
        // recovery.
        EXPECT_EQ(QDir(dataFolder()).entryList(QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot), QStringList({"VivoDi"}));
        UnlhaLibrary::setFileName("UNLHA32.DLL");
    }
}

TEST_F(BackupTest, CopyToTheMediumIsVerifiedKeepsTheTimeAndAFailureKeepsThePreviousCopy)
{
    // 200000 bytes of one letter pack small, so the archive fits on the medium.
    putFile(dataFolder() + "Large.bin", QByteArray(200000, 'q'));
    ini.file().writeInteger("LHA", "DataCount", 1);
    BackupCore core(ini);
    // Yes agrees to the copy, and Ok confirms copying a file that the medium does not have yet.
    messages.queue(msg::Answer::Yes); // copy
    messages.queue(msg::Answer::Ok);  // a new file on the medium
    run([&] { core.backup(true); });
    EXPECT_EQ(messages.unanswered(), 0);
    EXPECT_FALSE(messages.texts().contains("バックアップの終了")); // the copy ends the backup silently
    EXPECT_EQ(messages.texts().at(1), stick() + " ドライブに BIKEDATA1.LZH が存在しませんが新しくコピーしますか？");
    EXPECT_EQ(fileBytes(stick() + "BIKEDATA1.LZH"), fileBytes(archive(1)));
    // The copy is byte for byte the archive and keeps its modification time.
    EXPECT_EQ(QFileInfo(stick() + "BIKEDATA1.LZH").lastModified(), QFileInfo(archive(1)).lastModified());

    // A copy on the medium under another case is the one replaced.
    QFile::rename(stick() + "BIKEDATA1.LZH", stick() + "bikedata1.lzh");
    // The data changes, so the new archive differs from the copy on the medium.
    putFile(dataFolder() + "Memo.txt", "新しいメモ");
    messages.clear();
    messages.queue(msg::Answer::Yes);
    run([&] { core.backup(true); });
    EXPECT_EQ(messages.unanswered(), 0) << messages.lastText().toStdString();
    // The copy under the lower-case name was replaced, and no second file under the upper-case
    // name was added.
    EXPECT_EQ(QDir(stick()).entryList(QDir::Files), QStringList({"bikedata1.lzh"}));
    EXPECT_EQ(fileBytes(stick() + "bikedata1.lzh"), fileBytes(archive(1)));

    // The medium fills up during the copy: the previous copy stays whole.
    putFile(homePath("new.LZH"), QByteArray(300000, 'n'));
    // The new file is 300000 bytes and the limit 150000, so `copyVerified` fails partway and
    // throws AppError.
    const QByteArray before = fileBytes(stick() + "bikedata1.lzh");
    {
        FileSizeLimit full(150000);
        EXPECT_THROW(copyVerified(homePath("new.LZH"), stick() + "bikedata1.lzh"), AppError);
    }
    EXPECT_EQ(fileBytes(stick() + "bikedata1.lzh"), before);
    // Listing hidden files too shows that no partial copy is left beside the old one.
    EXPECT_EQ(QDir(stick()).entryList(QDir::Files | QDir::Hidden), QStringList({"bikedata1.lzh"}));
}

TEST_F(BackupTest, MissingOrBareMediaAreNotReadyAndTheTestDeletesOnlyItsOwnFile)
{
    putFile(stick() + "Test.Lzh", "the user's file");
    // A ready drive gives 0, and the user's own Test.Lzh is left with its content.
    EXPECT_EQ(drive::test(stick()), 0);
    EXPECT_EQ(QDir(stick()).entryList(QDir::Files | QDir::Hidden), QStringList({"Test.Lzh"}));
    EXPECT_EQ(fileBytes(stick() + "Test.Lzh"), "the user's file");
    EXPECT_EQ(drive::test(homePath("media/gone/")), drive::NotReady);

    // An empty folder where a stick would be mounted, with nothing mounted on it.
    QDir().mkpath(homePath("mnt/usb"));
    // A folder under a registered mount base counts as a mount point: empty, it is not ready, and
    // with a file in it, it is ready.
    drive::setMountBases({homePath("mnt")});
    EXPECT_EQ(drive::test(homePath("mnt/usb/")), drive::NotReady);
    putFile(homePath("mnt/usb/file"), "x"); // a folder with files is a folder
    EXPECT_EQ(drive::test(homePath("mnt/usb/")), 0);
    // Clears the mount bases so later checks use ordinary folders again.
    drive::setMountBases({});
    EXPECT_GT(drive::freeSpace(stick()), 0);

    // The backup is done and kept; the copy stops with the drive's message.
    ini.file().writeString("LHAData1", "OutDriv", homePath("media/gone/"));
    BackupCore core(ini);
    messages.queue(msg::Answer::Yes);
    run([&] { core.backup(true); });
    // The backup itself is kept and marked; only the copy stops, with the drive's message.
    EXPECT_EQ(messages.lastText(), "ドライブの準備が出来ていません");
    EXPECT_EQ(ini.read(1, "Mark", {}), "★");

    messages.clear();
    run([&] { core.restoreFromExternal(); });
    // Restoring from a missing drive names that drive in its message.
    EXPECT_EQ(messages.texts(), QStringList({"ドライブ名 [ " + homePath("media/gone/") + " ] の準備が出来ていません"}));
}

TEST_F(BackupTest, RestoreFromTheMediumTakesTheNewestArchiveIntoItsOwnGenerationsFolder)
{
    // Generation 2 restores into `rest2`, so a restore there leaves the data folder alone.
    ini.file().writeString("LHAData2", "RestFolder", homePath("rest2"));
    BackupCore core(ini);
    // Each pass answers Yes and Ok to copy its archive to the medium. The database changes after
    // each backup, so generation 2 holds the three names.
    for (int g = 1; g <= 2; ++g) {
        messages.queue(msg::Answer::Yes);
        messages.queue(msg::Answer::Ok);
        run([&] { core.backup(true); });
        makeDatabase(database(), {"山田太郎", "鈴木花子", "二回目"});
    }
    ASSERT_EQ(messages.unanswered(), 0) << messages.lastText().toStdString();
    // BIKEDATA1 is backdated two days and BIKEDATA2 renamed to mixed case, so the restore must
    // take the newest archive whatever the case of its name.
    setModified(stick() + "BIKEDATA1.LZH", QDateTime::currentDateTime().addDays(-2));
    QFile::rename(stick() + "BIKEDATA2.LZH", stick() + "BikeData2.lzh");
    makeDatabase(database(), {"今日のデータ"});
    const auto data = folderFiles(dataFolder());

    messages.clear();
    messages.queue(msg::Answer::Yes);
    messages.queue(msg::Answer::Yes);
    run([&] { core.restoreFromExternal(); });
    EXPECT_EQ(messages.unanswered(), 0) << messages.lastText().toStdString();
    ASSERT_EQ(messages.texts().size(), 2) << messages.lastText().toStdString();
    // "[ " + stick() + " ]" is stick().size() + 4 characters long, with two for each bracket and
    // its space.
    EXPECT_EQ(messages.texts().at(0).left(stick().size() + 4), "[ " + stick() + " ]");
    EXPECT_EQ(customerNames(homePath("rest2/bike.sqlite")), QStringList({"山田太郎", "鈴木花子", "二回目"}));
    EXPECT_EQ(folderFiles(dataFolder()), data); // generation 1's folder is not touched

    // Only an older archive on the medium: the user is warned and may stop.
    QFile::remove(stick() + "BikeData2.lzh");
    messages.clear();
    // Answering No to the warning about an older archive stops the restore.
    messages.queue(msg::Answer::No);
    run([&] { core.restoreFromExternal(); });
    EXPECT_EQ(messages.texts(), QStringList({stick() + " ドライブのファイルは古いですが、このまま復元しますか。", "復元を中止しました"}));
    EXPECT_EQ(folderFiles(dataFolder()), data);

    QFile::remove(stick() + "BIKEDATA1.LZH");
    messages.clear();
    run([&] { core.restoreFromExternal(); });
    // With no archive left on the medium, the message names the file it looked for.
    EXPECT_EQ(messages.texts(), QStringList({"[ " + stick() + " ] ドライブに復元するファイルが見あたりません、\n\n ファイル名は [ BIKEDATA1.LZH ] です。 確かめてください"}));
}

TEST_F(BackupTest, TheHistoryListsEveryArchivedFileTheFirstIncluded)
{
    // A name with spaces must still come out as one column of its row.
    putFile(dataFolder() + "my notes.txt", "spaces in the name");
    ini.file().writeString("LHAData1", "OutDriv", "");
    BackupCore core(ini);
    run([&] { core.backup(true); });
    const ArchiveListing listing = core.contents(1);
    EXPECT_EQ(listing.archiveName, "BIKEDATA1.LZH");
    QStringList names;
    for (const QStringList &row : listing.rows) {
        names.append(row.at(0));
        // Each listed row has six columns, with the file name first and its size in bytes second.
        EXPECT_EQ(row.size(), 6);
    }
    // The first archived file, Memo.txt, is listed too.
    EXPECT_EQ(names, QStringList({"Memo.txt", "bike.sqlite", "my notes.txt"}));
    EXPECT_EQ(listing.rows.at(0).at(1), QString::number(QFileInfo(dataFolder() + "Memo.txt").size()));
    // The summary starts with the file count, 3.
    EXPECT_TRUE(listing.summary.startsWith("3 ファイル")) << listing.summary.toStdString();

    QFile::remove(archive(1));
    // Listing a generation whose archive is missing throws AppError.
    EXPECT_THROW(core.contents(1), AppError);
}

// A shop may bring an archive made by another archiver of the data folder.
TEST_F(BackupTest, AnArchiveMadeByJlhaRestores)
{
    if (QStandardPaths::findExecutable("jlha").isEmpty())
        GTEST_SKIP() << "jlha is not installed";
    const auto original = folderFiles(dataFolder());
    QByteArray output;
    // Run in the data folder, so the archive stores the two names without any folder.
    ASSERT_EQ(runTool("jlha", {"a", archive(1), "bike.sqlite", "Memo.txt"}, dataFolder(), &output), 0) << output.toStdString();
    ini.file().writeInteger("LHA", "DataCount", 1);
    makeDatabase(database(), {"変更後"});

    BackupCore core(ini);
    messages.queue(msg::Answer::Yes);
    messages.queue(msg::Answer::Yes);
    run([&] { core.recover(); });
    EXPECT_EQ(messages.unanswered(), 0) << messages.lastText().toStdString();
    // The recovery brings back the data folder exactly as it was when jlha packed it.
    EXPECT_EQ(folderFiles(dataFolder()), original);
}

// Generations of two different folders are both brought back; the number of passes is worked out
// again for every recovery.
TEST_F(BackupTest, GenerationsOfTwoFoldersAreBothRecoveredAndThePassesFollowTheSettings)
{
    // Generation 2 backs up a second folder, so the two backups hold different databases.
    const QString other = homePath("branch/");
    makeDatabase(other + "bike.sqlite", {"支店の客"});
    ini.file().writeString("LHAData1", "OutDriv", "");
    ini.file().writeString("LHAData2", "OutDriv", "");
    ini.file().writeString("LHAData2", "DataFolder", other);
    BackupCore backups(ini);
    run([&] { backups.backup(true); });
    run([&] { backups.backup(true); });
    makeDatabase(database(), {"変更1"});
    makeDatabase(other + "bike.sqlite", {"変更2"});

    messages.clear();
    // Three answers, because recovering two folders also asks whether to go on with the next one.
    for (int i = 0; i < 3; ++i)
        messages.queue(msg::Answer::Yes);
    BackupCore first(ini);
    run([&] { first.recover(); });
    EXPECT_EQ(messages.unanswered(), 0);
    EXPECT_EQ(messages.texts().last(), "続けてリカバリをします、よろしいでしょうか？");
    // Each folder gets its own generation back: the data folder generation 1's two customers, and
    // the other folder its single customer.
    EXPECT_EQ(customerNames(database()), QStringList({"山田太郎", "鈴木花子"}));
    EXPECT_EQ(customerNames(other + "bike.sqlite"), QStringList({"支店の客"}));
    EXPECT_EQ(ini.file().readInteger("LHA", "Tarn", 0), 2);

    // Both generations back up one folder again: a recovery is one pass.
    ini.file().writeString("LHAData2", "DataFolder", dataFolder());
    messages.clear();
    messages.queue(msg::Answer::Yes);
    messages.queue(msg::Answer::Yes);
    BackupCore second(ini);
    run([&] { second.recover(); });
    EXPECT_EQ(messages.unanswered(), 0);
    // Once both generations back up the same folder, only the two usual confirmations are asked.
    EXPECT_EQ(messages.texts().size(), 2) << messages.lastText().toStdString();
}
