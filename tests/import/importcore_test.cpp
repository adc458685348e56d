/*
 * Tests the CSV importer in tramel: date parsing in calendar and Japanese era forms, column names
 * read from the Vova.INI file, and Importer::run. run reads a code page 932 or UTF-8 file and
 * converts each field to its column's type; it stores every row, or none once a row fails. Each
 * fixture test writes its input to in.csv in the home folder through file() and builds a job with
 * job(), taking the column names from the copied INI for the target. It runs the job against a
 * fresh database and reads the result back with value(). Empty reading fields are filled from
 * whatever readings::Source is installed.
 */
#include "importcore.h"

#include "biketest.h"
#include "catalogue.h"
#include "cp932.h"
#include "database.h"
#include "errors.h"
#include "fakereadings.h"

#include <QDir>
#include <QFile>
#include <QProcess>

#include <gtest/gtest.h>

using tramel::ImportError;
using tramel::ImportJob;

TEST(ImportDates, ConvertsCalendarAndEraDates)
{
    // Era years count on from the year before the era's first: H10 is 1988 + 10 = 1998, S63 is
    // 1925 + 63 = 1988, T15 is 1911 + 15 = 1926, R1 is 2019. Era letters may be lower case, and
    // the separator may be a slash, dot or dash.
    struct Case {
        const char *text;
        QDate expected;
    } cases[] = {
        {"1998/4/1", {1998, 4, 1}},   {"1998.4.1", {1998, 4, 1}},   {"1998-04-01", {1998, 4, 1}},
        {"H10.4.1", {1998, 4, 1}},    {"h10/4/1", {1998, 4, 1}},    {"S63/12/31", {1988, 12, 31}},
        {"T15/1/1", {1926, 1, 1}},    {"H5/4/1", {1993, 4, 1}},     {"M45/7/29", {1912, 7, 29}},
        {"R2/5/1", {2020, 5, 1}},     {"r1.5.1", {2019, 5, 1}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(tramel::parseDate(QString::fromLatin1(c.text)), c.expected) << c.text;

    // A missing day or month, an impossible day, month 13, a non-numeric year or an unknown era
    // letter each raise ConversionError with the same message form.
    for (const char *bad : {"H10", "abc", "2023/2/30", "1998/13/1", "Hx/4/1", "1998/4", "X10/4/1"}) {
        try {
            tramel::parseDate(QString::fromLatin1(bad));
            ADD_FAILURE() << bad << " was taken as a date";
        } catch (const ConversionError &e) {
            EXPECT_EQ(e.message(), QStringLiteral("'%1' は日付ではありません").arg(QString::fromLatin1(bad)));
        }
    }
}

class ImportCoreTest : public BikeTest {
protected:
    ImportCoreTest()
    {
        const QString folder = homePath(QStringLiteral("Data/Vova"));
        db::catalogue::createDatabaseFolder(folder);
        database.setFolder(folder);
        database.open();
        // The INI file supplies the column names; it is copied into the home folder, where job()
        // reads it.
        QFile::copy(QStringLiteral(BIKE_DIST_DIR "/Vova.INI"), homePath(QStringLiteral("Vova.INI")));
    }

    QString file(const char *utf8Text) const
    {
        // The input is always stored as in.csv, so each call overwrites the previous file.
        return writeHomeFile(QStringLiteral("in.csv"), cp932::encode(QString::fromUtf8(utf8Text)));
    }

    ImportJob job(const QString &path, const QString &target, bool renumber = false) const
    {
        ImportJob j;
        j.path = path;
        j.tableName = target;
        // The target name doubles as the INI key for its column names, e.g. "Kokyaku".
        j.columnNames = tramel::columnNames(homePath(QStringLiteral("Vova.INI")), target);
        j.renumber = renumber;
        return j;
    }

    int run(const ImportJob &j)
    {
        tramel::Importer importer(database);
        return importer.run(j);
    }

    QVariant value(const QString &sql) { return database.selectValue(sql); }

    db::Database database;
};

TEST_F(ImportCoreTest, ColumnNamesComeFromTheIniFileOrSayError)
{
    const QString ini = homePath(QStringLiteral("Vova.INI"));
    EXPECT_EQ(tramel::columnNames(ini, QStringLiteral("Kazoku")),
              QString::fromUtf8("顧客番号,家族番号,氏名,フリガナ,誕生日,続柄,メモ").split(QLatin1Char(',')));
    // An unknown key gives the single name "ERROR" rather than an empty list.
    EXPECT_EQ(tramel::columnNames(ini, QStringLiteral("NoSuchKey")), QStringList{QStringLiteral("ERROR")});
    ASSERT_EQ(tramel::targets().size(), 6);
    // Of the six targets, only Kokyaku offers renumbering.
    for (const tramel::Target &t : tramel::targets())
        EXPECT_EQ(t.offersRenumbering, t.iniKey == QLatin1String("Kokyaku")) << t.iniKey.toStdString();
}

TEST_F(ImportCoreTest, CustomersAreNumberedAfterTheLargestCodeUnlessTheFileNumbersAreKept)
{
    database.execute(QStringLiteral("INSERT INTO KOKYAKU (ID, NAME) VALUES (10, '既存')"));
    // The second name holds a comma and is quoted, so it stays one field.
    const QString path = file("500,山田 太郎,ﾔﾏﾀﾞ ﾀﾛｳ,S40/1/2\r\n7,\"鈴木,一郎\",ｽｽﾞｷ\r\n");
    // With renumbering, the file's codes 500 and 7 are replaced. The largest existing ID is 10, so
    // the rows become 11 and 12 in file order.
    EXPECT_EQ(run(job(path, QStringLiteral("Kokyaku"), true)), 2);
    EXPECT_EQ(value(QStringLiteral("select group_concat(ID || ':' || NAME, ' ') from KOKYAKU order by ID")).toString(),
              QStringLiteral("10:既存 11:山田 太郎 12:鈴木,一郎"));
    // S40 is 1925 + 40 = 1965, stored in ISO form.
    EXPECT_EQ(value(QStringLiteral("select BIRTHDAY from KOKYAKU where ID = 11")).toString(), QStringLiteral("1965-01-02"));

    // Without renumbering, the file's code 500 is stored as given.
    EXPECT_EQ(run(job(file("500,佐藤\r\n"), QStringLiteral("Kokyaku"), false)), 1);
    EXPECT_EQ(value(QStringLiteral("select NAME from KOKYAKU where ID = 500")).toString(), QStringLiteral("佐藤"));
}

TEST_F(ImportCoreTest, FamilyMembersKeepTheirOwnerEvenWhenRenumberingIsAsked)
{
    database.execute(QStringLiteral("INSERT INTO KOKYAKU (ID, NAME) VALUES (40, '持主')"));
    // The quoted memo holds a CRLF, so the first record spans two lines of the file.
    const QString path = file("40,1,花子,ﾊﾅｺ,H2/3/4,妻,\"一行目\r\n二行目\"\r\n40,2,次郎\r\n");
    // Renumbering is asked for, yet both rows keep ID 40, the existing customer they belong to.
    EXPECT_EQ(run(job(path, QStringLiteral("Kazoku"), true)), 2);
    EXPECT_EQ(value(QStringLiteral("select group_concat(ID || '-' || KAZOKU_NO || ':' || NAME, ' ') from KAZOKU")).toString(),
              QStringLiteral("40-1:花子 40-2:次郎"));
    EXPECT_EQ(value(QStringLiteral("select MEMO from KAZOKU where KAZOKU_NO = 1")).toString(), QStringLiteral("一行目\r\n二行目"));
    // H2 is 1988 + 2 = 1990.
    EXPECT_EQ(value(QStringLiteral("select BIRTHDAY from KAZOKU where KAZOKU_NO = 1")).toString(), QStringLiteral("1990-03-04"));
}

TEST_F(ImportCoreTest, AFailingRowStoresNothingAndNamesItsLineAndColumn)
{
    QByteArray text;
    // Builds five rows; the fourth carries H10/2/30 in its fourth column, a day February does not
    // have.
    for (int i = 1; i <= 5; ++i)
        text += QStringLiteral("%1,名前%1,,%2\r\n").arg(i).arg(i == 4 ? QStringLiteral("H10/2/30") : QStringLiteral("H10/2/1")).toUtf8();
    const QString path = writeHomeFile(QStringLiteral("bad.csv"), cp932::encode(QString::fromUtf8(text)));
    try {
        run(job(path, QStringLiteral("Kokyaku")));
        ADD_FAILURE() << "the bad date was imported";
    } catch (const ImportError &e) {
        // Line and column count from 1, and rows 1 to 3 were valid yet nothing was stored.
        EXPECT_EQ(e.line(), 4);
        EXPECT_EQ(e.column(), 4);
        EXPECT_TRUE(e.message().startsWith(QStringLiteral("4 行目 4 列目「生年月日」の値を取り込めません。\n'H10/2/30' は日付ではありません")))
            << e.message().toStdString();
    }
    EXPECT_EQ(value(QStringLiteral("select count(*) from KOKYAKU")).toInt(), 0);

    // Fixed and run again: every row once.
    writeHomeFile(QStringLiteral("bad.csv"), cp932::encode(QString::fromUtf8(text).replace(QStringLiteral("H10/2/30"), QStringLiteral("H10/2/3"))));
    // After the file is corrected, the five rows go in exactly once, so the failed run left
    // nothing behind to duplicate.
    EXPECT_EQ(run(job(path, QStringLiteral("Kokyaku"))), 5);
    EXPECT_EQ(value(QStringLiteral("select count(*) from KOKYAKU")).toInt(), 5);
}

TEST_F(ImportCoreTest, RefusesValuesThatDoNotFitTheirFieldsAndStoresNothing)
{
    // Faults found by the database, such as a duplicate key or an empty required field, report
    // column 0 and check no reason text. An empty reason matches any message, and undecodable
    // bytes are reported against their line. The 16-bit case fails because 70000 exceeds 32767.
    struct Case {
        const char *name;
        const char *target;
        QByteArray file;
        int line;
        int column;
        const char *reason;
    } cases[] = {
        {"an empty integer", "Kokyaku", cp932::encode(QStringLiteral("1,a\r\n,b\r\n")), 2, 1, "'' は整数ではありません"},
        {"letters in an integer", "Kazoku", cp932::encode(QStringLiteral("1,1,a\r\n1,x,b\r\n")), 2, 2, "'x' は整数ではありません"},
        {"a 16-bit integer out of range", "Hoken",
         cp932::encode(QStringLiteral("S1,V1,C1,1,70000,H30/1/1,H31/1/1,H30/1/1\r\n")), 1, 5,
         "'70000' は -32768 から 32767 までの整数ではありません"},
        {"an era date without '/'", "Kokyaku", cp932::encode(QStringLiteral("1,a,,H10\r\n")), 1, 4, "'H10' は日付ではありません"},
        {"a character code page 932 cannot hold", "Kokyaku", QStringLiteral("1,ok\n2,山田😀\n").toUtf8(), 2, 2,
         "「😀」はシフトJIS（コードページ932）で保存できない文字です"},
        {"a duplicate key", "Kokyaku", cp932::encode(QStringLiteral("1,a\r\n1,b\r\n")), 2, 0, ""},
        {"a required field left empty", "Kokyaku", cp932::encode(QStringLiteral("1,a\r\n2,\r\n")), 2, 0, ""},
        {"bytes of no encoding", "Kokyaku", QByteArray("1,a\r\n2,\x82\r\n"), 2, 0, "2 行目の文字が"},
    };
    // Every failure message must also say that no data was registered, and the target table must
    // stay empty.
    for (const Case &c : cases) {
        const QString path = writeHomeFile(QStringLiteral("case.csv"), c.file);
        try {
            run(job(path, QString::fromLatin1(c.target)));
            ADD_FAILURE() << c.name << ": imported";
        } catch (const ImportError &e) {
            EXPECT_EQ(e.line(), c.line) << c.name;
            EXPECT_EQ(e.column(), c.column) << c.name;
            EXPECT_TRUE(e.message().contains(QString::fromUtf8(c.reason))) << c.name << ": " << e.message().toStdString();
            EXPECT_TRUE(e.message().contains(QStringLiteral("データは１件も登録されていません"))) << c.name;
        }
        EXPECT_EQ(value(QStringLiteral("select count(*) from \"%1\"").arg(QString::fromLatin1(c.target))).toInt(), 0) << c.name;
    }
}

TEST_F(ImportCoreTest, StoresEveryKindOfFieldAndCutsTextAtAWholeCharacter)
{
    // HOKEN: texts, the owner code, the insurer's 16-bit code and dates; BICYCLE: the 16-bit size.
    run(job(file("S-001,浜松市 あ 123,JA-9,12,3,H30/4/1,R5/3/31,2018.3.15\r\n"), QStringLiteral("Hoken")));
    // The line fills HOKEN's eight columns in table order. Its dates come in era form with slashes
    // and calendar form with dots, and all are stored in ISO form.
    EXPECT_EQ(value(QStringLiteral("select SHOUMEI_NO || '|' || SYARYOU_NO || '|' || SYATAI_NO || '|' || ID || '|' || HC_CODE || '|' || HOKEN_START "
                                   "|| '|' || HOKEN_END || '|' || CONT_DATE from HOKEN"))
                  .toString(),
              QStringLiteral("S-001|浜松市 あ 123|JA-9|12|3|2018-04-01|2023-03-31|2018-03-15"));
    // 16 bytes: eight full-width characters; a half-width one before them moves the cut.
    run(job(file("1,1,ａｂｃｄｅｆｇｈｉ\r\n1,2,xａｂｃｄｅｆｇｈ\r\n"), QStringLiteral("Kazoku")));
    // NAME holds 16 bytes. Nine full-width characters (18 bytes) are cut to eight. With the
    // half-width x first (1 byte), only seven fit, 15 bytes, since an eighth would need 17; the
    // cut never splits a character.
    EXPECT_EQ(value(QStringLiteral("select group_concat(NAME, ' ') from KAZOKU")).toString(),
              QStringLiteral("ａｂｃｄｅｆｇｈ xａｂｃｄｅｆｇ"));
}

TEST_F(ImportCoreTest, RearrangedColumnsFillTheFieldsInTheirNewOrder)
{
    // Name, code, reading in the file; code, name, reading in the table. Line 2 has no reading.
    ImportJob j = job(file("山田,3,ﾔﾏﾀﾞ\r\n鈴木,4\r\n"), QStringLiteral("Kokyaku"));
    j.columnOrder = {1, 0, 2};
    EXPECT_EQ(run(j), 2);
    EXPECT_EQ(value(QStringLiteral("select group_concat(ID || NAME || coalesce(KANA, '-'), ' ') from KOKYAKU")).toString(),
              QStringLiteral("3山田ﾔﾏﾀﾞ 4鈴木-"));
}

TEST_F(ImportCoreTest, AFileWrittenByPythonsCsvModuleImportsExactly)
{
    const QString path = homePath(QStringLiteral("python.csv"));
    const char *script = R"(
import csv, sys
rows = [
    [1, '山田 太郎', 'ﾔﾏﾀﾞ ﾀﾛｳ', '1965/01/02', '430-0946', '浜松市中区元城町1-2', '', '053-123-4567', '', '', '有限会社 "ZRX"', '', '', '', '2001/5/6', '一行目\r\n二行目, 三行目', 'a@example.jp', '会社員'],
    [2, '髙橋①', '', '', '', '', '', '', '', '', '', '', '', '', '', '', '', ''],
]
with open(sys.argv[1], 'w', encoding='cp932', newline='') as f:
    csv.writer(f).writerows(rows)
)";
    // Python's csv writer produces the file in cp932 with its default quoting of quotes, commas
    // and CRLF; a non-zero exit fails the test.
    ASSERT_EQ(QProcess::execute(QStringLiteral("python3"), {QStringLiteral("-c"), QString::fromUtf8(script), path}), 0);
    EXPECT_EQ(run(job(path, QStringLiteral("Kokyaku"))), 2);
    EXPECT_EQ(value(QStringLiteral("select NAME || '|' || KANA || '|' || BIRTHDAY || '|' || ADDRESS1 || '|' || COMPANY || '|' || "
                                   "RGIST_DATE || '|' || MEMO || '|' || SYOKUGYOU from KOKYAKU where ID = 1"))
                  .toString(),
              QStringLiteral("山田 太郎|ﾔﾏﾀﾞ ﾀﾛｳ|1965-01-02|浜松市中区元城町1-2|有限会社 \"ZRX\"|2001-05-06|一行目\r\n二行目, 三行目|会社員"));
    // The name round-trips through code page 932 unchanged.
    EXPECT_EQ(value(QStringLiteral("select NAME from KOKYAKU where ID = 2")).toString(), QStringLiteral("髙橋①"));

    // The same characters in the forms a UTF-8 file may give them.
    writeHomeFile(QStringLiteral("utf8.csv"), QStringLiteral("3,営業 10時〜18時 −5℃\n").toUtf8());
    // In the UTF-8 file, the wave dash and minus sign come back as the full-width tilde and minus
    // that code page 932 holds.
    EXPECT_EQ(run(job(homePath(QStringLiteral("utf8.csv")), QStringLiteral("Kokyaku"))), 1);
    EXPECT_EQ(value(QStringLiteral("select NAME from KOKYAKU where ID = 3")).toString(), QStringLiteral("営業 10時～18時 －5℃"));
    // Customer 2's empty reading column is stored as NULL, not as an empty string.
    EXPECT_TRUE(value(QStringLiteral("select KANA from KOKYAKU where ID = 2")).isNull());
}

TEST_F(ImportCoreTest, PreviewReadsOnlyTheRowsItShows)
{
    QByteArray big;
    // 300000 lines of 11 bytes each, about 3.3 MB; a 200-row preview stops early and reports
    // itself incomplete.
    for (int i = 0; i < 300000; ++i)
        big += "1,abc,def\r\n";
    const QString path = writeHomeFile(QStringLiteral("big.csv"), big);
    const tramel::Preview preview = tramel::readPreview(path, 200);
    EXPECT_EQ(preview.rows.size(), 200);
    EXPECT_FALSE(preview.complete);
    // A two-line file fits within 200 rows, so its preview is complete.
    EXPECT_TRUE(tramel::readPreview(file("1\r\n2\r\n"), 200).complete);
    // A missing file raises AppError rather than giving an empty preview.
    EXPECT_THROW(tramel::readPreview(homePath(QStringLiteral("missing.csv")), 10), AppError);
}

TEST_F(ImportCoreTest, EmptyReadingsAreFilledFromTheNameAndGivenOnesKept)
{
    {
        // The fake source stays installed only for this block.
        const FakeReadings readings;
        // The third customer's line ends before the reading's column; the fourth has no name.
        EXPECT_EQ(run(job(file("1,山田太郎,\r\n2,鈴木一郎,ｽｽﾞｷ\r\n3,佐藤\r\n"), QStringLiteral("Kokyaku"))), 3);
        EXPECT_EQ(run(job(file("1,1,花子\r\n"), QStringLiteral("Kazoku"))), 1);
    }
    // 山田太郎 has 4 characters, giving ﾖﾐ4 and twenty ｱ (23 single-byte characters), all of which
    // fit. 佐藤 gives ﾖﾐ2 in the same way, and the reading given in the file, ｽｽﾞｷ, is kept.
    EXPECT_EQ(value(QStringLiteral("select group_concat(ID || ':' || KANA, ' ') from KOKYAKU")).toString(),
              QStringLiteral("1:ﾖﾐ4ｱｱｱｱｱｱｱｱｱｱｱｱｱｱｱｱｱｱｱｱ 2:ｽｽﾞｷ 3:ﾖﾐ2ｱｱｱｱｱｱｱｱｱｱｱｱｱｱｱｱｱｱｱｱ"));
    // The family reading allows 16 bytes: ﾖﾐ2 takes 3, leaving room for 13 ｱ.
    EXPECT_EQ(value(QStringLiteral("select KANA from KAZOKU")).toString(), QStringLiteral("ﾖﾐ2ｱｱｱｱｱｱｱｱｱｱｱｱｱ")); // 16 bytes

    // Without a source the reading stays empty.
    EXPECT_EQ(run(job(file("4,田中\r\n"), QStringLiteral("Kokyaku"))), 1);
    EXPECT_TRUE(value(QStringLiteral("select KANA from KOKYAKU where ID = 4")).isNull());
}
