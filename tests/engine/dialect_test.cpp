/*
 * Checks the SQL dialect layer in two steps for each case in a table. First the database
 * translates the statement and the result is compared with the SQLite text expected. Then the
 * original statement is run: through a Query when the translation is a select, through execute
 * otherwise. Further tests cover casts of text that does not convert, malformed statements, the
 * filter syntax turned into a condition with bound values, and how translated statements and
 * filters behave on real rows. A last test checks that a batch copy whose source table vanished
 * leaves its destination open and editable.
 */
#include "enginetest.h"

#include "batchmove.h"
#include "engineerrors.h"
#include "filterexpression.h"
#include "query.h"
#include "sqldialect.h"
#include "sqlite_p.h"

using namespace db;

namespace {

// One dialect case. The name also becomes the test's name, the statement is the text as the
// program sends it, and the expected text is what translate must return.
struct DialectCase {
    const char *name;
    const char *statement;
    const char *expected;
};

// Every kind of statement the program and its INI files send, and what SQLite receives.
const DialectCase kDialectCases[] = {
    {"maximum", "select max(ID) from Kokyaku", "select max(ID) from \"KOKYAKU\""},
    {"join distinct order",
     "SELECT DISTINCT D.KAZOKU_NO FROM \"KAZOKU.DB\" D, \"KOKYAKU.DB\" D1\nWHERE (D1.ID = D.ID) AND (D1.ID = 3 )ORDER BY  D.KAZOKU_NO",
     "SELECT DISTINCT D.KAZOKU_NO FROM \"KAZOKU\" D, \"KOKYAKU\" D1\nWHERE (D1.ID = D.ID) AND (D1.ID = 3 )ORDER BY  D.KAZOKU_NO"},
    {"date parameter",
     "SELECT DISTINCT SHOUMEI_NO, SYARYOU_NO FROM \"Hoken.db\" WHERE(HOKEN_END < :LastDate)",
     "SELECT DISTINCT SHOUMEI_NO, SYARYOU_NO FROM \"HOKEN\" WHERE(HOKEN_END < :LastDate)"},
    {"master parameter", "select * From KAZOKU WHERE ID= :ID;", "select * From \"KAZOKU\" WHERE ID= :ID;"},
    {"subquery",
     "SELECT K.ID FROM KOKYAKU K WHERE K.ID IN (SELECT I.ID FROM INFO I WHERE (I.Nenga='Y') GROUP BY I.ID)",
     "SELECT K.ID FROM \"KOKYAKU\" K WHERE K.ID IN (SELECT I.ID FROM \"INFO\" I WHERE (I.Nenga='Y') GROUP BY I.ID)"},
    {"pattern", "Select * From \"KOKYAKU.DB\" Where NAME Like \"%山%\" or NAME Like \"%川%\"",
     "Select * From \"KOKYAKU\" Where NAME Like '%山%' or NAME Like '%川%'"},
    {"integer cast", "Select * From \"KOKYAKU.DB\" Where (ID>=cast(\"1\" as Integer)) and (ID<=cast(\"10\" as Integer))",
     "Select * From \"KOKYAKU\" Where (ID>=bike_integer('1')) and (ID<=bike_integer('10'))"},
    {"date cast",
     "Select * From \"KOKYAKU.DB\" Where (BIRTHDAY>=cast(\"1970/01/01\" as Date)) and (BIRTHDAY<=cast(\"1980/12/31\" as Date))",
     "Select * From \"KOKYAKU\" Where (BIRTHDAY>=bike_date('1970/01/01')) and (BIRTHDAY<=bike_date('1980/12/31'))"},
    {"null test", "SELECT * FROM KOKYAKU WHERE (ADDRESS1 = '浜松') OR (COMPANY IS NULL)",
     "SELECT * FROM \"KOKYAKU\" WHERE (ADDRESS1 = '浜松') OR (COMPANY IS NULL)"},
    {"update", "UPDATE \"Info.DB\" SET Nenga='N'", "UPDATE \"INFO\" SET Nenga='N'"},
    {"add column", "ALTER TABLE \"Info.DB\" ADD 趣味 CHAR(1)", "ALTER TABLE \"INFO\" ADD COLUMN \"趣味\" CHAR(1)"},
    {"drop column", "ALTER TABLE \"Info.DB\" DROP 趣味", "ALTER TABLE \"INFO\" DROP COLUMN \"趣味\""},
    {"create index", "CREATE INDEX 趣味 ON \"Info.DB\" (趣味)", "CREATE INDEX \"INFO.趣味\" ON \"INFO\" (趣味)"},
    {"quoted column", "SELECT d.\"SIZE\", d1.NAME FROM \"Bicycle.db\" d, \"Kokyaku.db\" d1 WHERE (d1.ID = d.ID)",
     "SELECT d.\"SIZE\", d1.NAME FROM \"BICYCLE\" d, \"KOKYAKU\" d1 WHERE (d1.ID = d.ID)"},
    {"table without extension", "SELECT * FROM Vova ;", "SELECT * FROM \"VOVA\" ;"},
    {"single quotes stay", "SELECT * FROM KOKYAKU WHERE NAME = 'O''Neil'", "SELECT * FROM \"KOKYAKU\" WHERE NAME = 'O''Neil'"},
    {"text equal to a table name", "SELECT * FROM KOKYAKU WHERE NAME = \"Print\" OR KANA = \"KOKYAKU.DB\"",
     "SELECT * FROM \"KOKYAKU\" WHERE NAME = 'Print' OR KANA = 'KOKYAKU.DB'"},
    {"quoted table as qualifier", "SELECT \"Kokyaku.db\".NAME FROM \"Kokyaku.db\"", "SELECT \"KOKYAKU\".NAME FROM \"KOKYAKU\""},
};

// Gives each parameterised case EngineTest's open database. Google Test builds a new fixture for
// every case, so one case's structure changes do not reach another.
class DialectTest : public EngineTest, public ::testing::WithParamInterface<DialectCase> {};

} // namespace

TEST_P(DialectTest, TranslatesAndRuns)
{
    const DialectCase &c = GetParam();
    // Only translates. Nothing reaches SQLite until the run below.
    const sql::Translation translation = database.translate(QString::fromUtf8(c.statement));
    EXPECT_EQ(translation.sql, QString::fromUtf8(c.expected));

    // The translation is accepted by SQLite: structure statements run in their natural order.
    const QString name = QString::fromLatin1(c.name);
    // These two cases need the column 趣味, which only the add column case creates. Each case has
    // its own fixture, so the column is added first in this one.
    if (name == QLatin1String("drop column") || name == QLatin1String("create index"))
        database.execute(QStringLiteral("ALTER TABLE \"Info.DB\" ADD 趣味 CHAR(1)"));
    // Both parameters are set for every select, which covers the date parameter and master
    // parameter cases.
    if (translation.kind == sql::StatementKind::Select) {
        Query query(&database);
        // The original statement is given, not translation.sql, so the Query's own path is what
        // must accept it.
        query.setSql(QString::fromUtf8(c.statement));
        query.setParamAsDate(QStringLiteral("LastDate"), QDate(2020, 1, 1));
        query.setParamAsInteger(QStringLiteral("ID"), 1);
        EXPECT_NO_THROW(query.open()) << c.name;
    } else {
        // Update, alter table and create index go through execute, again with the untranslated
        // text.
        EXPECT_NO_THROW(database.execute(QString::fromUtf8(c.statement))) << c.name;
    }
}

// Test names may hold only letters, digits and underscores, so blanks become underscores, e.g.
// "join distinct order" becomes "join_distinct_order".
INSTANTIATE_TEST_SUITE_P(Statements, DialectTest, ::testing::ValuesIn(kDialectCases),
                         [](const auto &info) {
                             QString name = QString::fromLatin1(info.param.name);
                             name.replace(QLatin1Char(' '), QLatin1Char('_'));
                             return name.toStdString();
                         });

// The conversion is only checked when open runs the statement, so both failures are expected from
// open and not from setSql.
TEST_F(EngineTest, CastsRefuseTextsThatDoNotConvert)
{
    Query query(&database);
    query.setSql(QStringLiteral("Select * From \"KOKYAKU.DB\" Where (ID>=cast(\"abc\" as Integer))"));
    // One row makes SQLite evaluate the condition, and with it the cast, at least once.
    addCustomers({{1, QStringLiteral("a"), QString()}});
    try {
        query.open();
        // This line is reached only if open did not throw.
        FAIL() << "a text that is no integer must fail";
    } catch (const SqlError &error) {
        // The message must name the failing value, here 'abc'.
        EXPECT_TRUE(error.message().contains(QStringLiteral("'abc' は整数ではありません")));
    }
    query.setSql(QStringLiteral("Select * From \"KOKYAKU.DB\" Where (BIRTHDAY>=cast(\"2001/13/40\" as Date))"));
    // "2001/13/40" has month 13, so the date cast refuses it as well.
    EXPECT_THROW(query.open(), SqlError);
}

// Three failure kinds: a misspelled keyword, an unknown table, which must raise the narrower
// TableNotFoundError, and a double-quoted text left open.
TEST_F(EngineTest, SqlErrorsAreReadable)
{
    Query query(&database);
    query.setSql(QStringLiteral("SELEC * FROM KOKYAKU"));
    EXPECT_THROW(query.open(), SqlError);
    query.setSql(QStringLiteral("SELECT * FROM \"NOSUCH.DB\""));
    EXPECT_THROW(query.open(), TableNotFoundError);
    query.setSql(QStringLiteral("SELECT * FROM KOKYAKU WHERE NAME = \"open"));
    EXPECT_THROW(query.open(), SqlError);
}

TEST(FilterExpression, TurnsTheFilterSyntaxIntoConditions)
{
    // Field types decide the type of each bound value: ID is an integer, BIRTHDAY a date, and
    // every other name a string.
    const FieldTypeOf types = [](const QString &name) {
        if (name == QLatin1String("ID"))
            return FieldType::Integer;
        if (name == QLatin1String("BIRTHDAY"))
            return FieldType::Date;
        return FieldType::String;
    };
    struct Case {
        const char *filter;
        const char *condition;
        QVariantList values;
    };
    // Worked cases. 'POST_CODE='430*'' becomes a range from "430" up to "430" followed by
    // U+10FFFF, the highest code point, so every text that starts with 430 falls inside it.
    // '1970/1/2' becomes "1970-01-02". '12' for ID binds the integer 12. An empty text becomes IS
    // NULL with no value. [SIZE] names a field in brackets. and, or and parentheses keep their
    // grouping.
    const Case cases[] = {
        {"NAME='山田'", "\"NAME\" = ?", {QStringLiteral("山田")}},
        {"POST_CODE='430*'", "(\"POST_CODE\" >= ? AND \"POST_CODE\" < ?)",
         {QStringLiteral("430"), QStringLiteral("430") + QString::fromUcs4(U"\U0010FFFF", 1)}},
        {"BIRTHDAY='1970/1/2'", "\"BIRTHDAY\" = ?", {QStringLiteral("1970-01-02")}},
        {"ID='12'", "\"ID\" = ?", {qlonglong(12)}},
        {"MEMO=''", "\"MEMO\" IS NULL", {}},
        {"ID>='2' and (NAME<>'x' or [SIZE]='M')", "\"ID\" >= ? AND (\"NAME\" <> ? OR \"SIZE\" = ?)",
         {qlonglong(2), QStringLiteral("x"), QStringLiteral("M")}},
    };
    for (const Case &c : cases) {
        const FilterSql sql = filterToSql(QString::fromUtf8(c.filter), types);
        EXPECT_EQ(sql.condition, QString::fromUtf8(c.condition)) << c.filter;
        EXPECT_EQ(sql.values, c.values) << c.filter;
    }
    // An open quote, a non-integer for an integer field and an impossible date all throw
    // DatabaseError.
    EXPECT_THROW(filterToSql(QStringLiteral("NAME='open"), types), DatabaseError);
    EXPECT_THROW(filterToSql(QStringLiteral("ID='abc'"), types), DatabaseError);
    EXPECT_THROW(filterToSql(QStringLiteral("BIRTHDAY='1970/13/45'"), types), DatabaseError);
}

// What the dialect does when it runs, over a small customer table and a table whose name has a blank.
TEST_F(EngineTest, DialectCasesRunAsTheProgramExpects)
{
    // NAME "abc" and "ABC" check the letter case of LIKE. "Print" is the same as a table name.
    // KANA "1" on ID 1 is used by the first filter case below.
    addCustomers({{1, QStringLiteral("abc"), QStringLiteral("1")}, {2, QStringLiteral("ABC"), QString()},
                  {3, QStringLiteral("Print"), QString()}});
    // The raw exec skips translation, so the table name with a blank and the column "TEL?" are
    // created exactly as written. TEL? is '1' only on ID 3.
    detail::exec(database.handle(), QStringLiteral("CREATE TABLE \"MY TABLE\" (ID INTEGER PRIMARY KEY, NAME TEXT); "
                                                   "INSERT INTO \"MY TABLE\" VALUES (1, 'x'), (2, 'y'); "
                                                   "ALTER TABLE KOKYAKU ADD COLUMN \"TEL?\" TEXT; "
                                                   "UPDATE KOKYAKU SET \"TEL?\" = '1' WHERE ID = 3"));
    struct Case {
        const char *what;
        const char *statement;
        int count;
    };
    // LIKE tells letter case apart here: "ab%" counts only abc and 'AB%' only ABC. "My Table.DB"
    // reaches MY TABLE with its 2 rows. The "?" inside "TEL?" must not be taken for a parameter,
    // while :T is bound to '1' and matches ID 3.
    const Case cases[] = {
        {"LIKE tells small letters", "SELECT count(*) FROM KOKYAKU WHERE NAME LIKE \"ab%\"", 1},
        {"LIKE tells capitals", "SELECT count(*) FROM KOKYAKU WHERE NAME LIKE 'AB%'", 1},
        {"a text equal to a table name", "SELECT count(*) FROM KOKYAKU WHERE NAME = \"Print\"", 1},
        {"a table name with a blank", "SELECT count(*) FROM \"My Table.DB\"", 2},
        {"a question mark inside a quoted name", "SELECT count(*) FROM KOKYAKU K WHERE K.\"TEL?\" = :T", 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        QVariant count;
        EXPECT_NO_THROW(count = database.selectValue(QString::fromUtf8(c.statement), {{QStringLiteral("T"), QStringLiteral("1")}}));
        EXPECT_EQ(count.toInt(), c.count);
    }

    // A table whose name has a blank is edited like any other.
    auto spaced = openTable(QStringLiteral("My Table.DB"));
    // Edits the last row, y to z, then appends ID 3 without a NAME, then deletes the first row, ID
    // 1.
    spaced->last();
    spaced->edit();
    spaced->setFieldText(QStringLiteral("NAME"), QStringLiteral("z"));
    spaced->post();
    spaced->append();
    spaced->setFieldValue(QStringLiteral("ID"), 3);
    spaced->post();
    spaced->first();
    spaced->deleteRecord();
    // Worked result: rows 2z and 3 remain. 3 || NULL is NULL and group_concat skips NULLs, so the
    // text is "2z".
    EXPECT_EQ(database.selectValue(QStringLiteral("SELECT group_concat(ID || NAME) FROM \"My Table.DB\"")).toString(),
              QStringLiteral("2z"));

    // Filters: a "?" inside a field's name, and nesting beyond any real use refused with a message.
    auto customers = openTable(QStringLiteral("KOKYAKU.DB"));
    struct FilterCase {
        const char *what;
        QString filter;
        int count; // -1: refused
    };
    // [TEL?]='1' matches ID 3 through TEL? and ID 1 through KANA, giving 2. Twenty thousand nested
    // brackets or nots must be refused. ((not (ID='1'))) keeps IDs 2 and 3, giving 2.
    const FilterCase filters[] = {
        {"question mark in a field name", QStringLiteral("[TEL?]='1' or KANA='1'"), 2},
        {"nested brackets", QString(20000, QLatin1Char('(')) + QStringLiteral("ID='1'") + QString(20000, QLatin1Char(')')), -1},
        {"nested negations", QStringLiteral("not ").repeated(20000) + QStringLiteral("ID='1'"), -1},
        {"nesting in reason", QStringLiteral("((not (ID='1')))"), 2},
    };
    for (const FilterCase &c : filters) {
        SCOPED_TRACE(c.what);
        // Each case starts unfiltered, so its filter is first applied at setFiltered(true), which
        // is where a refusal is expected to throw.
        customers->setFiltered(false);
        customers->setFilter(c.filter);
        if (c.count < 0) {
            EXPECT_THROW(customers->setFiltered(true), DatabaseError);
            continue;
        }
        customers->setFiltered(true);
        EXPECT_EQ(customers->recordCount(), c.count);
    }
}

// A copy that fails leaves its destination open and usable, with its records as they were.
TEST_F(EngineTest, AFailedCopyLeavesItsDestinationUsable)
{
    // One customer gives the destination a record to compare after the failure.
    addCustomers({{1, QStringLiteral("a"), QString()}});
    detail::exec(database.handle(), QStringLiteral("CREATE TABLE GONE (ID INTEGER PRIMARY KEY, NAME TEXT)"));
    auto source = openTable(QStringLiteral("GONE.DB"));
    auto destination = openTable(QStringLiteral("KOKYAKU.DB"));
    {
        // A second connection on the same alias drops GONE while the source table is still open.
        // The inner scope closes it before the move runs.
        Database other; // another user drops the source's table under it
        other.setAliasName(QStringLiteral("Vova"));
        other.open();
        other.execute(QStringLiteral("DROP TABLE GONE"));
    }
    BatchMove move;
    move.setSource(source.get());
    move.setDestination(destination.get());
    move.setMode(BatchMode::Copy);
    // The copy must fail, because its source table no longer exists.
    EXPECT_THROW(move.execute(), DatabaseError);
    ASSERT_TRUE(destination->isOpen());
    EXPECT_EQ(destination->recordCount(), 1);
    // The destination still holds its record and accepts an edit afterwards.
    EXPECT_EQ(destination->fieldText(QStringLiteral("NAME")), QStringLiteral("a"));
    destination->edit();
    destination->setFieldText(QStringLiteral("NAME"), QStringLiteral("b"));
    EXPECT_NO_THROW(destination->post());
}
