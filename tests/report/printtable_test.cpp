/*
 * Tests PrintTable, the reader over the shop's Print.DB. It returns rows in the order they were
 * copied, loads pages of a set size on demand, including by jumps, and supports blank labels
 * placed before record 1 and later removed. Each test fills the table through the fixture or a
 * batch move and then reads it through a fresh PrintTable.
 */
#include "quillettest.h"

#include "batchmove.h"
#include "database.h"
#include "printtable.h"
#include "query.h"
#include "table.h"

namespace {

// Walks from record 1 until eof and collects the NAME text. It depends on moveTo resetting the
// position.
QStringList names(PrintTable &table)
{
    QStringList list;
    const int name = table.fieldIndex(QStringLiteral("NAME"));
    for (table.moveTo(1); !table.eof(); table.next())
        list.append(table.text(name));
    return list;
}

} // namespace

using PrintTableTest = QuilletTest;

TEST_F(PrintTableTest, ReadsTheRowsInTheOrderTheProgramCopiedThem)
{
    // The browsers copy their selection with the batch move; its order is not the customers' key order.
    sql(QStringLiteral("INSERT INTO KOKYAKU (ID, NAME, KANA) VALUES (1, '伊藤', 'イトウ'), (2, '佐藤', 'サトウ'), "
                       "(3, '阿部', 'アベ'), (4, '山田', 'ヤマダ')"));
    {
        db::Database database;
        database.setAliasName(QStringLiteral("Vova"));
        database.open();
        db::Query selection(&database);
        // Ordering by KANA descending gives 山田, 佐藤, 伊藤, 阿部, which is not the ID order 1..4.
        selection.setSql(QStringLiteral("SELECT ID, NAME, KANA FROM KOKYAKU ORDER BY KANA DESC"));
        db::Table print(&database);
        print.setTableName(QStringLiteral("Print.DB"));
        db::BatchMove move;
        move.setSource(&selection);
        move.setDestination(&print);
        move.setMode(db::BatchMode::Copy);
        move.execute();
    }
    PrintTable table(QStringLiteral("Vova"));
    // With 3 rows a page, the fourth name must come from a second page load.
    table.setPageSize(3); // more than one page
    EXPECT_EQ(names(table), (QStringList{"山田", "佐藤", "伊藤", "阿部"}));
    EXPECT_EQ(table.recordCount(), 4);
}

TEST_F(PrintTableTest, PagesAreReadOnDemandAndByJumps)
{
    QList<QVariantList> rows;
    for (int i = 1; i <= 10; ++i)
        rows.append({i, QStringLiteral("名前%1").arg(i)});
    makePrintTable({"ID", "NAME"}, rows);
    PrintTable table(QStringLiteral("Vova"));
    table.setPageSize(4);
    const int name = table.fieldIndex(QStringLiteral("NAME"));
    EXPECT_TRUE(table.hasRecord(10));
    EXPECT_FALSE(table.hasRecord(11));
    // With 4 rows a page, 7, 1, 10 and 5 fall on pages 2, 1, 3 and 2, so each jump loads a
    // different page than the last. After record 10, next reaches eof.
    for (int start : {7, 1, 10, 5}) {
        table.moveTo(start);
        EXPECT_EQ(table.text(name), QStringLiteral("名前%1").arg(start));
        table.next();
        EXPECT_EQ(table.eof(), start == 10);
    }
    // A jump past the end is eof, and values read there are null.
    table.moveTo(11);
    EXPECT_TRUE(table.eof());
    EXPECT_TRUE(table.value(name).isNull());
}

TEST_F(PrintTableTest, BlanksGoByWhatWasInsertedNeverByContent)
{
    // Customer 1 without an address looks like a blank label, and must keep its label.
    makePrintTable({"ID", "NAME", "POST_CODE", "ADDRESS1"},
                   {{1, "本田", "430-0001", QVariant()}, {2, "鈴木", "430-0002", "浜松市"}});
    PrintTable table(QStringLiteral("Vova"));
    const int id = table.fieldIndex(QStringLiteral("ID"));
    auto ids = [&] {
        QStringList list;
        for (table.moveTo(1); !table.eof(); table.next())
            list.append(table.text(id) + u':' + table.text(table.fieldIndex(QStringLiteral("NAME"))));
        return list;
    };
    // Four blanks go before the first record, so 本田 moves to position 5. The blanks show ID 1 and
    // an empty name.
    table.insertBlanks(4); // position 5
    EXPECT_EQ(ids(), (QStringList{"1:", "1:", "1:", "1:", "1:本田", "2:鈴木"}));
    // After removing the blanks, inserting 0 adds none.
    table.removeBlanks(); // position 1 after 5
    table.insertBlanks(0);
    EXPECT_EQ(ids(), (QStringList{"1:本田", "2:鈴木"}));
    table.insertBlanks(2);
    // The blanks from the earlier choice are removed before the new one is inserted.
    table.removeBlanks(); // a second choice replaces the first
    table.insertBlanks(1);
    EXPECT_EQ(ids(), (QStringList{"1:", "1:本田", "2:鈴木"}));
    // The record count includes the one blank.
    EXPECT_EQ(table.recordCount(), 3);
}

TEST_F(PrintTableTest, LeavesNoBlanksBehind)
{
    makePrintTable({"ID", "NAME"}, {{1, "本田"}});
    {
        PrintTable table(QStringLiteral("Vova"));
        // The blanks are inserted by a table that is then destroyed.
        table.insertBlanks(3);
    }
    PrintTable again(QStringLiteral("Vova"));
    // A new reader sees only the one real row, so no blank outlived its table.
    EXPECT_EQ(again.recordCount(), 1);
    // requireFields throws AppError when a listed field, here POST_CODE, is not in the table.
    EXPECT_THROW(again.requireFields({"ID", "POST_CODE"}), AppError);
}
