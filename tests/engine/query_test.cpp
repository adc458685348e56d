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

namespace {
// NUMS holds N = 1 to `rows` with WORD empty for odd N; the statement `bike_seen(x)` counts the rows a
// statement reads.
void makeNumbers(Database &database, int rows, int *seen)
{
    const QString sql = s("CREATE TABLE NUMS (N INTEGER, WORD TEXT);"
                          "WITH RECURSIVE c(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM c WHERE n < %1) "
                          "INSERT INTO NUMS SELECT n, CASE WHEN n % 2 THEN '' ELSE 'x' END FROM c")
                            .arg(rows);
    ASSERT_EQ(sqlite3_exec(database.handle(), sql.toUtf8().constData(), nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_create_function(
        database.handle(), "bike_seen", 1, SQLITE_UTF8, seen,
        [](sqlite3_context *context, int, sqlite3_value **) {
            ++*static_cast<int *>(sqlite3_user_data(context));
            sqlite3_result_int(context, 1);
        },
        nullptr, nullptr);
}
} // namespace

// A read-only result is what the statement gave when it opened, however it is read afterwards: browsed,
// searched, filtered or handed to a batch move, short or long, while this connection changes the table.
TEST_F(QueryTest, AResultStaysAsOpenedWhileTheTableChanges)
{
    int seen = 0;
    makeNumbers(database, 300, &seen);
    Query query(&database);
    query.setSql(s("select N, WORD from Nums where N <= :Last order by N desc"));
    for (const int rows : {0, 1, 2, 256, 257, 300}) {
        SCOPED_TRACE(rows);
        query.setParamAsInteger(QStringLiteral("Last"), rows);
        query.open();
        database.execute(s("UPDATE NUMS SET N = N + 1000"));
        EXPECT_EQ(query.recordCount(), rows);
        if (rows > 0) {
            EXPECT_EQ(query.field(0)->asInteger(), rows);
            query.last();
            EXPECT_EQ(query.field(0)->asInteger(), 1);
            ASSERT_TRUE(query.locate(QStringLiteral("N"), rows));
            EXPECT_EQ(query.recNo(), 1);
        }
        // A statement over the result (as a batch move runs it) sees the same rows, empty texts still empty.
        QVariantMap params;
        const QString select = query.selectStatement(&params);
        detail::Statement over(database.handle(), s("select count(*), max(N), sum(WORD = '') from (%1)").arg(select));
        over.bindNamed(params);
        ASSERT_TRUE(over.step());
        EXPECT_EQ(over.int64(0), rows);
        EXPECT_EQ(over.value(1), rows > 0 ? QVariant(qlonglong(rows)) : QVariant());
        EXPECT_EQ(over.int64(2), (rows + 1) / 2);
        over.finalize();
        query.setFilter(s("N < 3"));
        query.setFiltered(true);
        EXPECT_EQ(query.recordCount(), qMin(rows, 2));
        query.setFiltered(false);
        query.close();
        database.execute(s("UPDATE NUMS SET N = N - 1000"));
    }
}

// Opening runs the statement once. It runs a second time only when the result is read past the rows
// its open kept, or with a statement of its own; a short result (a next code) never runs twice.
TEST_F(QueryTest, TheStatementRunsAgainOnlyWhenTheResultIsReadFurther)
{
    int seen = 0;
    makeNumbers(database, 600, &seen);
    Query query(&database);
    query.setSql(s("select N from Nums where N <= :Last and bike_seen(N) = 1 order by N"));
    struct Case {
        int rows;
        std::function<void(Query &)> read;
        int runs;
    };
    const std::vector<Case> cases{
        {1, [](Query &q) { q.last(); }, 1},
        {256, [](Query &q) { q.last(); q.first(); }, 1},
        {600, [](Query &q) { q.moveBy(255); }, 1},
        {600, [](Query &q) { q.moveBy(256); }, 2},
        {600, [](Query &q) { q.last(); q.first(); q.last(); }, 2},
        {600, [](Query &q) { q.selectStatement(nullptr); }, 2},
        {600, [](Query &q) { q.locate(QStringLiteral("N"), 3); }, 2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.rows);
        query.setParamAsInteger(QStringLiteral("Last"), c.rows);
        seen = 0;
        query.open();
        EXPECT_EQ(query.recordCount(), c.rows);
        c.read(query);
        EXPECT_EQ(query.field(0)->asInteger(), query.recNo());
        EXPECT_EQ(seen, c.rows * c.runs);
        query.close();
    }
}

// Rows of equal sort keys come in one order, in the rows its open kept and in the result's table.
TEST_F(QueryTest, TiedRowsKeepTheirOrderWhenTheResultIsFilled)
{
    int seen = 0;
    makeNumbers(database, 700, &seen);
    Query query(&database);
    query.setSql(s("select N, N % 3 as K from Nums order by K"));
    query.open();
    QList<qint64> held;
    for (int i = 0; i < 256; ++i, query.next())
        held.append(query.field(0)->asInteger());
    QVariantMap params;
    detail::Statement table(database.handle(), query.selectStatement(&params) + s(" LIMIT 256"));
    table.bindNamed(params);
    QList<qint64> filled;
    while (table.step())
        filled.append(table.int64(0));
    EXPECT_EQ(filled, held);
}

// A change another connection committed after the open shows when the result's table is filled: the
// result is counted again and keeps the current record by its number.
TEST_F(QueryTest, AChangeByAnotherConnectionIsReadWhenTheResultIsFilled)
{
    int seen = 0;
    makeNumbers(database, 300, &seen);
    sqlite3 *other = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(database.filePath()).constData(), &other), SQLITE_OK);
    auto otherConnection = [other](const char *sql) {
        EXPECT_EQ(sqlite3_exec(other, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sql << sqlite3_errmsg(other);
    };
    Query query(&database);
    query.setSql(s("select N from Nums order by N"));

    // Filled by a write of this connection: the position stays at record 100.
    query.open();
    query.setRecNo(100);
    otherConnection("INSERT INTO NUMS (N) SELECT N + 1000 FROM NUMS WHERE N <= 50");
    database.execute(s("UPDATE \"Kazoku.db\" SET NAME = NAME"));
    EXPECT_EQ(query.recordCount(), 350);
    EXPECT_EQ(query.recNo(), 100);
    EXPECT_EQ(query.field(0)->asInteger(), 100);
    query.close();

    // Filled by reading past the kept rows: a record number beyond the end moves to the last record.
    query.open();
    otherConnection("DELETE FROM NUMS WHERE N > 250");
    query.moveBy(290);
    EXPECT_EQ(query.field(0)->asInteger(), 250);
    EXPECT_EQ(query.recordCount(), 250);
    EXPECT_EQ(query.recNo(), 250);
    query.close();
    sqlite3_close(other);
}
