/*
 * Checks the explorer's record-search helpers. rangeStatement builds a parameterised query for
 * string, integer and date fields, and gives no statement for small-integer, memo and graphic
 * fields. searchKey turns a trailing star into a begins-with search.
 */
#include "biketest.h"
#include "qtprinters.h"

#include "recordsearch.h"

using namespace explorer;

// The statements never carry what the user typed: the values go in as parameters.
TEST(RecordSearch, RangeValuesAreParametersNeverStatementText)
{
    // The text closes a quoted identifier and adds an always-true condition, so it would change
    // the query if it reached the statement text.
    const QString hostile = QStringLiteral("x\" or \"1\"=\"1");
    for (db::FieldType type : {db::FieldType::String, db::FieldType::Integer, db::FieldType::Date}) {
        const auto statement = rangeStatement(QStringLiteral("KOKYAKU.DB"), QStringLiteral("NAME"), type, hostile, hostile);
        ASSERT_TRUE(statement.has_value());
        EXPECT_FALSE(statement->sql.contains(hostile));
        EXPECT_TRUE(statement->sql.startsWith(QStringLiteral("Select * From \"KOKYAKU.DB\"")));
    }
    // For these types the optional comes back empty.
    for (db::FieldType type : {db::FieldType::SmallInt, db::FieldType::Memo, db::FieldType::Graphic})
        EXPECT_FALSE(rangeStatement(QStringLiteral("KOKYAKU.DB"), QStringLiteral("MEMO"), type, QStringLiteral("a"),
                                    QStringLiteral("b")));
}

TEST(RecordSearch, TrailingStarMeansBeginsWith)
{
    struct Case {
        const char *text;
        const char *value;
        bool partial;
    };
    // A star counts only at the end and after some text; a lone "*" and an inner star are searched
    // for literally.
    for (const Case &c : {Case{"山田*", "山田", true}, Case{"山田", "山田", false}, Case{"*", "*", false},
                          Case{"a*b", "a*b", false}}) {
        const SearchKey key = searchKey(QString::fromUtf8(c.text));
        EXPECT_EQ(key.value, QString::fromUtf8(c.value));
        EXPECT_EQ(key.options.testFlag(db::LocateOption::PartialKey), c.partial) << c.text;
    }
}
