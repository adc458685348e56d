/*
 * Tests `installShippedFiles`, which copies default setting files into the home folder only where
 * they are missing and returns the names it copied. A second test reads the shipped Vova.INI,
 * DoduRUR.INI and KokyakuSQL.ini through IniFile. It checks line endings, the print-format
 * catalogue, the import column names and the automatic lists' queries.
 */
#include "biketest.h"
#include "cp932.h"
#include "home.h"
#include "inifile.h"
#include "shippedfiles.h"

#include <QFile>

class ShippedFilesTest : public BikeTest {};

TEST_F(ShippedFilesTest, InstallsMissingFilesAndKeepsTheShopsOwn)
{
    // The shop's own file is written first, in CP932, with an upper-case name.
    writeHomeFile("KOKYAKUSQL.INI", cp932::encode("[SQL0]\r\nTitle=お店の選択\r\n"));
    const QStringList copied = installShippedFiles();
    EXPECT_EQ(copied, QStringList({"Vova.INI", "DoduRUR.INI"}));
    // Reading the file under another case of its name still gives the shop's title, so the
    // installer counted it as present and kept it.
    EXPECT_EQ(IniFile(home::filePath("KokyakuSQL.ini")).readString("SQL0", "Title"), "お店の選択");
    // A second run finds everything in place and copies nothing.
    EXPECT_TRUE(installShippedFiles().isEmpty());
}

TEST_F(ShippedFilesTest, ShippedSettingsCarryWhatTheProgramReads)
{
    installShippedFiles();
    QFile raw(home::filePath("Vova.INI"));
    ASSERT_TRUE(raw.open(QIODevice::ReadOnly));
    const QByteArray bytes = raw.readAll();
    EXPECT_TRUE(bytes.contains("\r\n"));
    EXPECT_FALSE(bytes.contains("\n\n")); // every line ends in CR LF

    const IniFile vova(home::filePath("Vova.INI"));
    // The -1 defaults tell a missing key from a stored value. FieldCount must be present and 0,
    // and Top present and positive.
    EXPECT_EQ(vova.readInteger("InfoField_0", "FieldCount", -1), 0);
    EXPECT_GT(vova.readInteger("InfoField_0", "Top", -1), 0);
    EXPECT_FALSE(vova.readString("GOURL", "URL").isEmpty());

    // The print-format catalogue: as many entries as the report module dispatches, each with three items.
    const std::pair<const char *, int> catalogue[] = {{"KokJyoFormTable", 8}, {"SyaJyoForm1", 2}, {"SyaJyoForm2", 2},
                                                      {"SyaJyoForm3", 2},     {"SyaJyoForm4", 10}, {"SyaJyoForm5", 1}};
    for (const auto &[section, count] : catalogue) {
        // If a count is wrong, ASSERT ends the test before any titles are read against that count.
        ASSERT_EQ(vova.readInteger(section, "Count", -1), count) << section;
        for (int n = 1; n <= count; ++n) {
            const QString title = vova.readString(section, QStringLiteral("Title%1").arg(n));
            // Each title holds three comma-separated items.
            EXPECT_EQ(title.split(u',').size(), 3) << section << " " << n;
            EXPECT_FALSE(title.contains(u' ')) << section << " " << n; // a half-width space would split an item
        }
    }
    // The first five customer formats are the address-label ones.
    for (int n = 1; n <= 5; ++n)
        EXPECT_TRUE(vova.readString("KokJyoFormTable", QStringLiteral("Title%1").arg(n)).contains("あて名"));
    EXPECT_TRUE(vova.readString("SyaJyoForm5", "Title1").contains("ランキング"));

    // One import column name per field of the six targets.
    const std::pair<const char *, int> columns[] = {{"Kokyaku", 18}, {"Kazoku", 7},  {"Bicycle", 9},
                                                    {"Vova", 11},    {"BigBike", 11}, {"Hoken", 8}};
    for (const auto &[key, count] : columns)
        EXPECT_EQ(vova.readString("TableName", key).split(u',').size(), count) << key;

    // The automatic processing's two lists, with both period parameters.
    const IniFile dodu(home::filePath("DoduRUR.INI"));
    for (const char *section : {"SQL0", "SQL3"}) {
        // The "Error" default holds neither parameter, so a missing SQL key fails the check.
        const QString sql = dodu.readString(section, "SQL", "Error");
        EXPECT_TRUE(sql.contains(":FirstDate") && sql.contains(":LastDate")) << section;
        EXPECT_FALSE(dodu.readString(section, "TitleCaption").isEmpty()) << section;
    }
    const IniFile kokyaku(home::filePath("KokyakuSQL.ini"));
    // The shipped customer query starts with the ID and NAME columns.
    EXPECT_TRUE(kokyaku.readString("SQL0", "SQL").startsWith("SELECT ID, NAME"));
}
