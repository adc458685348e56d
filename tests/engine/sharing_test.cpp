#include "enginetest.h"

#include "aliases.h"
#include "engineerrors.h"

#include <sqlite3.h>

#include <QDir>

#include <chrono>
#include <thread>

using namespace db;

namespace {

QString s(const char *text) { return QString::fromUtf8(text); }

// The customer table with `count` records "n1" .. "nN" (ID = number), written in one transaction.
void fillCustomers(Database &database, int count)
{
    Database::Transaction transaction(database);
    for (int id = 1; id <= count; ++id)
        database.execute(QStringLiteral("INSERT INTO \"KOKYAKU.DB\" (ID, NAME) VALUES (:I, :N)"),
                         {{QStringLiteral("I"), id}, {QStringLiteral("N"), QStringLiteral("n%1").arg(id)}});
    transaction.commit();
}

// Counts the statements run on a connection while it lives whose text holds a word (count(*): those that
// count rows).
class StatementsSeen {
public:
    StatementsSeen(sqlite3 *connection, const char *word) : m_connection(connection), m_word(QLatin1String(word))
    {
        sqlite3_trace_v2(connection, SQLITE_TRACE_STMT, &StatementsSeen::seen, this);
    }
    ~StatementsSeen() { sqlite3_trace_v2(m_connection, 0, nullptr, nullptr); }
    StatementsSeen(const StatementsSeen &) = delete;
    StatementsSeen &operator=(const StatementsSeen &) = delete;
    int taken = 0;

private:
    static int seen(unsigned, void *self, void *statement, void *)
    {
        auto *me = static_cast<StatementsSeen *>(self);
        if (QString::fromUtf8(sqlite3_sql(static_cast<sqlite3_stmt *>(statement))).contains(me->m_word, Qt::CaseInsensitive))
            ++me->taken;
        return 0;
    }
    sqlite3 *m_connection;
    QString m_word;
};

QString nameOf(Database &database, int id)
{
    return database.selectValue(QStringLiteral("SELECT NAME FROM KOKYAKU WHERE ID = :I"), {{QStringLiteral("I"), id}}).toString();
}

} // namespace

// A second user (another connection on the same file) works beside a view that has read past its first
// pages: the view's posts are not refused as "in use", its edits start from what the other user stored,
// and a post over a record the other user changed since the edit began is refused, keeping the typed text.
TEST_F(EngineTest, TwoConnectionsWorkSideBySideOnALargeTable)
{
    fillCustomers(database, 300);
    auto table = openTable(QStringLiteral("KOKYAKU.DB"));
    int walked = 0;
    for (table->first(); !table->eof(); table->next())
        ++walked;
    ASSERT_EQ(walked, 300);
    table->first();
    table->moveBy(270);

    Database other;
    other.setAliasName(QStringLiteral("Vova"));
    other.open();
    other.execute(QStringLiteral("UPDATE KOKYAKU SET NAME = 'other' WHERE ID = 5"));

    // Our post after the other user's commit.
    table->edit();
    table->setFieldText(QStringLiteral("NAME"), s("山田"));
    table->post();
    EXPECT_EQ(nameOf(other, 271), s("山田"));

    // An edit starts from the stored record, not from the page read before the other user's change.
    ASSERT_TRUE(table->locate(QStringLiteral("ID"), 5));
    table->edit();
    EXPECT_EQ(table->fieldText(QStringLiteral("NAME")), QStringLiteral("other"));
    table->cancel();

    // A change in between is not overwritten.
    ASSERT_TRUE(table->locate(QStringLiteral("ID"), 20));
    table->edit();
    table->setFieldText(QStringLiteral("NAME"), s("川田"));
    other.execute(QStringLiteral("UPDATE KOKYAKU SET NAME = 'theirs' WHERE ID = 20"));
    EXPECT_THROW(table->post(), RecordChangedError);
    EXPECT_EQ(table->state(), DatasetState::Edit);
    EXPECT_EQ(table->fieldText(QStringLiteral("NAME")), s("川田"));
    EXPECT_EQ(nameOf(database, 20), QStringLiteral("theirs"));
    table->cancel();
    table->edit();
    EXPECT_EQ(table->fieldText(QStringLiteral("NAME")), QStringLiteral("theirs"));
    table->setFieldText(QStringLiteral("NAME"), s("川田"));
    table->post();
    EXPECT_EQ(nameOf(other, 20), s("川田"));

    // A record the other user deleted meanwhile is reported as such.
    table->edit();
    table->setFieldText(QStringLiteral("NAME"), s("森"));
    other.execute(QStringLiteral("DELETE FROM KOKYAKU WHERE ID = 20"));
    try {
        table->post();
        ADD_FAILURE() << "the post of a deleted record went through";
    } catch (const RecordChangedError &) {
        ADD_FAILURE() << "a deleted record reported as changed";
    } catch (const DatabaseError &error) {
        EXPECT_EQ(error.message(), s("レコードはほかで削除されています"));
    }
    table->cancel();
}

// While another connection holds the write lock for a moment, a post waits for it instead of failing.
TEST_F(EngineTest, APostWaitsWhileAnotherConnectionWrites)
{
    fillCustomers(database, 300);
    auto table = openTable(QStringLiteral("KOKYAKU.DB"));
    table->last();

    sqlite3 *writer = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(database.filePath()).constData(), &writer), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(writer, "BEGIN IMMEDIATE; UPDATE KOKYAKU SET NAME = 'w' WHERE ID = 1", nullptr, nullptr, nullptr), SQLITE_OK);
    std::thread release([writer] {
        std::this_thread::sleep_for(std::chrono::milliseconds(400));
        sqlite3_exec(writer, "COMMIT", nullptr, nullptr, nullptr);
    });
    table->edit();
    table->setFieldText(QStringLiteral("NAME"), s("最後"));
    EXPECT_NO_THROW(table->post());
    release.join();
    sqlite3_close(writer);
    EXPECT_EQ(nameOf(database, 300), s("最後"));
    EXPECT_EQ(nameOf(database, 1), QStringLiteral("w"));
}

// Editing the integer key of a record moves the record, not the cursor: it stays current in the view that
// posted it and in the other views that showed it, with its values, and no view reports it as deleted.
TEST_F(EngineTest, AChangedKeyKeepsItsRecordInEveryView)
{
    addCustomers({{1, s("A"), QString()}, {2, s("B"), QString()}, {3, s("C"), QString()}, {4, s("D"), QString()}});
    auto table = openTable(QStringLiteral("KOKYAKU.DB"));
    auto second = openTable(QStringLiteral("KOKYAKU"));
    auto byName = openTable(QStringLiteral("KOKYAKU"));
    byName->setIndexFieldNames(QStringLiteral("NAME"));
    ASSERT_TRUE(second->locate(QStringLiteral("ID"), 2));
    ASSERT_TRUE(byName->locate(QStringLiteral("ID"), 4));
    ASSERT_TRUE(table->locate(QStringLiteral("ID"), 2));

    table->edit();
    table->fieldByName(QStringLiteral("ID"))->setAsInteger(10);
    table->post();
    EXPECT_EQ(table->fieldByName(QStringLiteral("ID"))->asInteger(), 10);
    EXPECT_EQ(table->fieldText(QStringLiteral("NAME")), QStringLiteral("B"));
    EXPECT_EQ(table->recNo(), 4);

    EXPECT_EQ(second->fieldByName(QStringLiteral("ID"))->asInteger(), 10);
    EXPECT_EQ(second->fieldText(QStringLiteral("NAME")), QStringLiteral("B"));
    EXPECT_EQ(byName->fieldByName(QStringLiteral("ID"))->asInteger(), 4);

    // The record can be edited again at once, in either view.
    second->edit();
    second->setFieldText(QStringLiteral("NAME"), QStringLiteral("B2"));
    second->post();
    EXPECT_EQ(table->fieldText(QStringLiteral("NAME")), QStringLiteral("B2"));
    table->edit();
    table->fieldByName(QStringLiteral("ID"))->setAsInteger(0);
    table->post();
    EXPECT_EQ(table->recNo(), 1);
    EXPECT_EQ(second->fieldByName(QStringLiteral("ID"))->asInteger(), 0);
    EXPECT_EQ(database.selectValue(QStringLiteral("SELECT count(*) FROM KOKYAKU")).toInt(), 4);
}

// Sorting by another index reads the same records in another order; their count, known from before, holds
// (they are not counted again) only while nobody changed the table: records added by another user, by
// this connection, or counted within a transaction that was then rolled back are counted again.
TEST_F(EngineTest, ASortedTableCountsTheRecordsThatAreThereNow)
{
    auto addVehicle = [](sqlite3 *connection, int number, int owner) {
        const QByteArray sql = QStringLiteral("INSERT INTO VOVA (SYARYOU_NO, SYASEKI_NO, TOUROKU_DATE, ID) VALUES ('V%1', 'S%1', '2020-01-01', %2)")
                                   .arg(number)
                                   .arg(owner)
                                   .toUtf8();
        ASSERT_EQ(sqlite3_exec(connection, sql.constData(), nullptr, nullptr, nullptr), SQLITE_OK);
    };
    // Three vehicles of owners 9, 8, 7, then more than the rows read at once, of later owners.
    for (int i = 1; i <= 3; ++i)
        addVehicle(database.handle(), i, 10 - i);
    constexpr int kMore = 400;
    ASSERT_EQ(sqlite3_exec(database.handle(),
                           QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
                                          "INSERT INTO VOVA (SYARYOU_NO, SYASEKI_NO, TOUROKU_DATE, ID) "
                                          "SELECT printf('W%03d', i), 'S', '2020-01-01', 100 + i FROM n")
                               .arg(kMore)
                               .toUtf8()
                               .constData(),
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    auto vehicles = openTable(QStringLiteral("VOVA.DB"));
    ASSERT_EQ(vehicles->recordCount(), kMore + 3);

    {
        const StatementsSeen counts(database.handle(), "count(*)");
        vehicles->setIndexName(QStringLiteral("ID"));
        EXPECT_EQ(vehicles->recordCount(), kMore + 3);
        vehicles->first();
        EXPECT_EQ(vehicles->fieldByName(QStringLiteral("SYARYOU_NO"))->asString(), QStringLiteral("V3"));
        vehicles->setIndexName(QString());
        EXPECT_EQ(vehicles->recordCount(), kMore + 3);
        vehicles->setIndexName(QStringLiteral("ID"));
        EXPECT_EQ(vehicles->recordCount(), kMore + 3);
        EXPECT_EQ(counts.taken, 0);
    }

    Database other;
    other.setAliasName(QStringLiteral("Vova"));
    other.open();
    addVehicle(other.handle(), 4, 1);
    vehicles->setIndexName(QString());
    EXPECT_EQ(vehicles->recordCount(), kMore + 4);

    addVehicle(database.handle(), 5, 2); // this connection, behind the table's back
    vehicles->setIndexName(QStringLiteral("ID"));
    EXPECT_EQ(vehicles->recordCount(), kMore + 5);

    {
        Database::Transaction transaction(database);
        addVehicle(database.handle(), 6, 3);
        vehicles->setIndexName(QString());
        EXPECT_EQ(vehicles->recordCount(), kMore + 6);
    } // rolled back
    vehicles->setIndexName(QStringLiteral("ID"));
    EXPECT_EQ(vehicles->recordCount(), kMore + 5);
    int walked = 0;
    for (vehicles->first(); !vehicles->eof(); vehicles->next())
        ++walked;
    EXPECT_EQ(walked, kMore + 5);
}

// A table whose view shows a screenful of rows reads that screen with its values in one statement, both
// from the top after a new order and after a jump.
TEST_F(EngineTest, ASortedTableReadsTheScreenItShowsInOneStatement)
{
    // Owners run backwards: the owners' order is the reverse of the vehicles' numbers.
    ASSERT_EQ(sqlite3_exec(database.handle(),
                           "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 300) "
                           "INSERT INTO VOVA (SYARYOU_NO, SYASEKI_NO, TOUROKU_DATE, ID) "
                           "SELECT printf('V%03d', i), 'S', '2020-01-01', 1000 - i FROM n",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    auto vehicles = openTable(QStringLiteral("VOVA.DB"));
    constexpr int kScreen = 12;
    vehicles->setRowsShown(kScreen);
    auto screen = [&] {
        QStringList numbers;
        for (int offset = 0; offset < kScreen; ++offset)
            numbers.append(vehicles->valueAt(offset, QStringLiteral("SYARYOU_NO")).value_or(QVariant()).toString());
        return numbers;
    };
    auto numbersDown = [](int from) {
        QStringList numbers;
        for (int number = from; number > from - kScreen; --number)
            numbers.append(QStringLiteral("V%1").arg(number, 3, 10, QLatin1Char('0')));
        return numbers;
    };
    // Only the statements that read whole rows name this column.
    const StatementsSeen rowReads(database.handle(), "SYATAI_NO");
    vehicles->setIndexName(QStringLiteral("ID"));
    EXPECT_EQ(vehicles->fieldByName(QStringLiteral("SYARYOU_NO"))->asString(), QStringLiteral("V001"));
    EXPECT_EQ(vehicles->recNo(), 300);
    vehicles->first();
    EXPECT_EQ(screen(), numbersDown(300));
    vehicles->moveBy(150);
    EXPECT_EQ(screen(), numbersDown(150));
    EXPECT_EQ(rowReads.taken, 3); // the first screen, the current record's, the screen after the jump
}
