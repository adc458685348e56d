/*
 * Tests the data tools: parsing an EUC-JP postal-code dictionary in SKK format into entries of
 * prefecture and address, finding a prefecture prefix, generating sample data, switching the
 * module between data sets, and the bike-prepare program that builds the data folders. The euc
 * helper turns literal text into the byte encoding the parser and bike-prepare read. The
 * sample-data test generates two folders with the same options and compares them through dump,
 * which flattens every table of a folder into one string. The fixture tests work in DataTest's
 * home folder with its fixture dictionary, so generated folders and written files stay inside the
 * test's own home.
 */
#include "aliases.h"
#include "bikemodule.h"
#include "database.h"
#include "errors.h"
#include "datatest.h"
#include "samplegen.h"
#include "skkzipcode.h"
#include "table.h"

#include <QCoreApplication>
#include <QProcess>
#include <QStringEncoder>

namespace {

// Every dictionary text in these tests goes through here, so parse and bike-prepare always get
// EUC-JP bytes rather than UTF-8.
QByteArray euc(const QString &text)
{
    QStringEncoder encoder("EUC-JP");
    return encoder.encode(text);
}

// Six entries come from this text: the two comment lines, the blank line and the CRLF ending give
// none, and the 0028089 line holds two slash-separated addresses, which become two entries with
// the same code.
TEST(SkkZipcode, ReadsOneEntryPerAddress)
{
    const QByteArray text = euc(QStringLiteral(
        ";; -*- coding: euc-jis-2004; -*-\n"
        ";; okuri-nasi entries.\n"
        "0010000 /北海道札幌市北区/\n"
        "0028089 /北海道石狩郡当別町ビトエ/北海道石狩郡当別町ビトエ中島/\r\n"
        "\n"
        "4300946 /静岡県浜松市中区元城町/\n"
        "8918201 /鹿児島県大島郡瀬戸内町/\n"
        "4070311 /山梨県北杜市大泉町西井出８２４０－１/\n"));
    const QList<skkzip::Entry> entries = skkzip::parse(text);
    ASSERT_EQ(entries.size(), 6);
    // The code is kept as a number, so the leading zeros of 0010000 are lost and it compares as
    // 10000.
    EXPECT_EQ(entries[0].zipNo, 10000);
    // Each entry splits its address into the prefecture prefix (ken) and the rest (address).
    EXPECT_EQ(entries[0].ken, QStringLiteral("北海道"));
    EXPECT_EQ(entries[0].address, QStringLiteral("札幌市北区"));
    EXPECT_EQ(entries[1].zipNo, 28089);
    EXPECT_EQ(entries[2].zipNo, 28089);
    EXPECT_EQ(entries[2].address, QStringLiteral("石狩郡当別町ビトエ中島"));
    EXPECT_EQ(entries[3].ken, QStringLiteral("静岡県"));
    EXPECT_EQ(entries[4].ken, QStringLiteral("鹿児島県"));
    EXPECT_EQ(entries[4].address, QStringLiteral("大島郡瀬戸内町"));
    // Full-width digits and the full-width dash are kept as written; nothing in the address is
    // normalised.
    EXPECT_EQ(entries[5].address, QStringLiteral("北杜市大泉町西井出８２４０－１"));
}

TEST(SkkZipcode, RefusesMalformedLinesNamingThem)
{
    for (const char *bad : {"123456 /東京都千代田区/", "1000001 東京都千代田区", "100000X /東京都千代田区/",
                            "1000001 /千代田区/"}) {
        const QByteArray text = euc(QStringLiteral("1000001 /東京都千代田区千代田/\n") + QString::fromUtf8(bad) + u'\n');
        try {
            skkzip::parse(text);
            ADD_FAILURE() << "accepted " << bad;
        } catch (const AppError &e) {
            // Only the start of the message is checked, so the text after the line number may
            // differ from case to case.
            EXPECT_TRUE(e.message().startsWith(QStringLiteral("郵便番号辞書の 2 行目が読めません"))) << bad;
        }
    }
    // A file that cannot be opened is reported with the same AppError type as a malformed line.
    EXPECT_THROW(skkzip::readFile(QStringLiteral("/nonexistent/SKK-JISYO.zipcode")), AppError);
}

// The cases cover all four suffixes 道, 都, 府 and 県. 京都府 must come back whole, so the first 都 does
// not end the prefecture there. An address with no suffix, or a bare 県 with nothing before it,
// gives an empty string.
TEST(SkkZipcode, PrefectureOf)
{
    const struct {
        const char *address;
        const char *prefecture;
    } cases[] = {{"北海道札幌市", "北海道"}, {"東京都千代田区", "東京都"}, {"大阪府大阪市", "大阪府"},
                 {"京都府京都市", "京都府"}, {"神奈川県横浜市", "神奈川県"}, {"和歌山県和歌山市", "和歌山県"},
                 {"静岡県浜松市", "静岡県"}, {"浜松市中区", ""}, {"県", ""}};
    for (const auto &c : cases)
        EXPECT_EQ(skkzip::prefectureOf(QString::fromUtf8(c.address)), QString::fromUtf8(c.prefecture)) << c.address;
}

class ToolsTest : public DataTest {};

// Opens the database in folder on its own connection and writes every record of every table, in
// tableNames order, as its field texts each followed by '|', one line per record. Two folders with
// equal dumps hold the same values in the same order.
QString dump(const QString &folder)
{
    db::Database database;
    database.setFolder(folder);
    database.open();
    QString all;
    for (const QString &table : database.tableNames()) {
        db::Table t(&database);
        t.setTableName(table);
        t.open();
        for (t.first(); !t.eof(); t.next()) {
            for (db::Field *f : t.fields())
                all += f->asString() + u'|';
            all += u'\n';
        }
    }
    // Closing here releases the folder's file before the caller reads it again or generates into
    // it.
    database.close();
    return all;
}

// The date used as today is fixed and both folders are built with the same options and dictionary.
// Equal dumps therefore show that generation does not depend on the clock or on chance.
TEST_F(ToolsTest, SampleDataIsDeterministicAndBelievable)
{
    sample::Options options;
    options.today = QDate(2024, 6, 15);
    options.customers = 120;
    const sample::Summary s = sample::generate(homePath("a"), fixtureDictionary(), options);
    sample::generate(homePath("b"), fixtureDictionary(), options);
    EXPECT_EQ(dump(homePath("a")), dump(homePath("b")));
    EXPECT_EQ(s.customers, 120);
    EXPECT_GT(s.familyMembers, 50);
    EXPECT_GT(s.mopeds, 10);
    EXPECT_GT(s.bicycles, 10);
    EXPECT_GT(s.motorcycles, 10);
    // This needs exactly as many policies as mopeds and motorcycles together; bicycles add none.
    EXPECT_EQ(s.policies, s.mopeds + s.motorcycles);

    db::Database database;
    database.setFolder(homePath("a"));
    database.open();
    // Runs a statement that yields one number, such as a count(*), and reads it as an int.
    auto count = [&](const char *statement) { return database.selectValue(QString::fromUtf8(statement)).toInt(); };
    // Every vehicle, policy and family member belongs to an existing customer.
    for (const char *table : {"KAZOKU", "VOVA", "BICYCLE", "BIGBIKE", "HOKEN", "INFO"})
        EXPECT_EQ(database.selectValue(QStringLiteral("select count(*) from %1 where ID not in (select ID from KOKYAKU)")
                                           .arg(QString::fromLatin1(table))).toInt(), 0) << table;
    // Each policy's vehicle number must belong to a moped (VOVA) or a motorcycle (BIGBIKE). A
    // policy on a missing vehicle would count here.
    EXPECT_EQ(count("select count(*) from HOKEN where SYARYOU_NO not in (select SYARYOU_NO from VOVA) "
                    "and SYARYOU_NO not in (select SYARYOU_NO from BIGBIKE)"), 0);
    // Inspections and policies fall due over the coming months.
    EXPECT_GT(count("select count(*) from BIGBIKE where SYAKEN_DATE between '2024-06-15' and '2024-10-15'"), 3);
    // The windows start at the fixed today, 2024-06-15: four months ahead for inspections and six
    // months ahead for policy ends.
    EXPECT_GT(count("select count(*) from HOKEN where HOKEN_END between '2024-06-15' and '2024-12-15'"), 3);
    // Addresses and their codes come from the dictionary.
    EXPECT_EQ(count("select count(*) from KOKYAKU where POST_CODE is null or ADDRESS1 is null"), 0);
    // Born after 2008-06-15 means younger than 16 on the fixed today.
    EXPECT_GT(count("select count(*) from KAZOKU where BIRTHDAY > '2008-06-15'"), 10) << "school-age children";
    database.close();
}

// Switching to DadaVira fails with a message while its folder has no sample database. After 30
// sample customers are generated into the alias's folder the switch works. Switching back to Vova
// shows the test's own empty customer table again.
TEST_F(ToolsTest, TheModuleSwitchesToTheSampleData)
{
    BikeModule &m = module();
    try {
        m.switchDataSet(QStringLiteral("DadaVira"));
        ADD_FAILURE() << "switched to missing sample data";
    } catch (const AppError &e) {
        EXPECT_EQ(e.message(), QStringLiteral("サンプルデータが無いか壊れています"));
    }
    sample::Options options;
    options.customers = 30;
    // db::aliases::folder gives the folder the module itself opens for DadaVira, so the generated
    // data lands where switchDataSet looks.
    sample::generate(db::aliases::folder(QStringLiteral("DadaVira")), fixtureDictionary(), options);
    m.switchDataSet(QStringLiteral("DadaVira"));
    EXPECT_EQ(m.KokyakuTable()->recordCount(), 30);
    // The postal-code table stays open across the switch.
    EXPECT_TRUE(m.ZIPTable()->isOpen());
    m.switchDataSet(QStringLiteral("Vova"));
    EXPECT_EQ(m.KokyakuTable()->recordCount(), 0);
}

TEST_F(ToolsTest, PrepareBuildsWhatIsMissing)
{
    const QString folder = homePath(QStringLiteral("prepared"));
    const QString dictionary = writeHomeFile(QStringLiteral("zip.txt"), euc(QStringLiteral(
        "4300946 /静岡県浜松市中区元城町/\n4600008 /愛知県名古屋市中区栄/\n")));
    // Starts bike-prepare from the test executable's folder with the two-line dictionary, a
    // request for 20 sample customers and the target folder.
    QProcess prepare;
    prepare.start(QCoreApplication::applicationDirPath() + QStringLiteral("/bike-prepare"),
                  {QStringLiteral("--dictionary"), dictionary, QStringLiteral("--sample-customers"),
                   QStringLiteral("20"), folder});
    // waitForFinished returns false after 60 seconds, and the ASSERT then ends the test before the
    // exit code of an unfinished process is read.
    ASSERT_TRUE(prepare.waitForFinished(60000));
    EXPECT_EQ(prepare.exitCode(), 0) << prepare.readAllStandardError().toStdString();
    // Each of the three aliases must have its database file under the target folder's Data
    // subfolder.
    for (const char *alias : {"Zip", "DadaVira", "Vova"})
        EXPECT_TRUE(QFileInfo::exists(folder + QStringLiteral("/Data/") + QString::fromLatin1(alias) + u'/'
                                      + db::Database::fileNameInFolder())) << alias;

    // A second run leaves everything as it is.
    QProcess again;
    // The second run leaves out --sample-customers. A zero exit code with nothing on standard
    // output is taken to mean that it found everything in place and built nothing.
    again.start(QCoreApplication::applicationDirPath() + QStringLiteral("/bike-prepare"),
                {QStringLiteral("--dictionary"), dictionary, folder});
    ASSERT_TRUE(again.waitForFinished(60000));
    EXPECT_EQ(again.exitCode(), 0);
    EXPECT_TRUE(again.readAllStandardOutput().isEmpty());
}

} // namespace
