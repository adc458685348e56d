#include "lzhtesthelpers.h"

#include "archiveerror.h"
#include "archivefile.h"
#include "crc16.h"
#include "lzhheader.h"
#include "unlha32.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QStringEncoder>

#include <cstring>
#include <memory>


namespace {

constexpr std::int64_t Monday = 1700000000; // a fixed modification time, 2023-11-14

// An archive of stored (-lh0-) entries with the given names, as any archiver might have written it.
QByteArray craftArchive(const std::vector<std::pair<QByteArray, QByteArray>> &entries)
{
    QByteArray archive;
    for (const auto &[name, data] : entries) {
        const auto *bytes = reinterpret_cast<const std::uint8_t *>(data.constData());
        archive += lzh::makeHeader(name, "-lh0-", std::uint32_t(data.size()), std::uint32_t(data.size()), Monday,
                                   lzh::crc16(bytes, std::size_t(data.size())));
        archive += data;
    }
    return archive + QByteArray(1, '\0');
}

// A level 0 header as MS-DOS archivers wrote it: the path in code page 932 with '\\' between folders.
QByteArray levelZeroEntry(const QByteArray &path, const QByteArray &data)
{
    QByteArray h;
    h += "-lh0-";
    auto put32 = [&](std::uint32_t v) { for (int i = 0; i < 4; ++i) h += char((v >> (8 * i)) & 0xFF); };
    put32(std::uint32_t(data.size()));
    put32(std::uint32_t(data.size()));
    put32((43u << 25) | (11u << 21) | (14u << 16) | (12u << 11)); // 2023-11-14 12:00:00
    h += char(0x20);
    h += char(0);
    h += char(path.size());
    h += path;
    const std::uint16_t crc = lzh::crc16(reinterpret_cast<const std::uint8_t *>(data.constData()), std::size_t(data.size()));
    h += char(crc & 0xFF);
    h += char(crc >> 8);
    unsigned sum = 0;
    for (const char c : h)
        sum += std::uint8_t(c);
    return QByteArray(1, char(h.size())) + QByteArray(1, char(sum & 0xFF)) + h + data;
}

// A level 2 header written by hand: the system it came from (`os`), and the header size as the
// OS-9/68k archiver counts it (two bytes short) when `os9Count` is set.
QByteArray levelTwoEntry(const QByteArray &name, const QByteArray &data, char os, bool os9Count = false)
{
    QByteArray h;
    auto put16 = [&](unsigned v) { h += char(v & 0xFF); h += char((v >> 8) & 0xFF); };
    auto put32 = [&](std::uint32_t v) { put16(v & 0xFFFF); put16(v >> 16); };
    put16(0);
    h += "-lh0-";
    put32(std::uint32_t(data.size()));
    put32(std::uint32_t(data.size()));
    put32(std::uint32_t(Monday));
    h += char(0x20);
    h += char(2);
    put16(lzh::crc16(reinterpret_cast<const std::uint8_t *>(data.constData()), std::size_t(data.size())));
    h += os;
    put16(5);
    h += char(0x00); // common header: header CRC
    put16(0);
    put16(unsigned(name.size()) + 3);
    h += char(0x01);
    h += name;
    put16(0);
    const int counted = int(h.size()) - (os9Count ? 2 : 0);
    h[0] = char(counted & 0xFF);
    h[1] = char(counted >> 8);
    const std::uint16_t crc = lzh::crc16(reinterpret_cast<const std::uint8_t *>(h.constData()), std::size_t(h.size()));
    h[27] = char(crc & 0xFF);
    h[28] = char(crc >> 8);
    return h + data;
}

QStringList folderContents(const QString &folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

} // namespace

TEST_F(ArchiveTest, BackupAndRecoveryRestoreEveryFileWithItsTime)
{
    writeFile(dataFolder() + "KOKYAKU.DB", sampleText(2000), Monday);
    writeFile(dataFolder() + "Kazoku.db", randomBytes(5000, 1), Monday + 60);
    writeFile(dataFolder() + "empty.txt", QByteArray(), Monday);
    writeFile(dataFolder() + "VivoDi/old.lzh", "not packed: a subfolder"); // folders are not descended into

    const UnlhaRun backup = backupAll();
    ASSERT_EQ(backup.code, 0) << backup.text.toStdString();
    const UnlhaRun restore = restoreTo(path("restore/"));
    ASSERT_EQ(restore.code, 0) << restore.text.toStdString();

    EXPECT_EQ(folderContents(path("restore")), (QStringList{"KOKYAKU.DB", "Kazoku.db", "empty.txt"}));
    for (const QString name : {"KOKYAKU.DB", "Kazoku.db", "empty.txt"}) {
        EXPECT_EQ(readFile(path("restore/") + name), readFile(dataFolder() + name)) << name.toStdString();
        EXPECT_EQ(modifiedTime(path("restore/") + name), modifiedTime(dataFolder() + name)) << name.toStdString();
    }
}

TEST_F(ArchiveTest, UpdateReplacesOnlyNewerFilesAndAddsNewOnes)
{
    writeFile(dataFolder() + "A.DB", "A version 1", Monday);
    writeFile(dataFolder() + "B.DB", "B version 1", Monday);
    ASSERT_EQ(backupAll().code, 0);

    writeFile(dataFolder() + "A.DB", "A version 2", Monday + 3600);  // newer
    writeFile(dataFolder() + "B.DB", "B version 2", Monday - 3600);  // changed but older
    writeFile(dataFolder() + "C.DB", "C version 1", Monday);          // new
    const UnlhaRun update = backupNewer();
    ASSERT_EQ(update.code, 0) << update.text.toStdString();

    ASSERT_EQ(restoreTo(path("restore/")).code, 0);
    EXPECT_EQ(readFile(path("restore/A.DB")), "A version 2");
    EXPECT_EQ(readFile(path("restore/B.DB")), "B version 1");
    EXPECT_EQ(readFile(path("restore/C.DB")), "C version 1");

    // Nothing newer: the archive file is left alone.
    const QDateTime before = QFileInfo(archive()).lastModified();
    const QByteArray bytes = readFile(archive());
    EXPECT_EQ(backupNewer().code, 0);
    EXPECT_EQ(readFile(archive()), bytes);
    EXPECT_EQ(QFileInfo(archive()).lastModified(), before);
}

TEST_F(ArchiveTest, DeleteWithJnDropsEntriesWhoseFilesVanished)
{
    for (const char *name : {"KEEP1.DB", "GONE.DB", "KEEP2.DB"})
        writeFile(dataFolder() + name, QByteArray(name).repeated(100), Monday);
    ASSERT_EQ(backupAll().code, 0);
    QFile::remove(dataFolder() + "GONE.DB");

    const UnlhaRun removal = removeVanished();
    ASSERT_EQ(removal.code, 0) << removal.text.toStdString();
    EXPECT_TRUE(removal.text.contains("GONE.DB"));

    ASSERT_EQ(restoreTo(path("restore/")).code, 0);
    EXPECT_EQ(folderContents(path("restore")), (QStringList{"KEEP1.DB", "KEEP2.DB"}));
    EXPECT_EQ(readFile(path("restore/KEEP2.DB")), QByteArray("KEEP2.DB").repeated(100));
}

TEST_F(ArchiveTest, ExtractOverwritesOnlyWithTheSwitches)
{
    writeFile(dataFolder() + "A.DB", "archived", Monday);
    ASSERT_EQ(backupAll().code, 0);
    const QString target = path("target/A.DB");

    // No -y: an existing file is kept.
    writeFile(target, "current, newer", Monday + 86400);
    UnlhaRun run = unlha(QStringLiteral("e \"%1\" \"%2\"").arg(archive(), path("target/")));
    EXPECT_EQ(run.code, lzh::ErrorAlreadyExist);
    EXPECT_EQ(readFile(target), "current, newer");
    // -y without -c: a newer file is kept.
    run = unlha(QStringLiteral("e -y \"%1\" \"%2\"").arg(archive(), path("target/")));
    EXPECT_EQ(run.code, lzh::ErrorMoreFresh);
    EXPECT_EQ(readFile(target), "current, newer");
    // -c -y: overwritten, with the archived time.
    run = restoreTo(path("target/"));
    EXPECT_EQ(run.code, 0) << run.text.toStdString();
    EXPECT_EQ(readFile(target), "archived");
    EXPECT_EQ(modifiedTime(target), Monday);
    EXPECT_EQ(folderContents(path("target")), QStringList{"A.DB"}); // no temporary file left behind
}

// The external-drive restore writes drive and file name without quotes; a drive name may hold a space.
TEST_F(ArchiveTest, RestoresFromAnUnquotedDrivePathWithASpace)
{
    writeFile(dataFolder() + "A.DB", "archived", Monday);
    ASSERT_EQ(backupAll().code, 0);
    writeFile(path("USB DISK/BIKEDATA1.LZH"), readFile(archive()));
    const UnlhaRun run = unlha(QStringLiteral("e -c -y %1%2 \"%3\"").arg(path("USB DISK/"), "BIKEDATA1.LZH", path("rest/")));
    EXPECT_EQ(run.code, 0) << run.text.toStdString();
    EXPECT_EQ(readFile(path("rest/A.DB")), "archived");
}

// The layout the backup module parses: heading, dashes, one line per file (name, size, packed size,
// ratio, date, time), dashes, summary.
TEST_F(ArchiveTest, ListingHasTheLayoutTheBackupWindowReads)
{
    writeFile(dataFolder() + "KOKYAKU.DB", sampleText(500), Monday);
    writeFile(dataFolder() + "顧客表.txt", "x", Monday);
    ASSERT_EQ(backupAll().code, 0);

    const UnlhaRun run = listing();
    ASSERT_EQ(run.code, 0);
    const QStringList lines = run.text.split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 6) << run.text.toStdString();
    EXPECT_FALSE(lines[0].endsWith('-'));
    EXPECT_TRUE(lines[1].startsWith('-') && lines[1].endsWith('-'));
    EXPECT_TRUE(lines[4].startsWith('-'));
    EXPECT_TRUE(lines[5].startsWith("2 ファイル"));

    const QString time = QDateTime::fromSecsSinceEpoch(Monday).toString("HH:mm:ss");
    const QString date = QDateTime::fromSecsSinceEpoch(Monday).toString("yyyy-MM-dd");
    const QStringList kokyaku = lines[2].split(QRegularExpression("[ ,]+"), Qt::SkipEmptyParts);
    ASSERT_GE(kokyaku.size(), 6);
    EXPECT_EQ(kokyaku[0], "KOKYAKU.DB");
    EXPECT_EQ(kokyaku[1], QString::number(sampleText(500).size()));
    EXPECT_LT(kokyaku[2].toInt(), kokyaku[1].toInt());
    EXPECT_TRUE(kokyaku[3].endsWith('%'));
    EXPECT_EQ(kokyaku[4], date);
    EXPECT_EQ(kokyaku[5], time);
    const QStringList kanji = lines[3].split(QRegularExpression("[ ,]+"), Qt::SkipEmptyParts);
    EXPECT_EQ(kanji.mid(0, 3), (QStringList{"顧客表.txt", "1", "1"}));
}

// Entries pointing outside the target are refused; the others are still extracted.
TEST_F(ArchiveTest, ExtractionRefusesPathsLeavingTheFolder)
{
    const QByteArray evil = craftArchive({
        {"../escaped.txt", "out"},
        {"/../absolute.txt", "out"},
        {"sub\\..\\..\\escaped2.txt", "out"},
        {"\xFF..\xFF" "escaped3.txt", "out"},
        {"fine.txt", "in"},
    });
    writeFile(archive(), evil);
    for (const char *command : {"e -c -y", "x -c -y"}) {
        SCOPED_TRACE(command);
        const UnlhaRun run = unlha(QStringLiteral("%1 \"%2\" \"%3\"").arg(command, archive(), path("box/inner/")));
        EXPECT_EQ(run.code, lzh::ErrorNotFileName);
        EXPECT_EQ(run.text.count("エラー"), 4) << run.text.toStdString();
        EXPECT_EQ(readFile(path("box/inner/fine.txt")), "in");
    }
    EXPECT_EQ(folderContents(path("box")), QStringList());
    EXPECT_FALSE(QFile::exists(path("absolute.txt")));
    EXPECT_FALSE(QFile::exists(path("escaped.txt")));
}

// A damaged archive gives an error and leaves the old file whole.
TEST_F(ArchiveTest, CorruptOrTruncatedArchivesLeaveOldFilesIntact)
{
    writeFile(dataFolder() + "KOKYAKU.DB", sampleText(3000), Monday);
    writeFile(dataFolder() + "STORED.DB", randomBytes(3000, 5), Monday);
    ASSERT_EQ(backupAll().code, 0);
    const QByteArray good = readFile(archive());

    QByteArray flipped = good;
    flipped[flipped.size() / 4] = char(flipped[flipped.size() / 4] ^ 0x55); // inside the -lh5- data
    QByteArray storedFlip = good;
    storedFlip[storedFlip.size() - 10] = char(storedFlip[storedFlip.size() - 10] ^ 1); // inside the -lh0- data
    const std::vector<std::pair<const char *, QByteArray>> cases = {
        {"bit flip in packed data", flipped},
        {"bit flip in stored data", storedFlip},
        {"truncated in the data", good.left(good.size() / 2)},
        {"truncated in a header", good.left(30)},
        {"not an archive", QByteArray("PK\x03\x04 this is no LZH file at all")},
    };
    for (const auto &[name, bytes] : cases) {
        SCOPED_TRACE(name);
        writeFile(archive(), bytes);
        writeFile(path("live/KOKYAKU.DB"), "today's data", Monday);
        writeFile(path("live/STORED.DB"), "today's data", Monday);
        const UnlhaRun run = restoreTo(path("live/"));
        EXPECT_NE(run.code, 0);
        EXPECT_TRUE(run.text.contains("エラー")) << run.text.toStdString();
        EXPECT_EQ(folderContents(path("live")), (QStringList{"KOKYAKU.DB", "STORED.DB"}));
        for (const char *file : {"live/KOKYAKU.DB", "live/STORED.DB"}) {
            const QByteArray now = readFile(path(file));
            EXPECT_TRUE(now == "today's data" || now == readFile(dataFolder() + QFileInfo(file).fileName())) << file;
        }
        EXPECT_NE(unlha(QStringLiteral("t \"%1\"").arg(archive())).code, 0);
    }

    // Adding to a damaged archive changes nothing.
    writeFile(archive(), good.left(good.size() / 2));
    EXPECT_NE(backupAll().code, 0);
    EXPECT_EQ(readFile(archive()), good.left(good.size() / 2));
}

TEST_F(ArchiveTest, OutputIsCutToTheBufferNeverBeyond)
{
    writeFile(dataFolder() + "顧客データ.DB", "x", Monday);
    ASSERT_EQ(backupAll().code, 0);
    const QByteArray full = unlha(QStringLiteral("l \"%1\"").arg(archive())).text.toUtf8();
    for (unsigned long size : {1ul, 2ul, 4ul, 7ul, 40ul}) {
        SCOPED_TRACE(size);
        std::vector<char> buffer(size + 16, '#');
        const QByteArray line = QStringLiteral("l \"%1\"").arg(archive()).toUtf8();
        EXPECT_EQ(Unlha(nullptr, line.constData(), buffer.data(), size), 0);
        const QByteArray got(buffer.data());
        EXPECT_LT(std::size_t(got.size()), size);
        EXPECT_TRUE(full.startsWith(got));
        EXPECT_EQ(QString::fromUtf8(got).toUtf8(), got); // whole characters only
        EXPECT_EQ(std::count(buffer.begin() + long(size), buffer.end(), '#'), 16);
    }
    EXPECT_EQ(Unlha(nullptr, "l \"/no/such/archive.lzh\"", nullptr, 0), lzh::ErrorNotFindArcFile);
    EXPECT_EQ(UnlhaGetVersion(), 100);
    EXPECT_EQ(UnlhaGetRunning(), 0);
}

// Archives of other archivers: header levels 0, 1 and 2 from jlha, and a hand-made level 0 entry
// whose code page 932 name holds backslash bytes inside characters (表, ソ) and one real separator.
TEST_F(ArchiveTest, ReadsOlderHeaderLevelsAndJapaneseFolderNames)
{
    for (const char *level : {"j0.lzh", "j1.lzh", "j2.lzh"}) {
        SCOPED_TRACE(level);
        const QString foreign = QStringLiteral(LZH_FOREIGN_ARCHIVES "/") + level;
        EXPECT_EQ(unlha(QStringLiteral("t \"%1\"").arg(foreign)).code, 0);
        const UnlhaRun run = unlha(QStringLiteral("e -c -y \"%1\" \"%2\"").arg(foreign, path(level) + "/"));
        EXPECT_EQ(run.code, 0) << run.text.toStdString();
        EXPECT_EQ(folderContents(path(level)), (QStringList{"a.txt", "b.bin", "r.bin"}));
        EXPECT_EQ(readFile(path(level) + "/b.bin"), "xyz");
    }

    const QByteArray sjisPath = QStringEncoder("windows-31j").encode(QStringLiteral("ソフト\\表.txt"));
    writeFile(archive(), levelZeroEntry(sjisPath, "contents") + QByteArray(1, '\0'));
    EXPECT_TRUE(unlha(QStringLiteral("l \"%1\"").arg(archive())).text.contains("ソフト/表.txt"));
    EXPECT_EQ(unlha(QStringLiteral("x \"%1\" \"%2\"").arg(archive(), path("x/"))).code, 0);
    EXPECT_EQ(readFile(path("x/ソフト/表.txt")), "contents");
    EXPECT_EQ(unlha(QStringLiteral("e \"%1\" \"%2\"").arg(archive(), path("e/"))).code, 0);
    EXPECT_EQ(folderContents(path("e")), QStringList{"表.txt"});
}

// An archive cut anywhere in its first 300 bytes is read without reading past the cut: each prefix sits
// in a heap block of exactly its size, so a read beyond it is a sanitizer error. A level 2 header cut
// after its 22 fixed bytes once read the operating system byte and the extended size beyond the end.
TEST(ArchiveHeaders, EveryCutOfAnArchiveIsReadWithoutReadingPastIt)
{
    std::vector<QByteArray> archives;
    for (const char *level : {"j0.lzh", "j1.lzh", "j2.lzh"})
        archives.push_back(readFile(QStringLiteral(LZH_FOREIGN_ARCHIVES "/") + level));
    archives.push_back(QByteArray::fromBase64("JwAtbGg1LYEBAADcBQAAO4wdayACAA=="));
    for (const QByteArray &archive : archives) {
        const std::size_t headerEnd = std::min<std::size_t>(std::size_t(archive.size()), 300);
        for (std::size_t cut = 1; cut < headerEnd; ++cut) {
            SCOPED_TRACE(testing::Message() << "level " << int(archive.size() > 20 ? archive[20] : -1) << ", cut at " << cut);
            const std::unique_ptr<std::uint8_t[]> bytes(new std::uint8_t[cut]);
            std::memcpy(bytes.get(), archive.constData(), cut);
            try {
                lzh::ArchiveReader reader(bytes.get(), cut);
                // A cut that happens to fall after whole entries lists those entries only.
                for (const lzh::Entry &entry : reader.entries())
                    EXPECT_LE(entry.dataOffset + entry.packedSize, cut);
            } catch (const lzh::ArchiveError &) {
            }
        }
    }
}

// Names some Windows archivers store with a leading separator or drive letter land inside the target.
TEST_F(ArchiveTest, AbsoluteAndDriveNamesExtractInsideTheTarget)
{
    struct Case {
        QByteArray stored;
        QString withFolders; // where x puts it; e puts it at the base name
    };
    const Case cases[] = {
        {"/ROOT.TXT", "ROOT.TXT"},
        {"\\SUB\\BACK.TXT", "SUB/BACK.TXT"},
        {"C:\\DRIVE.TXT", "DRIVE.TXT"},
        {"d:/dir/LOWER.TXT", "dir/LOWER.TXT"},
        {"C:\\\\\x8C\xDA\x8B\x71.TXT", "顧客.TXT"},
    };
    QByteArray data;
    for (const Case &c : cases)
        data += levelTwoEntry(c.stored, "data of " + c.stored, 'w');
    writeFile(archive(), data + QByteArray(1, '\0'));

    ASSERT_EQ(unlha(QStringLiteral("x -c -y \"%1\" \"%2\"").arg(archive(), path("x/"))).code, 0);
    ASSERT_EQ(unlha(QStringLiteral("e -c -y \"%1\" \"%2\"").arg(archive(), path("e/"))).code, 0);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.withFolders.toStdString());
        EXPECT_EQ(readFile(path("x/" + c.withFolders)), "data of " + c.stored);
        EXPECT_EQ(readFile(path("e/" + c.withFolders.section('/', -1))), "data of " + c.stored);
    }
    EXPECT_EQ(QDir(path("x")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot, QDir::Name),
              QStringList({"DRIVE.TXT", "ROOT.TXT", "SUB", "dir", "顧客.TXT"}));

    // Leaving the target stays refused however the name begins.
    writeFile(archive(), craftArchive({{"\\..\\UP.TXT", "out"}, {"C:..\\UP2.TXT", "out"}, {"/A\x01.TXT", "out"}}));
    const UnlhaRun run = unlha(QStringLiteral("x -c -y \"%1\" \"%2\"").arg(archive(), path("y/")));
    EXPECT_EQ(run.code, lzh::ErrorNotFileName);
    EXPECT_EQ(run.text.count("エラー"), 3) << run.text.toStdString();
    EXPECT_EQ(folderContents(path("y")), QStringList());
    EXPECT_FALSE(QFile::exists(path("UP.TXT")));
}

// A symbolic link in the target folder is replaced, never written through; a linked folder is refused.
TEST_F(ArchiveTest, ExtractionNeverWritesThroughSymbolicLinks)
{
    writeFile(path("outside/secret.txt"), "keep");
    QDir().mkpath(path("target"));
    ASSERT_TRUE(QFile::link(path("outside/secret.txt"), path("target/KOKYAKU.TXT")));
    ASSERT_TRUE(QFile::link(path("outside"), path("target/sub")));
    writeFile(archive(), craftArchive({{"KOKYAKU.TXT", "restored"}, {"sub\\INNER.TXT", "through"}}));

    const UnlhaRun run = unlha(QStringLiteral("x -c -y \"%1\" \"%2\"").arg(archive(), path("target/")));
    EXPECT_EQ(run.code, lzh::ErrorNotFileName) << run.text.toStdString();
    EXPECT_EQ(readFile(path("outside/secret.txt")), "keep");
    EXPECT_FALSE(QFile::exists(path("outside/INNER.TXT")));
    EXPECT_FALSE(QFileInfo(path("target/KOKYAKU.TXT")).isSymLink());
    EXPECT_EQ(readFile(path("target/KOKYAKU.TXT")), "restored");
}

// Headers of OS-9/68k archivers (size two short) and MacLHA's MacBinary wrapper.
TEST_F(ArchiveTest, ReadsOs9HeadersAndUnwrapsMacBinary)
{
    // A MacBinary II wrapper: 128-byte header, data fork and resource fork each padded to 128 bytes.
    const QByteArray fork = "the data fork of a Macintosh file";
    QByteArray mac(128, '\0');
    mac[1] = char(8);
    mac.replace(2, 8, QByteArray("MAC.TXT\0", 8));
    auto be32 = [&](int at, std::uint32_t v) { for (int i = 0; i < 4; ++i) mac[at + i] = char((v >> (24 - 8 * i)) & 0xFF); };
    be32(83, std::uint32_t(fork.size()));
    be32(87, 10);
    mac += fork + QByteArray(128 - fork.size(), '\0') + QByteArray(10, 'R') + QByteArray(118, '\0');

    writeFile(archive(), levelTwoEntry("OS9.TXT", "from OS-9", 'K', true) + levelTwoEntry("MAC.TXT", mac, 'm')
                             + levelTwoEntry("DOS.BIN", mac, 'M') + levelTwoEntry("SHORT.TXT", "tiny", 'm')
                             + QByteArray(1, '\0'));
    const UnlhaRun run = unlha(QStringLiteral("e -c -y \"%1\" \"%2\"").arg(archive(), path("out/")));
    ASSERT_EQ(run.code, 0) << run.text.toStdString();
    EXPECT_EQ(readFile(path("out/OS9.TXT")), "from OS-9");
    EXPECT_EQ(readFile(path("out/MAC.TXT")), fork);
    EXPECT_EQ(readFile(path("out/DOS.BIN")), mac); // only files from a Macintosh are unwrapped
    EXPECT_EQ(readFile(path("out/SHORT.TXT")), "tiny");
    EXPECT_EQ(unlha(QStringLiteral("t \"%1\"").arg(archive())).code, 0);
}
