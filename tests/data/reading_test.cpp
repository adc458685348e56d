#include "bikemodule.h"
#include "cp932.h"
#include "datatest.h"
#include "reading.h"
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
        {"さとう けいこ", "ｻﾄｳ ｹｲｺ"},  // kana only
        {"株式会社浜松モータース", "ｶﾌﾞｼｷｶﾞｲｼｬﾊﾏﾏﾂﾓｰﾀｰｽ"}, // not a person: words
        {"", ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(service().readingOf(QString::fromUtf8(c.name)), QString::fromUtf8(c.reading)) << c.name;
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

} // namespace
