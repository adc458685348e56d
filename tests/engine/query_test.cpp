#include "enginetest.h"

#include "datasource.h"
#include "engineerrors.h"
#include "query.h"
#include "sqlite_p.h"

#include <QFileInfo>

using namespace db;

namespace {
QString s(const char *text) { return QString::fromUtf8(text); }
}

class QueryTest : public EngineTest {
protected:
    QueryTest()
    {
        addCustomers({{1, s("山田"), QString()}, {2, s("川田"), QString()}});
        database.execute(s("INSERT INTO \"Kazoku.db\" (ID, KAZOKU_NO, NAME) VALUES (1, 1, '花子'), (1, 2, '太郎'), (2, 1, '次郎')"));
    }
};

TEST_F(QueryTest, LiveQueryFollowsItsMasterAndWritesToTheTable)
{
    Query customers(&database);
    customers.setSql({s("SELECT ID, NAME, KANA, BIRTHDAY, POST_CODE, ADDRESS1,"), s(" ADDRESS2, TEL, FAX"), s(" FROM KOKYAKU")});
    customers.setRequestLive(true);
    customers.open();
    EXPECT_TRUE(customers.isLive());
    DataSource master(&customers);

    Query family(&database);
    family.setSql(s("select * From KAZOKU WHERE ID= :ID;"));
    family.setRequestLive(true);
    family.setDataSource(&master);
    family.open();
    EXPECT_TRUE(family.isLive());
    EXPECT_EQ(family.recordCount(), 2);

    family.last();
    family.edit();
    family.fieldByName(QStringLiteral("NAME"))->setAsString(s("三郎"));
    family.post();
    family.append();
    family.fieldByName(QStringLiteral("ID"))->setAsInteger(1);
    family.fieldByName(QStringLiteral("KAZOKU_NO"))->setAsInteger(3);
    family.fieldByName(QStringLiteral("NAME"))->setAsString(s("四郎"));
    family.post();
    EXPECT_EQ(family.recordCount(), 3);

    customers.next();
    EXPECT_EQ(family.recordCount(), 1);
    EXPECT_EQ(family.fieldByName(QStringLiteral("NAME"))->asString(), s("次郎"));

    EXPECT_EQ(database.selectValue(s("select NAME from KAZOKU where ID = 1 and KAZOKU_NO = 2")).toString(), s("三郎"));
    EXPECT_EQ(database.selectValue(s("select count(*) from \"Kazoku.db\"")).toInt(), 4);
}

TEST_F(QueryTest, JoinsAndAggregatesAreReadOnlySnapshots)
{
    Query query(&database);
    query.setSql({s("SELECT DISTINCT D.KAZOKU_NO FROM \"KAZOKU.DB\" D, \"KOKYAKU.DB\" D1"),
                  s("WHERE (D1.ID = D.ID) AND (D1.ID = 1 )ORDER BY  D.KAZOKU_NO")});
    query.setRequestLive(true);
    query.open();
    EXPECT_FALSE(query.isLive());
    EXPECT_FALSE(query.canModify());
    EXPECT_EQ(query.recordCount(), 2);
    query.last();
    EXPECT_EQ(query.fieldByName(QStringLiteral("KAZOKU_NO"))->asInteger(), 2);
    EXPECT_EQ(query.fieldByName(QStringLiteral("KAZOKU_NO"))->dataType(), FieldType::Integer);
    EXPECT_THROW(query.edit(), DatasetStateError);

    Query maximum(&database);
    maximum.setSql(s("select max(ID) from Kokyaku"));
    maximum.open();
    EXPECT_EQ(maximum.field(0)->asInteger(), 2);
    maximum.close();
    database.emptyTable(QStringLiteral("KOKYAKU.DB"));
    maximum.open();
    EXPECT_EQ(maximum.recordCount(), 1);
    EXPECT_TRUE(maximum.field(0)->isNull()); // the caller falls back to 1
}

TEST_F(QueryTest, DateParametersCompareWithDateColumns)
{
    database.execute(s("INSERT INTO \"HOKEN.DB\" (SHOUMEI_NO, SYARYOU_NO, HOKEN_START, HOKEN_END, CONT_DATE) VALUES "
                       "('A1', 'V1', '2020-01-01', '2021-01-01', '2020-01-01'),"
                       "('A2', 'V2', '2020-06-01', '2021-06-01', '2020-06-01')"));
    Query query(&database);
    query.setSql({s("SELECT DISTINCT SHOUMEI_NO, SYARYOU_NO, SYATAI_NO, ID,"), s(" HC_CODE, HOKEN_START, HOKEN_END, CONT_DATE "),
                  s("FROM \"Hoken.db\" WHERE(HOKEN_END < :LastDate)")});
    EXPECT_EQ(query.paramNames(), QStringList{QStringLiteral("LastDate")});
    query.setParamAsDate(QStringLiteral("LastDate"), QDate(2021, 3, 1));
    query.open();
    ASSERT_EQ(query.recordCount(), 1);
    EXPECT_EQ(query.fieldByName(QStringLiteral("SHOUMEI_NO"))->asString(), QStringLiteral("A1"));
    EXPECT_EQ(query.fieldByName(QStringLiteral("HOKEN_END"))->asDate(), QDate(2021, 1, 1));

    Query pattern(&database);
    pattern.setSql(s("SELECT * FROM KOKYAKU WHERE NAME LIKE :Data"));
    pattern.setParamAsString(QStringLiteral("Data"), s("山%"));
    pattern.open();
    EXPECT_EQ(pattern.recordCount(), 1);
}

TEST_F(QueryTest, ExecSqlChangesRowsInOneTransaction)
{
    Query update(&database);
    update.setSql(s("UPDATE \"Kazoku.db\" SET ZOKUGARA = :Word WHERE ID = 1"));
    update.setParamAsString(QStringLiteral("Word"), s("子"));
    EXPECT_EQ(update.execSql(), 2);

    // A statement that fails half-way stores nothing: the second row breaks the primary key.
    Query insert(&database);
    insert.setSql(s("INSERT INTO \"Kazoku.db\" (ID, KAZOKU_NO, NAME) VALUES (3, 1, 'a'), (1, 1, 'b')"));
    EXPECT_THROW(insert.execSql(), KeyViolationError);
    EXPECT_EQ(database.selectValue(s("select count(*) from KAZOKU where ID = 3")).toInt(), 0);
}

TEST_F(QueryTest, ReadOnlyResultsCanBeReopenedWithOtherStatementsAndConnections)
{
    Query query(&database);
    int opened = 0;
    query.on(DatasetEvent::AfterOpen, [&opened](Dataset &) { ++opened; });
    const struct {
        const char *sql;
        int first;
    } steps[] = {
        {"select max(ID) from Kokyaku", 2},
        {"select max(ID) from Kokyaku", 2},
        {"select max(KAZOKU_NO) from Kazoku", 2},
        {"select min(ID), count(*) from Kazoku", 1},
    };
    for (const auto &step : steps) {
        query.setSql(s(step.sql));
        query.open();
        EXPECT_TRUE(query.isOpen()) << step.sql;
        EXPECT_EQ(query.field(0)->asInteger(), step.first) << step.sql;
        query.close();
    }
    EXPECT_EQ(opened, 4);
    database.close();
    database.open();
    query.open();
    EXPECT_EQ(query.fieldByName(QStringLiteral("count(*)"))->asInteger(), 3);
}

TEST_F(QueryTest, DistinctResultsComeInAscendingOrder)
{
    database.execute(s("INSERT INTO \"VOVA.db\" (SYARYOU_NO, SYASEKI_NO, ID, TOUROKU_DATE) VALUES "
                       "('浜松 あ 3', 'S3', 2, '2020-01-01'), ('浜松 あ 1', 'S1', 1, '2020-01-01'), ('浜松 あ 2', 'S2', 1, '2020-01-01')"));
    Query print(&database);
    print.setSql({s("SELECT DISTINCT d.SYASEKI_NO, d.SYARYOU_NO, d.ID, d1.NAME"), s("FROM \"VOVA.db\" d, \"Kokyaku.db\" d1"),
                  s("WHERE (d1.ID = d.ID)")});
    print.open();
    QStringList order;
    for (print.first(); !print.eof(); print.next())
        order.append(print.fieldByName(QStringLiteral("SYASEKI_NO"))->asString());
    EXPECT_EQ(order, (QStringList{"S1", "S2", "S3"}));
}

// Statements are kept between opens on the program's connection; they follow changes of the tables made
// through this connection or another one, and they all end when the database closes.
TEST_F(QueryTest, KeptStatementsFollowChangesOfTheTablesAndEndWithTheDatabase)
{
    sqlite3 *other = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(database.filePath()).constData(), &other), SQLITE_OK);
    auto otherConnection = [other](const char *sql) {
        EXPECT_EQ(sqlite3_exec(other, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sql << sqlite3_errmsg(other);
    };
    // A table, a live query and a read-only result over the customers.
    Table table(&database);
    table.setTableName(s("KOKYAKU.DB"));
    Query live(&database);
    live.setSql(s("select * from Kokyaku"));
    live.setRequestLive(true);
    Query query(&database);
    query.setSql(s("select * from Kokyaku where ID > 0"));
    const QList<Dataset *> datasets{&table, &live, &query};
    auto openAll = [&datasets] {
        for (Dataset *dataset : datasets)
            dataset->open();
    };
    auto closeAll = [&datasets] {
        for (Dataset *dataset : datasets)
            dataset->close();
    };
    openAll();
    const int columns = query.fieldCount();
    closeAll();
    EXPECT_GT(detail::statementcache::size(database.handle()), 0);

    // A column added by this connection and one added by another connection appear on the next open.
    database.execute(s("ALTER TABLE \"KOKYAKU.DB\" ADD EXTRA1 CHAR(4)"));
    openAll();
    for (Dataset *dataset : datasets)
        EXPECT_EQ(dataset->fieldCount(), columns + 1) << dataset->metaObject()->className();
    closeAll();
    otherConnection("ALTER TABLE KOKYAKU ADD COLUMN EXTRA2 TEXT; UPDATE KOKYAKU SET EXTRA2 = 'x' || ID");
    openAll();
    for (Dataset *dataset : datasets) {
        EXPECT_EQ(dataset->fieldCount(), columns + 2) << dataset->metaObject()->className();
        Field *added = dataset->findField(s("EXTRA2"));
        EXPECT_TRUE(added && added->asString() == s("x1")) << dataset->metaObject()->className();
    }
    closeAll();

    // A table dropped elsewhere is missing, as it would be to a statement prepared anew.
    database.execute(s("CREATE TABLE SPARE (A INTEGER)"));
    Table spare(&database);
    spare.setTableName(s("SPARE.DB"));
    spare.open();
    spare.close();
    otherConnection("DROP TABLE SPARE");
    EXPECT_THROW(spare.open(), TableNotFoundError);
    sqlite3_close(other);

    // Closing ends every kept statement: the file is released completely, its log merged and removed.
    database.close();
    EXPECT_FALSE(QFileInfo::exists(database.filePath() + s("-wal")));
}

// A result's columns are learnt once per statement and structure. A table built anew elsewhere with the
// same column names but other types is read with its new types: a stale result table would have made the
// text "007" the number 7.
TEST_F(QueryTest, AResultFollowsColumnsRetypedByAnotherConnection)
{
    sqlite3 *other = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(database.filePath()).constData(), &other), SQLITE_OK);
    auto otherConnection = [other](const char *sql) {
        EXPECT_EQ(sqlite3_exec(other, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sql << sqlite3_errmsg(other);
    };
    otherConnection("CREATE TABLE CODES (CODE INTEGER); INSERT INTO CODES VALUES (5)");
    Query query(&database);
    for (const char *expected : {"5", "5"}) {
        query.setSql(s("select CODE from \"Codes.db\""));
        query.open();
        EXPECT_EQ(query.field(0)->asString(), s(expected));
        query.close();
    }
    otherConnection("DROP TABLE CODES; CREATE TABLE CODES (CODE VARCHAR(3)); INSERT INTO CODES VALUES ('007')");
    query.setSql(s("select CODE from \"Codes.db\""));
    query.open();
    EXPECT_EQ(query.field(0)->dataType(), FieldType::String);
    EXPECT_EQ(query.field(0)->asString(), s("007"));
    query.close();
    sqlite3_close(other);
}

TEST_F(QueryTest, ALikePatternBoundAnewRunsTheStatementOnce)
{
    // SQLite prepares a statement again when a bound LIKE pattern changes; that alone is no change of
    // the database's structure, so the result is filled once, not thrown away and filled again.
    int rowsSeen = 0;
    sqlite3_create_function(
        database.handle(), "bike_seen", 1, SQLITE_UTF8, &rowsSeen,
        [](sqlite3_context *context, int, sqlite3_value **) {
            ++*static_cast<int *>(sqlite3_user_data(context));
            sqlite3_result_int(context, 1);
        },
        nullptr, nullptr);
    Query query(&database);
    query.setSql(s("select NAME from Kokyaku where NAME like :P and bike_seen(ID) = 1"));
    for (const char *pattern : {"山%", "川%", "%田"}) {
        rowsSeen = 0;
        query.setParam(QStringLiteral("P"), s(pattern));
        query.open();
        EXPECT_EQ(rowsSeen, QString::fromUtf8(pattern) == s("%田") ? 2 : 1) << pattern;
        query.close();
    }
}
