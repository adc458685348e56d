#include "enginetest.h"

#include "rowcache_p.h"
#include "valuefilter.h"

#include <QFileInfo>

using namespace db;

namespace {

// A small table T(ID, NAME, GRP) of `size` rows straight through SQLite, and a cache of four-row pages
// that keeps two pages.
class RowCacheTest : public EngineTest {
protected:
    void fill(int size)
    {
        detail::exec(database.handle(), QStringLiteral("CREATE TABLE T (ID INTEGER PRIMARY KEY, NAME TEXT, GRP INTEGER)"));
        for (int i = 1; i <= size; ++i)
            database.execute(QStringLiteral("INSERT INTO T VALUES (:ID, :NAME, :GRP)"),
                             {{QStringLiteral("ID"), i * 10},
                              {QStringLiteral("NAME"), QStringLiteral("n%1").arg(i * 10, 4, 10, QLatin1Char('0'))},
                              {QStringLiteral("GRP"), i % 2}});
    }

    void openView(const QStringList &orderBy = {}, const QString &where = {}, detail::RowCache *into = nullptr)
    {
        detail::ViewQuery view;
        view.rowidExpr = QStringLiteral("rowid");
        view.selectList = QStringLiteral("\"ID\", \"NAME\", \"GRP\"");
        view.fromClause = QStringLiteral("\"T\"");
        view.whereClause = where.isEmpty() ? QString() : QStringLiteral(" WHERE ") + where;
        view.orderBy = orderBy;
        view.orderTuple = (orderBy + QStringList{QStringLiteral("rowid")}).join(QLatin1String(", "));
        view.orderClause = QStringLiteral(" ORDER BY ") + view.orderTuple;
        view.columns = 3;
        into = into ? into : &cache;
        into->setConnection([this] { return database.handle(); });
        into->reset(view);
    }

    qint64 idOfRow(int index) { return cache.row(index).value(0).toLongLong(); }

    detail::RowCache cache{4, 2};
};

} // namespace

TEST_F(RowCacheTest, KeepsAtMostItsPagesAndDropsTheLeastRecentlyUsed)
{
    fill(20);
    openView();
    for (int i = 0; i < 20; ++i) {
        ASSERT_TRUE(cache.exists(i));
        EXPECT_EQ(idOfRow(i), (i + 1) * 10);
        EXPECT_LE(cache.pagesHeld().size(), 2);
    }
    EXPECT_EQ(cache.pagesHeld(), (QList<int>{3, 4}));
    EXPECT_FALSE(cache.exists(20));
    EXPECT_EQ(cache.count(), 20);

    // Page 0 comes back from the database; page 3 was used before page 4, so it goes.
    EXPECT_EQ(idOfRow(1), 20);
    EXPECT_EQ(cache.pagesHeld(), (QList<int>{0, 4}));
    // Using page 4 again makes page 0 the oldest.
    EXPECT_EQ(idOfRow(17), 180);
    EXPECT_EQ(idOfRow(9), 100);
    EXPECT_EQ(cache.pagesHeld(), (QList<int>{2, 4}));

    // A row dropped from the database meanwhile reads as empty values, the others as stored.
    database.execute(QStringLiteral("DELETE FROM T WHERE ID = 30"));
    EXPECT_TRUE(cache.row(2).isNull(0));
    EXPECT_EQ(idOfRow(3), 40);
}

TEST_F(RowCacheTest, RowsReadBackwardsAndByJumpsMatchTheirIds)
{
    fill(40);
    // A jump reads the row alone when no view shows rows (a card), a screenful when one does.
    for (int shown : {0, 5}) {
        SCOPED_TRACE(shown);
        openView({QStringLiteral("\"GRP\"")});
        cache.setRowsShown(shown);
        cache.readAllIds();
        ASSERT_EQ(cache.knownIds(), 40);
        for (int i = 39; i >= 0; i -= 3)
            EXPECT_EQ(idOfRow(i), cache.idAt(i)) << i;
        for (int i : {0, 33, 7, 21, 38, 2, 3, 22})
            EXPECT_EQ(idOfRow(i), cache.idAt(i)) << i;
        EXPECT_LE(cache.pagesHeld().size(), 2);
    }
}

TEST_F(RowCacheTest, PlacesAStoredRowWhereTheOrderPutsIt)
{
    fill(12); // names n0010 .. n0120, GRP alternating
    struct Case {
        const char *what;
        QStringList orderBy;
        QString where;
        int readFirst; // ids known before the row is placed (-1: all)
        qint64 id;
        QString name;
        int grp;
        int expected; // position, -1 not in the view, -2 place unknown
    };
    const Case cases[] = {
        {"row-id order, in the middle", {}, {}, -1, 55, QStringLiteral("x"), 0, 5},
        {"row-id order, before all", {}, {}, -1, 5, QStringLiteral("x"), 0, 0},
        {"name order", {QStringLiteral("\"NAME\"")}, {}, -1, 1000, QStringLiteral("n0035"), 0, 3},
        {"name order, equal name after its twin", {QStringLiteral("\"NAME\"")}, {}, -1, 1000, QStringLiteral("n0040"), 0, 4},
        {"outside the condition", {}, QStringLiteral("GRP = 1"), -1, 55, QStringLiteral("x"), 0, -1},
        {"inside the condition", {}, QStringLiteral("GRP = 1"), -1, 55, QStringLiteral("x"), 1, 3},
        {"after the known part of an unfinished view", {}, {}, 3, 115, QStringLiteral("x"), 0, 11},
        {"descending order cannot be told", {QStringLiteral("\"NAME\" DESC")}, {}, -1, 1000, QStringLiteral("n0035"), 0, -2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        openView(c.orderBy, c.where);
        if (c.readFirst < 0)
            cache.readAllIds();
        else
            ASSERT_TRUE(cache.exists(c.readFirst - 1));
        database.execute(QStringLiteral("INSERT INTO T VALUES (:ID, :NAME, :GRP)"),
                         {{QStringLiteral("ID"), c.id}, {QStringLiteral("NAME"), c.name}, {QStringLiteral("GRP"), c.grp}});
        EXPECT_EQ(cache.place(c.id), c.expected);
        if (c.expected >= 0) {
            EXPECT_EQ(cache.idAt(c.expected), c.id);
            EXPECT_EQ(idOfRow(c.expected), c.id);
            EXPECT_EQ(cache.positionOf(c.id), c.expected);
        }
        database.execute(QStringLiteral("DELETE FROM T WHERE ID = :ID"), {{QStringLiteral("ID"), c.id}});
    }
}

TEST_F(RowCacheTest, RemovingAnIdShiftsTheRowsAfterIt)
{
    fill(10);
    openView();
    cache.readAllIds();
    EXPECT_EQ(idOfRow(6), 70);
    database.execute(QStringLiteral("DELETE FROM T WHERE ID = 30"));
    cache.remove(2);
    EXPECT_EQ(cache.count(), 9);
    EXPECT_EQ(idOfRow(2), 40);
    EXPECT_EQ(idOfRow(6), 80);
    EXPECT_EQ(cache.positionOf(30), -1);
    EXPECT_EQ(cache.positionOf(100), 8);
}

TEST_F(RowCacheTest, FindsTheRowsOfALongViewAsItsIdsAreReadRemovedAndPlaced)
{
    // Longer than the stretch that is walked, so positions come from the index of positions.
    detail::exec(database.handle(), QStringLiteral(
        "CREATE TABLE T (ID INTEGER PRIMARY KEY, NAME TEXT, GRP INTEGER);"
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 9000) "
        "INSERT INTO T SELECT i * 10, printf('n%05d', 9001 - i), i % 2 FROM n"));
    openView({QStringLiteral("\"NAME\"")}); // the reverse of the ids
    auto idAtPosition = [](int position, int size) { return qint64(size - position) * 10; };
    // Found while the ids are still being read, then from what is known.
    EXPECT_EQ(cache.positionOf(idAtPosition(7000, 9000)), 7000);
    EXPECT_FALSE(cache.isComplete());
    for (int position : {0, 1, 4095, 6999, 7001, 8999})
        EXPECT_EQ(cache.positionOf(idAtPosition(position, 9000)), position) << position;
    EXPECT_EQ(cache.positionOf(5), -1);
    EXPECT_EQ(cache.positionOf(idAtPosition(100, 9000), 101), -1); // before the start
    // A removed id moves the rows after it up.
    database.execute(QStringLiteral("DELETE FROM T WHERE ID = 89000"));
    cache.remove(100);
    EXPECT_EQ(cache.positionOf(89000), -1);
    EXPECT_EQ(cache.positionOf(idAtPosition(101, 9000)), 100);
    EXPECT_EQ(cache.positionOf(idAtPosition(8999, 9000)), 8998);
    // A placed one moves them down again.
    database.execute(QStringLiteral("INSERT INTO T VALUES (5, 'n00050x', 0)"));
    const int placed = cache.place(5);
    EXPECT_EQ(placed, 50); // after n00050
    EXPECT_EQ(cache.positionOf(5), 50);
    EXPECT_EQ(cache.positionOf(idAtPosition(49, 9000)), 49);
    EXPECT_EQ(cache.positionOf(idAtPosition(50, 9000)), 51);
    EXPECT_EQ(cache.positionOf(idAtPosition(0, 9000)), 0);
}

// A current record kept through a new order is found among the first ids without reading the others, and
// one far down is still found.
TEST_F(RowCacheTest, FindsARowNearTheTopOfALongViewWithoutReadingItAll)
{
    detail::exec(database.handle(), QStringLiteral("CREATE TABLE T (ID INTEGER PRIMARY KEY, NAME TEXT, GRP INTEGER)"));
    detail::exec(database.handle(), QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 5000) "
                                                   "INSERT INTO T SELECT i * 10, printf('n%04d', i * 10), i % 2 FROM n"));
    openView({QStringLiteral("GRP"), QStringLiteral("ID")});
    EXPECT_EQ(cache.positionOf(40), 1); // GRP 0: 20, 40, 60, ...
    EXPECT_LT(cache.knownIds(), 1000);
    EXPECT_EQ(cache.positionOf(10), 2500); // GRP 1 after all of GRP 0
    EXPECT_EQ(cache.idAt(2500), 10);
}

// A view read again with other values of its condition (a detail following its master) reuses the room
// of the rows it forgot: nothing of them may show through, neither texts where values are now null nor
// rows beyond the new ones.
TEST_F(RowCacheTest, RowsReadAgainWithOtherConditionValuesShowOnlyTheirOwnValues)
{
    fill(12);
    database.execute(QStringLiteral("UPDATE T SET NAME = NULL WHERE GRP = 0"));
    database.execute(QStringLiteral("INSERT INTO T VALUES (1000, 'long name of a lone member', 2)"));
    openView({}, QStringLiteral("GRP = :g"));
    const struct {
        int group;
        QList<qint64> ids;
        bool namesNull;
    } steps[] = {{1, {10, 30, 50, 70, 90, 110}, false}, {0, {20, 40, 60, 80, 100, 120}, true},
                 {2, {1000}, false}, {3, {}, false}, {1, {10, 30, 50, 70, 90, 110}, false}};
    for (const auto &step : steps) {
        cache.rebind({{QStringLiteral("g"), step.group}});
        QList<qint64> ids;
        for (int i = 0; cache.exists(i); ++i) {
            const detail::RowView row = cache.row(i);
            ids << row.value(0).toLongLong();
            EXPECT_EQ(row.isNull(1), step.namesNull) << step.group << " " << i;
            if (!step.namesNull) {
                EXPECT_EQ(row.value(2).toInt(), step.group);
            }
        }
        EXPECT_EQ(ids, step.ids) << step.group;
        EXPECT_EQ(cache.count(), step.ids.size());
    }
    EXPECT_EQ(cache.row(0).value(1).toString(), QStringLiteral("n0010"));
    EXPECT_EQ(cache.row(5).value(1).toString(), QStringLiteral("n0110"));
}

// A move reads ids only in row-id order; the rows are read when first asked for, right also when the
// table changed in between or when the move went on to another page first.
TEST_F(RowCacheTest, RowsOfIdsReadByAMoveAreReadWhenAskedFor)
{
    fill(24);
    openView({}, QStringLiteral("GRP = 1")); // 10, 30, ..., 230: three pages of four rows
    for (int i = 0; i < 6; ++i)
        ASSERT_TRUE(cache.existsDeferringRows(i));
    EXPECT_TRUE(cache.pagesHeld().isEmpty());
    EXPECT_EQ(cache.knownIds(), 8);
    EXPECT_EQ(idOfRow(5), 110);
    EXPECT_EQ(idOfRow(4), 90);
    EXPECT_EQ(idOfRow(1), 30); // a page passed by the moves without its rows
    EXPECT_EQ(idOfRow(7), 150);

    // Changed after the move and before the rows are read: one row gone, one more in the view.
    ASSERT_TRUE(cache.existsDeferringRows(8));
    database.execute(QStringLiteral("DELETE FROM T WHERE ID = 190"));
    database.execute(QStringLiteral("UPDATE T SET GRP = 1 WHERE ID = 180"));
    EXPECT_EQ(idOfRow(8), 170);
    EXPECT_TRUE(cache.row(9).isNull(0));
    EXPECT_EQ(idOfRow(10), 210);
    EXPECT_EQ(cache.row(11).value(1).toString(), QStringLiteral("n0230"));
    EXPECT_FALSE(cache.existsDeferringRows(12));

    // Another order reads the rows with the move, as before.
    openView({QStringLiteral("\"NAME\"")});
    ASSERT_TRUE(cache.existsDeferringRows(0));
    EXPECT_EQ(cache.pagesHeld(), QList<int>{0});
}

// A view just opened reads its first rows only, not its whole first page; the rest of the page is read on
// from the last key, also when that key is null (nulls sort first and compare as unknown).
TEST_F(RowCacheTest, TheRowsAfterAFreshViewsFirstRowsFollowInOrder)
{
    fill(100);
    detail::exec(database.handle(), QStringLiteral("UPDATE T SET NAME = NULL WHERE ID <= 500"));
    for (const QStringList &order : {QStringList{}, QStringList{QStringLiteral("\"NAME\"")}}) {
        SCOPED_TRACE(order.join(QString()).toStdString());
        detail::RowCache wide;
        openView(order, {}, &wide);
        ASSERT_TRUE(wide.exists(0));
        EXPECT_LT(wide.knownIds(), 50);
        for (int i = 0; i < 100; ++i) {
            ASSERT_TRUE(wide.exists(i));
            EXPECT_EQ(wide.row(i).value(0).toLongLong(), (i + 1) * 10) << "row " << i;
        }
        EXPECT_FALSE(wide.exists(100));
        EXPECT_EQ(wide.count(), 100);
    }
}

// A count made in another thread while a window is built is the view's own count: under a filter, and
// not once another connection has changed the table since the count began.
TEST_F(EngineTest, ACountMadeAheadIsTheViewsOwnCount)
{
    QList<std::tuple<int, QString, QString>> rows;
    for (int i = 1; i <= 300; ++i)
        rows.append({i, QString::fromLatin1(i % 3 ? "a%1" : "A%1").arg(i), QString()});
    addCustomers(rows);
    auto table = openTable(QStringLiteral("KOKYAKU.DB"));
    table->countAhead();
    EXPECT_EQ(table->recordCount(), 300);

    filterByValue(*table, QStringLiteral("NAME"), QStringLiteral("a"), ValueMatch::Prefix);
    table->countAhead();
    EXPECT_EQ(table->recordCount(), 200);

    table->setFiltered(false);
    table->countAhead();
    database.backgroundCount().wait();
    sqlite3 *other = nullptr;
    ASSERT_EQ(sqlite3_open(database.filePath().toUtf8().constData(), &other), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(other, "INSERT INTO KOKYAKU (ID, NAME) VALUES (301, 'a301')", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(other);
    EXPECT_EQ(table->recordCount(), 301);

    // Closing the database ends the counting connection as well: the file is released completely.
    filterByValue(*table, QStringLiteral("NAME"), QStringLiteral("A"), ValueMatch::Prefix);
    table->countAhead();
    database.close();
    EXPECT_FALSE(QFileInfo::exists(database.filePath() + QStringLiteral("-wal")));
}

// A grid reporting its first rows learns whether there are that many without counting a long view.
TEST_F(RowCacheTest, CountsUpToALimitByReadingIdsInRowIdOrder)
{
    fill(40);
    const struct {
        QStringList order;
        int limit;
        int expected;
        int idsRead; // another order is counted instead: no id is read for it
    } cases[] = {
        {{}, 10, 10, 10},
        {{}, 40, 40, 40},
        {{}, 100, 40, 40},
        {{QStringLiteral("\"NAME\"")}, 10, 10, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.limit);
        openView(c.order);
        EXPECT_EQ(cache.countUpTo(c.limit), c.expected);
        EXPECT_EQ(cache.knownIds(), c.idsRead);
        EXPECT_EQ(cache.count(), 40);
    }
}
