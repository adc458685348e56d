/*
 * Tests HomeStart, which picks the home folder, moves an old home into it once, and runs the
 * bike-prepare tool when the home is new. The fixture points the old home and the tool into the
 * test's own folders, and it keeps preparation quick with a two-code dictionary and five sample
 * customers. Tests call useDataFolder to make the XDG data folder the home, then call run and
 * check the databases, INI files and messages that result. A second run checks whether the same
 * work happens again.
 */
#include "biketest.h"
#include "database.h"
#include "home.h"
#include "homestart.h"
#include "inifile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

class HomeStartTest : public BikeTest {
protected:
    HomeStartTest()
    {
        start.oldHome = homePath("old");
        // The preparation tool is expected beside the test executable.
        start.prepareTool = QDir(QCoreApplication::applicationDirPath()).filePath("bike-prepare");
        // A two-code dictionary and a small sample keep the preparation quick.
        const QString dictionary = writeHomeFile("zip.txt", QStringEncoder("EUC-JP").encode(QStringLiteral(
            "4300946 /静岡県浜松市中区元城町/\n4600008 /愛知県名古屋市中区栄/\n")));
        // The dictionary is written in EUC-JP, so the tool is handed that encoding.
        start.prepareOptions = {"--dictionary", dictionary, "--sample-customers", "5"};
    }
    // Undoes the XDG_DATA_HOME setting that useDataFolder makes.
    ~HomeStartTest() override { qunsetenv("XDG_DATA_HOME"); }

    // Makes the user's data folder the home, as on a machine without BIKE_HOME.
    void useDataFolder()
    {
        qunsetenv("BIKE_HOME");
        qputenv("XDG_DATA_HOME", QFile::encodeName(homePath("xdg")));
    }

    static bool hasDatabase(const QString &folder, const char *alias)
    {
        // A database counts as present when its file is at Data/<alias>/ inside the folder.
        return QFileInfo::exists(QDir(folder).filePath(QStringLiteral("Data/%1/").arg(alias) +
                                                       db::Database::fileNameInFolder()));
    }

    HomeStart start;
};

TEST_F(HomeStartTest, AFirstStartPreparesTheHomeAndALaterOneLeavesIt)
{
    useDataFolder();
    start.run();
    const QString folder = homePath("xdg/bike");
    EXPECT_EQ(home::folder(), folder);
    for (const char *alias : {"Vova", "Zip", "DadaVira"})
        EXPECT_TRUE(hasDatabase(folder, alias)) << alias;
    for (const char *name : {"Vova.INI", "KokyakuSQL.ini", "DoduRUR.INI"})
        EXPECT_TRUE(QFileInfo::exists(QDir(folder).filePath(name))) << name;
    EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join('\n').toStdString();

    // The home is no longer new: the tool is not run again (this one would fail).
    start.prepareTool = homePath("no-such-tool");
    start.run();
    EXPECT_TRUE(messages.texts().isEmpty());
}

TEST_F(HomeStartTest, APreparationThatFailsIsReportedAndTheSettingsStillArrive)
{
    // Without useDataFolder the home is homePath(), which the error message must name.
    start.prepareTool = homePath("no-such-tool");
    start.run();
    ASSERT_EQ(messages.messages().size(), 1);
    EXPECT_EQ(messages.messages().first().kind, msg::Kind::Error);
    EXPECT_TRUE(messages.lastText().contains(QDir::toNativeSeparators(homePath())));
    // The settings files are still written when preparation fails.
    EXPECT_TRUE(QFileInfo::exists(homePath("Vova.INI")));
}

TEST_F(HomeStartTest, AnOldHomeMovesOnceWithAMessage)
{
    writeHomeFile("old/bike", "\x7f" "ELF");
    writeHomeFile("old/Data/Vova/" + db::Database::fileNameInFolder(), "the shop's customers");
    writeHomeFile("old/Vova.INI", "[GOURL]\r\nURL=http://shop.example/\r\n");
    useDataFolder();
    // A tool that cannot run shows that the moved home is not prepared again.
    start.prepareTool = homePath("no-such-tool"); // the moved home is not new
    start.run();

    const QString folder = homePath("xdg/bike");
    ASSERT_EQ(messages.messages().size(), 1);
    EXPECT_EQ(messages.messages().first().kind, msg::Kind::Information);
    EXPECT_TRUE(messages.lastText().contains(QDir::toNativeSeparators(folder)));
    EXPECT_TRUE(hasDatabase(folder, "Vova"));
    // The Data folder is moved away from the old home, but the file named bike stays behind.
    EXPECT_FALSE(QFileInfo::exists(homePath("old/Data")));
    EXPECT_TRUE(QFileInfo::exists(homePath("old/bike")));
    // The old program INI's contents are read back through the new home's path.
    EXPECT_EQ(IniFile(home::programIniPath()).readString("GOURL", "URL"), "http://shop.example/");
    EXPECT_TRUE(QFileInfo::exists(QDir(folder).filePath("DoduRUR.INI")));

    messages.clear();
    start.run();
    EXPECT_TRUE(messages.texts().isEmpty());
}

TEST_F(HomeStartTest, WhenTheMoveFailsThisRunKeepsTheOldHome)
{
    writeHomeFile("old/Data/Vova/" + db::Database::fileNameInFolder(), "the shop's customers");
    // A plain file where the data folder should be makes the move fail.
    writeHomeFile("xdg", "a file where the data folder should be");
    useDataFolder();
    start.run();
    ASSERT_FALSE(messages.messages().isEmpty());
    EXPECT_EQ(messages.messages().first().kind, msg::Kind::Error);
    // After the failed move, home::folder still answers the old home and its database is left in
    // place.
    EXPECT_EQ(home::folder(), homePath("old"));
    EXPECT_TRUE(hasDatabase(homePath("old"), "Vova"));
}
