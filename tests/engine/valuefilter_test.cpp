/*
 * Tests searching and filtering the customer table by a typed value. The fixture stores names that
 * hold quotes, LIKE wildcards, stars and double quotes. Each case sets a filter built by
 * valueFilter and walks findFirst and findNext to collect the names that match. The cases show how
 * each ValueMatch mode treats those characters, and that such a search filter leaves recordCount
 * at the full table. A second test sets searchFirst, which leaves filtering off, against
 * filterByValue, which turns it on, and checks that a value that is no integer or an unknown field
 * throws DatabaseError.
 */
#include "enginetest.h"

#include "engineerrors.h"
#include "valuefilter.h"

using namespace db;

namespace {

QString s(const char *text) { return QString::fromUtf8(text); }

// Names that hold the characters a filter or a LIKE pattern could read as syntax.
const char *const kNames[] = {"O'Brien", "山'田", "山田", "山田太郎", "100%", "10_0", "a\"b", "a*b", "'x", "o'brien", "山田*"};

class ValueFilterTest : public EngineTest {
protected:
    // Gives the names IDs 1 to 11 in kNames order, so each list of expected matches below follows
    // that order.
    ValueFilterTest()
    {
        QList<std::tuple<int, QString, QString>> rows;
        int id = 0;
        for (const char *name : kNames)
            rows.append({++id, s(name), QString()});
        addCustomers(rows);
        table = openTable(QStringLiteral("KOKYAKU.DB"));
    }

    // Collects NAME from each record that findFirst and then findNext land on under the current
    // filter, stopping at the first false; when nothing matches the list is empty.
    QStringList matches()
    {
        QStringList names;
        for (bool ok = table->findFirst(); ok; ok = table->findNext())
            names.append(table->fieldByName(QStringLiteral("NAME"))->asString());
        return names;
    }

    std::unique_ptr<Table> table;
};

TEST_F(ValueFilterTest, ValuesAreMatchedAsTyped)
{
    // Each case pairs a typed value and a match mode with the names expected, in ID order; the
    // last is a text shaped like SQL that must match nothing.
    const struct {
        const char *value;
        ValueMatch match;
        QStringList names;
    } cases[] = {
        {"O'Brien", ValueMatch::Exact, {"O'Brien"}}, // case-sensitive: not o'brien
        {"山'田", ValueMatch::Exact, {"山'田"}},
        {"山田", ValueMatch::Exact, {"山田"}},
        {"山田*", ValueMatch::Exact, {"山田", "山田太郎", "山田*"}}, // a trailing * keeps its prefix meaning
        {"山田*", ValueMatch::Whole, {"山田*"}}, // a stored value is taken whole
        {"O'Brien", ValueMatch::Whole, {"O'Brien"}},
        {"山", ValueMatch::Prefix, {"山'田", "山田", "山田太郎", "山田*"}},
        {"'", ValueMatch::Prefix, {"'x"}},
        {"10_", ValueMatch::Prefix, {"10_0"}}, // _ is no wildcard
        {"100%", ValueMatch::Exact, {"100%"}},
        {"a\"b", ValueMatch::Exact, {"a\"b"}},
        {"a*b", ValueMatch::Exact, {"a*b"}}, // a * inside is a plain character
        {"a*", ValueMatch::Exact, {"a\"b", "a*b"}},
        {"%", ValueMatch::Contains, {"100%"}},
        {"_", ValueMatch::Contains, {"10_0"}},
        {"'", ValueMatch::Contains, {"O'Brien", "山'田", "'x", "o'brien"}},
        {"田太", ValueMatch::Contains, {"山田太郎"}},
        {"*b", ValueMatch::Contains, {"a*b"}},
        {"Brien", ValueMatch::Contains, {"O'Brien"}},
        {"x' or '1'='1", ValueMatch::Exact, {}},
    };
    for (const auto &c : cases) {
        table->setFilter(valueFilter(QStringLiteral("NAME"), s(c.value), c.match));
        EXPECT_EQ(matches(), c.names) << c.value;
        EXPECT_EQ(table->recordCount(), int(std::size(kNames))) << "a search leaves the view whole";
    }
}

TEST_F(ValueFilterTest, SearchWalksTheMatchesAndFilterNarrowsTheView)
{
    // A filter matching no name is switched on first, so the search below shows that it finds
    // records anyway and leaves filtering off.
    table->setFilter(QStringLiteral("NAME='nothing'"));
    table->setFiltered(true);
    ASSERT_TRUE(searchFirst(*table, QStringLiteral("NAME"), s("山"), ValueMatch::Prefix));
    EXPECT_FALSE(table->isFiltered());
    EXPECT_EQ(table->fieldByName(QStringLiteral("NAME"))->asString(), s("山'田"));
    // Four names start with 山, so three findNext calls succeed after the first hit and the fourth
    // fails, leaving the cursor on the last match.
    EXPECT_TRUE(table->findNext());
    EXPECT_TRUE(table->findNext());
    EXPECT_TRUE(table->findNext());
    EXPECT_FALSE(table->findNext());
    EXPECT_EQ(table->fieldByName(QStringLiteral("NAME"))->asString(), s("山田*"));
    // Exact without a trailing * takes the value whole, and 山田太 is only the start of 山田太郎, so
    // nothing is found.
    EXPECT_FALSE(searchFirst(*table, QStringLiteral("NAME"), s("山田太"), ValueMatch::Exact));

    filterByValue(*table, QStringLiteral("NAME"), s("山'田"), ValueMatch::Exact);
    EXPECT_TRUE(table->isFiltered());
    EXPECT_EQ(table->recordCount(), 1);
    EXPECT_EQ(table->fieldByName(QStringLiteral("NAME"))->asString(), s("山'田"));

    // A value that cannot be an integer: the engine's message, and the view whole again.
    EXPECT_THROW(filterByValue(*table, QStringLiteral("ID"), s("abc"), ValueMatch::Exact), DatabaseError);
    // After the failed filter the view is unfiltered and shows all eleven records again.
    EXPECT_FALSE(table->isFiltered());
    EXPECT_EQ(table->recordCount(), int(std::size(kNames)));
    // An unknown field name throws as well rather than finding nothing.
    EXPECT_THROW(searchFirst(*table, QStringLiteral("NOSUCH"), s("1"), ValueMatch::Exact), DatabaseError);
}

} // namespace
