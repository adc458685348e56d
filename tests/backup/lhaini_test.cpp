/*
 * Tests the Lha.INI settings file: the defaults written on the first initialisation, the rejection
 * of files without a usable header or count, how saveRows compacts generations, and the free
 * helpers for headers, archive names, folder paths and packed times. The BikeTest fixture gives
 * each test a home folder. The file is read back either through LhaIni or as CP932 bytes decoded
 * to text.
 */
#include "backuptesthelpers.h"

#include "cp932.h"
#include "errors.h"

#include <QDir>

TEST_F(BikeTest, AFreshLhaIniHasTheDefaultsAndAnExistingOneIsLeftAlone)
{
    LhaIni ini;
    EXPECT_FALSE(ini.isInitialised());
    QDir().mkpath(homePath("Data/Vova"));
    ini.initialise(homePath("Data/Vova"), "");
    ASSERT_TRUE(ini.isInitialised());

    // The file is stored in CP932, so it is decoded before the Japanese keys are searched for.
    const QString text = cp932::decode(fileBytes(ini.file().path()));
    EXPECT_TRUE(text.contains("注意=このファイルの内容は変更しないでください。"));
    EXPECT_TRUE(text.contains("Header=\" \",タイトル,書庫ファイル名,ファイル更新タイム,"));
    // A fresh file holds no TimeData value.
    EXPECT_FALSE(text.contains("TimeData"));
    // DataCount 2 matches the two generation sections checked below.
    EXPECT_EQ(ini.file().readInteger("LHA", "DataCount", -1), 2);
    EXPECT_EQ(ini.file().readInteger("LHA", "Tarn", -1), 1);
    EXPECT_EQ(ini.headings(), QStringList({" ", "タイトル", "書庫ファイル名", "ファイル更新タイム", "データファイルのフォルダ名",
                                           "書庫ファイルを入れるフォルダ名", "リカバリ（復元）をするフォルダ名", "ＦＤ・ＭＯなどの外部ドライブ"}));
    const QList<Generation> rows = ini.generations();
    ASSERT_EQ(rows.size(), 2);
    for (int n = 1; n <= 2; ++n) {
        const Generation &g = rows[n - 1];
        EXPECT_EQ(g.title, QString("顧客管理バックアップデータ%1").arg(n));
        EXPECT_EQ(g.archive, QString("BikeData%1").arg(n));
        EXPECT_EQ(g.dataFolder, homePath("Data/Vova/"));
        EXPECT_EQ(g.archFolder, homePath("Data/Vova/VivoDi/"));
        EXPECT_EQ(g.restFolder, homePath("Data/Vova/"));
        EXPECT_EQ(g.outDriv, ""); // no removable medium: backups never offer to copy
    }
    EXPECT_TRUE(QFileInfo(homePath("Data/Vova/VivoDi")).isDir()); // the first backup has its folder

    ini.file().writeString("LHAData1", "Title", "変更済み");
    // A second initialise with other folders leaves the existing file alone: the edited title and
    // the first folders survive.
    ini.initialise("/elsewhere", "/media/x/");
    EXPECT_EQ(ini.read(1, "Title", {}), "変更済み");
    EXPECT_EQ(ini.read(2, "DataFolder", {}), homePath("Data/Vova/"));
}

TEST_F(BikeTest, SettingsWithoutHeaderOrCountCannotBeRead)
{
    LhaIni ini;
    // Three broken files: a count without a header, a header without a count, and a negative
    // count; each must make headings or generations throw AppError.
    for (const char *contents : {"[LHA]\r\nDataCount=2\r\n", "[LHA]\r\nHeader=a,b\r\n", "[LHA]\r\nHeader=a\r\nDataCount=-1\r\n"}) {
        writeHomeFile("Lha.INI", contents);
        try {
            ini.headings();
            ini.generations();
            // Reached only if neither call threw.
            ADD_FAILURE() << contents;
        } catch (const AppError &e) {
            EXPECT_EQ(e.message(), "ファイル名 LHA.INI が読み込めません");
        }
    }
}

TEST_F(BikeTest, SavingMovesCompleteRowsToTheFrontAndKeepsMarksAndTimes)
{
    LhaIni ini;
    ini.initialise(homePath("data"), "");
    ini.file().writeString("LHAData2", "Mark", "★");
    ini.file().writeInteger("LHAData1", "TimeData", 111);
    ini.file().writeInteger("LHAData2", "TimeData", 222);
    // Row 1 becomes incomplete by losing its archive, while row 2 keeps its archive under a new
    // title.
    std::array<Generation, 2> rows{ini.generations()[0], ini.generations()[1]};
    rows[0].archive.clear();
    rows[1].title = "二番目";
    // saveRows drops the incomplete row and moves row 2 to the front, so one generation remains,
    // with row 2's Title and Archive.
    ini.saveRows(rows);

    EXPECT_EQ(ini.dataCount(), 1);
    EXPECT_FALSE(ini.file().sectionExists("LHAData2"));
    EXPECT_EQ(ini.read(1, "Title", {}), "二番目");
    EXPECT_EQ(ini.read(1, "Archive", {}), "BikeData2");
    EXPECT_FALSE(ini.file().valueExists("LHAData1", "Mark")); // the erased section's values went with it
    EXPECT_FALSE(ini.file().valueExists("LHAData1", "TimeData"));

    // Two complete rows are written in place, marks and packed times untouched.
    ini.initialise(homePath("data"), "");
    // Both rows are complete this time; the TimeData written after reading the rows must survive
    // the save.
    rows = {ini.generations()[0], Generation(rows[1])};
    rows[0].archive = "Other";
    ini.file().writeInteger("LHAData1", "TimeData", 333);
    ini.saveRows(rows);
    EXPECT_EQ(ini.dataCount(), 2);
    EXPECT_EQ(ini.read(1, "Archive", {}), "Other");
    EXPECT_EQ(ini.read(1, "TimeData", {}), "333");
}

TEST(LhaIniRules, HeaderArchiveNamesFoldersAndTimes)
{
    // A quoted field keeps its space and commas, but outside quotes a space also splits: "a b"
    // becomes two fields.
    EXPECT_EQ(splitHeader("\" \",タイトル,書庫ファイル名"), QStringList({" ", "タイトル", "書庫ファイル名"}));
    EXPECT_EQ(splitHeader("a b,\"c, d\",e"), QStringList({"a", "b", "c, d", "e"}));

    // Archive names are upper-cased, cut at the first dot and given .LZH: a.b.c becomes A.LZH, and
    // kana pass through unchanged.
    const std::pair<const char *, const char *> names[] = {
        {"BikeData1", "BIKEDATA1.LZH"}, {"my.dat", "MY.LZH"}, {"back.lzh", "BACK.LZH"}, {"a.b.c", "A.LZH"}, {"顧客", "顧客.LZH"},
    };
    for (const auto &[typed, file] : names)
        EXPECT_EQ(archiveFileName(typed), file) << typed;

    // A trailing separator is added only when it is missing, and backslashes are kept.
    EXPECT_EQ(folderPath("/data"), "/data/");
    EXPECT_EQ(folderPath("/data/"), "/data/");
    EXPECT_EQ(folderPath("C:\\data\\"), "C:\\data\\");

    const QDateTime t(QDate(2024, 3, 9), QTime(17, 45, 31));
    // DOS-style packed time: the year 2024 is stored as 44 (2024 minus 1980), and 31 seconds as
    // 15, because seconds are kept in 2-second steps.
    EXPECT_EQ(quint32(packedFileTime(t)), (44u << 25) | (3u << 21) | (9u << 16) | (17u << 11) | (45u << 5) | 15u);
    // Two seconds later raises the seconds field by one, so packed values still order by time, and
    // so does a later year.
    EXPECT_LT(quint32(packedFileTime(t)), quint32(packedFileTime(t.addSecs(2))));
    EXPECT_LT(quint32(packedFileTime(t)), quint32(packedFileTime(QDateTime(QDate(2050, 1, 1), QTime(0, 0)))));
}
