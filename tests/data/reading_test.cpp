#include "bikemodule.h"
#include "cp932.h"
#include "datatest.h"
#include "reading.h"
#include "readingfill.h"
#include "database.h"
#include "table.h"

#include <QTemporaryDir>

namespace {

const ReadingService &service()
{
    static const ReadingService readings;
    return readings;
}

#define REQUIRE_READINGS()                                                                                 \
    if (!service().available())                                                                            \
    GTEST_SKIP() << qPrintable(service().unavailableReason())

TEST(ReadingService, ReadsPersonalNamesInHalfWidthKatakana)
{
    REQUIRE_READINGS();
    struct Case {
        const char *name, *reading;
    } cases[] = {
        {"山田太郎", "ﾔﾏﾀﾞﾀﾛｳ"},
        {"山田　花子", "ﾔﾏﾀﾞ ﾊﾅｺ"},    // a full-width space stays a space
        {" 鈴木 一郎 ", "ｽｽﾞｷ ｲﾁﾛｳ"}, // outer spaces go
        {"石田翔子", "ｲｼﾀﾞｼｮｳｺ"},      // a common family reading before a rare one
        {"萩原健一", "ﾊｷﾞﾜﾗｹﾝｲﾁ"},      // the usual reading of a common family name, not MeCab's first
        {"大谷 翔平", "ｵｵﾀﾆ ｼｮｳﾍｲ"},
        {"さとう けいこ", "ｻﾄｳ ｹｲｺ"},  // kana only
        {"株式会社浜松モータース", "ｶﾌﾞｼｷｶﾞｲｼｬﾊﾏﾏﾂﾓｰﾀｰｽ"}, // not a person: words
        {"Tanaka", "Tanaka"},                                // Latin letters stay as they are
        {"ヤマハ発動機 浜松 営業所", "ﾔﾏﾊﾊﾂﾄﾞｳｷ ﾊﾏﾏﾂ ｴｲｷﾞｮｳｼｮ"}, // three words keep their spaces
        {"\t山田  \u3000太郎\u3000", "ﾔﾏﾀﾞ ﾀﾛｳ"}, // a run of mixed blanks is one space
        {"", ""},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(service().readingOf(QString::fromUtf8(c.name)), QString::fromUtf8(c.reading)) << c.name;
        // Names from the database are read in UTF-8 alike.
        std::string utf8 = "+";
        EXPECT_EQ(service().appendUtf8ReadingOf(c.name, utf8), *c.reading != '\0') << c.name;
        EXPECT_EQ(QString::fromStdString(utf8), QLatin1Char('+') + QString::fromUtf8(c.reading)) << c.name;
    }
}

TEST(ReadingService, TellsTheFamilyNameApartWhereMeCabSeesOne)
{
    REQUIRE_READINGS();
    struct Case {
        const char *name, *family;
    } cases[] = {
        {"長谷川端", "ﾊｾｶﾞﾜ"}, // MeCab's family name against the dictionary's 長谷|川端
        {"前田專學", "ﾏｴﾀﾞ"},   // a given name the name dictionary lacks
        {"横手慎二", "ﾖｺﾃ"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(service().familyReadingOf(QString::fromUtf8(c.name)), QString::fromUtf8(c.family)) << c.name;
}

TEST(ReadingService, CutsTheReadingAtTheFieldsByteSizeAtAWholeCharacter)
{
    REQUIRE_READINGS();
    const QString name = QStringLiteral("寿限無寿限無五劫の擦り切れ海砂利水魚の水行末雲来末風来末");
    const QString whole = service().readingOf(name);
    ASSERT_GT(cp932::byteLength(whole), 32);
    for (int size : {16, 32}) {
        const QString cut = service().readingOf(name, size);
        EXPECT_LE(cp932::byteLength(cut), size);
        EXPECT_GE(cp932::byteLength(cut), size - 1);
        EXPECT_TRUE(whole.startsWith(cut));
    }
    // A voiced mark is a character of its own: "ﾀﾞ" may be cut between ﾀ and ﾞ only at a byte limit.
    EXPECT_EQ(service().readingOf(QStringLiteral("山田 太郎"), 4), QStringLiteral("ﾔﾏﾀﾞ"));
    EXPECT_EQ(service().readingOf(QStringLiteral("山田 太郎"), 3), QStringLiteral("ﾔﾏﾀ"));
}

TEST(ReadingService, MissingDictionaries)
{
    QTemporaryDir empty;
    // Without MeCab's dictionary: unavailable, with what to install, and no readings.
    const ReadingService none({empty.path(), ReadingService::standardPaths().nameDictionary});
    EXPECT_FALSE(none.available());
    EXPECT_TRUE(none.unavailableReason().contains(QStringLiteral("mecab-ipadic-utf8")));
    EXPECT_EQ(none.readingOf(QStringLiteral("山田太郎")), QString());

    // Without the name dictionary: MeCab alone still reads.
    REQUIRE_READINGS();
    const ReadingService mecabOnly({ReadingService::standardPaths().mecabDictionary, empty.filePath("none")});
    EXPECT_TRUE(mecabOnly.available());
    EXPECT_EQ(mecabOnly.unavailableReason(), QString());
    EXPECT_EQ(mecabOnly.nameCount(), 0);
    EXPECT_EQ(mecabOnly.readingOf(QStringLiteral("山田 太郎")), QStringLiteral("ﾔﾏﾀﾞ ﾀﾛｳ"));
    EXPECT_GT(service().nameCount(), 10000);
}

class ReadingOnPostTest : public DataTest {};

TEST_F(ReadingOnPostTest, CustomersAndFamilyMembersPostedWithoutAReadingGetOne)
{
    REQUIRE_READINGS();
    BikeModule &m = module();
    db::Table *customers = m.KokyakuTable();
    struct Case {
        const char *name, *given, *stored;
    } cases[] = {
        {"山田太郎", "", "ﾔﾏﾀﾞﾀﾛｳ"},
        {"山田太郎", "ﾔﾏﾀﾞｿｳﾀﾛｳ", "ﾔﾏﾀﾞｿｳﾀﾛｳ"}, // the input method's reading is kept
        {"寿限無寿限無五劫の擦り切れ海砂利水魚", "", nullptr}, // cut to the field's 32 bytes
    };
    for (const Case &c : cases) {
        customers->append();
        customers->setFieldValue("NAME", QString::fromUtf8(c.name));
        customers->setFieldValue("ADDRESS1", QStringLiteral("静岡県浜松市中区元城町1"));
        if (*c.given)
            customers->setFieldValue("KANA", QString::fromUtf8(c.given));
        customers->post();
        const QString stored = customers->fieldByName("KANA")->asString();
        if (c.stored)
            EXPECT_EQ(stored, QString::fromUtf8(c.stored)) << c.name;
        else
            EXPECT_EQ(stored, service().readingOf(QString::fromUtf8(c.name), 32));
    }
    // Editing a customer with a reading keeps it, even when the name changes.
    customers->edit();
    customers->setFieldValue("NAME", QStringLiteral("鈴木一郎"));
    customers->post();
    EXPECT_EQ(customers->fieldByName("KANA")->asString(), service().readingOf(QString::fromUtf8(cases[2].name), 32));

    // A family member of the current customer: 16 bytes.
    db::Table *family = m.KazokuTable();
    family->append();
    family->setFieldValue("NAME", QStringLiteral("鈴木三四郎太郎"));
    family->post();
    EXPECT_EQ(family->fieldByName("KANA")->asString(), QStringLiteral("ｽｽﾞｷｻﾝｼﾛｳﾀﾛｳ"));
    family->append();
    family->setFieldValue("NAME", QStringLiteral("鈴木花子"));
    family->setFieldValue("KANA", QStringLiteral("ｽｽﾞｷ"));
    family->post();
    EXPECT_EQ(family->fieldByName("KANA")->asString(), QStringLiteral("ｽｽﾞｷ"));
}

class ReadingFillTest : public DataTest {
protected:
    QString kana(const QString &table, const QString &where)
    {
        return module().Database1()->selectValue(QStringLiteral("SELECT KANA FROM %1 WHERE %2").arg(table, where)).toString();
    }
    void addRows()
    {
        sql(QStringLiteral("INSERT INTO KOKYAKU (ID, NAME, KANA) VALUES (1, '山田太郎', NULL), (2, '鈴木一郎', ''),"
                           " (3, '佐藤花子', 'ｻﾄｳﾊﾅｺﾁｬﾝ'), (4, '', NULL)"));
        sql(QStringLiteral("INSERT INTO KAZOKU (ID, KAZOKU_NO, NAME, KANA) VALUES (1, 1, '山田花子', NULL),"
                           " (1, 2, '山田次郎', 'ﾀﾛｳ'), (2, 1, '拒否', '')"));
    }
};

TEST_F(ReadingFillTest, TheToolsCommandFillsOnlyEmptyReadings)
{
    REQUIRE_READINGS();
    addRows();
    sql(QStringLiteral("UPDATE KAZOKU SET NAME = '鈴木三郎' WHERE NAME = '拒否'"));
    module().fillEmptyReadings();
    struct Case {
        const char *table, *where, *kana;
    } cases[] = {
        {"KOKYAKU", "ID = 1", "ﾔﾏﾀﾞﾀﾛｳ"},  {"KOKYAKU", "ID = 2", "ｽｽﾞｷｲﾁﾛｳ"},
        {"KOKYAKU", "ID = 3", "ｻﾄｳﾊﾅｺﾁｬﾝ"}, {"KOKYAKU", "ID = 4", ""}, // no name, no reading
        {"KAZOKU", "ID = 1 AND KAZOKU_NO = 1", "ﾔﾏﾀﾞﾊﾅｺ"},
        {"KAZOKU", "ID = 1 AND KAZOKU_NO = 2", "ﾀﾛｳ"},
        {"KAZOKU", "ID = 2 AND KAZOKU_NO = 1", "ｽｽﾞｷｻﾌﾞﾛｳ"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(kana(QString::fromLatin1(c.table), QString::fromLatin1(c.where)), QString::fromUtf8(c.kana)) << c.where;
    EXPECT_EQ(messages.lastText(), QStringLiteral("空のフリガナを 4 件設定しました。\n顧客 2 件、家族 2 件"));
    EXPECT_EQ(panel("MainForm", 0), QString());
    // The open table shows the new readings.
    module().KokyakuTable()->first();
    EXPECT_EQ(module().KokyakuTable()->fieldByName("KANA")->asString(), QStringLiteral("ﾔﾏﾀﾞﾀﾛｳ"));
}

TEST_F(ReadingFillTest, AFailureLeavesEveryReadingAsItWas)
{
    REQUIRE_READINGS();
    addRows();
    // The last record refuses the update: the customers' readings written before it go back too.
    sql(QStringLiteral("CREATE TRIGGER refuse BEFORE UPDATE OF KANA ON KAZOKU WHEN NEW.NAME = '拒否' "
                       "BEGIN SELECT RAISE(ABORT, 'refused'); END"));
    EXPECT_ANY_THROW(fillEmptyReadings(*module().Database1(), service()));
    EXPECT_EQ(kana("KOKYAKU", "ID = 1"), QString());
    EXPECT_EQ(kana("KOKYAKU", "ID = 2"), QString());
    EXPECT_EQ(kana("KAZOKU", "ID = 1 AND KAZOKU_NO = 1"), QString());
}

TEST_F(ReadingFillTest, WithoutTheDictionaryNothingChanges)
{
    addRows();
    QTemporaryDir empty;
    const ReadingService none({empty.path(), QString()});
    const ReadingFillResult result = fillEmptyReadings(*module().Database1(), none);
    EXPECT_EQ(result.total(), 0);
    EXPECT_EQ(kana("KOKYAKU", "ID = 1"), QString());
}

} // namespace
