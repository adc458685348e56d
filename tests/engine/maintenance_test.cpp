/*
 * Tests the maintenance operations on the shop tables: batch moves that copy, append with update
 * and delete, and undo a failing append; TableUpdater, which changes fields by key;
 * EmptyFieldFiller, which computes values for empty fields from another field; a column added and
 * dropped together with its index; and emptying and packing a table. Each test uses the fixture's
 * open database, and the open tables must show the changes other paths made.
 */
#include "enginetest.h"

#include "appender.h"
#include "batchmove.h"
#include "engineerrors.h"
#include "query.h"

using namespace db;

namespace {
// Turns a UTF-8 literal into a QString, so Japanese text can be written directly.
QString s(const char *text) { return QString::fromUtf8(text); }

// Inserts one policy with fixed dates. HOKEN_END 2021-01-01 makes every such policy end before the
// 2022-01-01 used in the tests below.
void addPolicy(Database &database, const char *number, const char *vehicle)
{
    database.execute(s("INSERT INTO \"HOKEN.DB\" (SHOUMEI_NO, SYARYOU_NO, HOKEN_START, HOKEN_END, CONT_DATE) "
                       "VALUES (:N, :V, '2020-01-01', '2021-01-01', '2020-01-01')"),
                     {{QStringLiteral("N"), s(number)}, {QStringLiteral("V"), s(vehicle)}});
}
} // namespace

// Copy gives the destination the source's fields. Three customers are added, and the WHERE ID >= 2
// selection keeps two of them.
TEST_F(EngineTest, BatchCopyRecreatesTheDestinationFromTheSource)
{
    addCustomers({{1, s("山田"), s("ﾔﾏﾀﾞ")}, {2, s("川田"), s("ｶﾜﾀﾞ")}, {3, s("森"), s("ﾓﾘ")}});
    Query selection(&database);
    selection.setSql(s("SELECT ID, NAME, BIRTHDAY FROM KOKYAKU WHERE ID >= 2"));
    selection.open();
    Table print(&database);
    print.setTableName(QStringLiteral("Print.DB"));
    print.open();

    BatchMove move;
    move.setSource(&selection);
    move.setDestination(&print);
    move.setMode(BatchMode::Copy);
    // execute returns the number of records moved: IDs 2 and 3.
    EXPECT_EQ(move.execute(), 2);
    EXPECT_TRUE(print.isOpen());
    EXPECT_EQ(print.fieldNames(), (QStringList{"ID", "NAME", "BIRTHDAY"}));
    // NAME comes out with size 32 and BIRTHDAY as a Date, even though the source is a query.
    EXPECT_EQ(print.fieldByName(QStringLiteral("NAME"))->size(), 32);
    EXPECT_EQ(print.fieldByName(QStringLiteral("BIRTHDAY"))->dataType(), FieldType::Date);
    EXPECT_EQ(print.recordCount(), 2);
    // The current record after the copy is the first copied one, 川田.
    EXPECT_EQ(print.fieldByName(QStringLiteral("NAME"))->asString(), s("川田"));

    // A filtered table copies only its view.
    auto customers = openTable(QStringLiteral("KOKYAKU.DB"));
    // KANA 'ﾓ*' matches only 森, so one record is copied, and the destination takes the full
    // 18-field customer structure.
    customers->setFilter(s("KANA='ﾓ*'"));
    customers->setFiltered(true);
    move.setSource(customers.get());
    EXPECT_EQ(move.execute(), 1);
    EXPECT_EQ(print.fieldCount(), 18);
    EXPECT_EQ(print.fieldByName(QStringLiteral("NAME"))->asString(), s("森"));
}

// Both policies end before 2022-01-01. In DELHOKEN, A1 already exists with SYARYOU_NO OLD, so
// AppendUpdate updates it to V1 and appends A2. That gives 2 moved and 2 rows.
TEST_F(EngineTest, BatchAppendUpdateAndDeleteMatchByTheDestinationKey)
{
    addPolicy(database, "A1", "V1");
    addPolicy(database, "A2", "V2");
    database.execute(s("INSERT INTO \"DELHOKEN.DB\" (SHOUMEI_NO, SYARYOU_NO, HOKEN_START, HOKEN_END, CONT_DATE) "
                       "VALUES ('A1', 'OLD', '2000-01-01', '2001-01-01', '2000-01-01')"));
    Query expired(&database);
    expired.setSql({s("SELECT DISTINCT SHOUMEI_NO, SYARYOU_NO, SYATAI_NO, ID,"), s(" HC_CODE, HOKEN_START, HOKEN_END, CONT_DATE "),
                    s("FROM \"Hoken.db\" WHERE(HOKEN_END < :LastDate)")});
    // The DISTINCT query selects the policies whose HOKEN_END is before this date.
    expired.setParamAsDate(QStringLiteral("LastDate"), QDate(2022, 1, 1));
    expired.open();

    Table deleted(&database);
    // This destination is never opened here.
    deleted.setTableName(QStringLiteral("DELHOKEN.DB"));
    Table policies(&database);
    policies.setTableName(QStringLiteral("HOKEN.DB"));
    policies.open();
    BatchMove move;
    move.setSource(&expired);
    move.setDestination(&deleted);
    move.setMode(BatchMode::AppendUpdate);
    EXPECT_EQ(move.execute(), 2);
    EXPECT_EQ(database.selectValue(s("select count(*) from DELHOKEN")).toInt(), 2);
    EXPECT_EQ(database.selectValue(s("select SYARYOU_NO from DELHOKEN where SHOUMEI_NO = 'A1'")).toString(), s("V1"));

    move.setDestination(&policies);
    // Delete removes the destination records whose keys match the source, A1 and A2, and the open
    // policies table must then be empty.
    move.setMode(BatchMode::Delete);
    EXPECT_EQ(move.execute(), 2);
    EXPECT_TRUE(policies.isEmpty()); // the open destination shows the change
}

TEST_F(EngineTest, AFailingBatchMoveStoresNothing)
{
    addPolicy(database, "A1", "V1");
    Query source(&database);
    // The UNION adds a row B1 whose CONT_DATE is NULL.
    source.setSql(s("SELECT SHOUMEI_NO, SYARYOU_NO, HOKEN_START, HOKEN_END, CONT_DATE FROM HOKEN UNION ALL "
                    "SELECT 'B1', 'V9', '2020-01-01', '2021-01-01', NULL"));
    source.open();
    Table deleted(&database);
    deleted.setTableName(QStringLiteral("DELHOKEN.DB"));
    BatchMove move;
    move.setSource(&source);
    move.setDestination(&deleted);
    move.setMode(BatchMode::Append);
    EXPECT_THROW(move.execute(), DatabaseError); // CONT_DATE is required
    // The A1 row read before B1 is not kept either, so DELHOKEN stays empty.
    EXPECT_EQ(database.selectValue(s("select count(*) from DELHOKEN")).toInt(), 0);

    // The destination takes the next move, which reports the records it appended.
    Query valid(&database);
    valid.setSql(s("SELECT SHOUMEI_NO, SYARYOU_NO, HOKEN_START, HOKEN_END, CONT_DATE FROM HOKEN"));
    valid.open();
    move.setSource(&valid);
    // The next move appends A1 alone and returns 1.
    EXPECT_EQ(move.execute(), 1);
    EXPECT_EQ(database.selectValue(s("select count(*) from DELHOKEN")).toInt(), 1);
}

// TableUpdater writes the given fields of the row found by key inside the caller's transaction.
// The table and field names are given in any letter case.
TEST_F(EngineTest, TableUpdaterChangesRecordsByKeyInTheCallersTransaction)
{
    addCustomers({{1, s("山田"), QString()}, {2, s("川田"), QString()}});
    auto open = openTable(QStringLiteral("KOKYAKU.DB"));
    {
        Database::Transaction transaction(database);
        TableUpdater updater(database, QStringLiteral("Kokyaku"), {QStringLiteral("kana")}, {QStringLiteral("ID")});
        // Eight repeats of ﾔﾏﾀﾞ plus ﾀﾛｳ are cut to the field's length, which keeps the eight
        // repeats and drops ﾀﾛｳ (see the check after the commit).
        EXPECT_EQ(updater.update({s("ﾔﾏﾀﾞﾔﾏﾀﾞﾔﾏﾀﾞﾔﾏﾀﾞﾔﾏﾀﾞﾔﾏﾀﾞﾔﾏﾀﾞﾔﾏﾀﾞﾀﾛｳ")}, {1}), 1); // 35 bytes into 32
        // A key with no row returns 0 and throws nothing.
        EXPECT_EQ(updater.update({s("ﾅｼ")}, {9}), 0);                                  // no such key
        // A required field set empty stores nothing of its record; the updater goes on.
        TableUpdater names(database, QStringLiteral("KOKYAKU"), {QStringLiteral("NAME")}, {QStringLiteral("ID")});
        EXPECT_THROW(names.update({QString()}, {2}), RequiredFieldError);
        EXPECT_EQ(names.update({s("川田二")}, {2}), 1);
        // An unknown field fails when the updater is built, before any update.
        EXPECT_THROW(TableUpdater(database, QStringLiteral("KOKYAKU"), {QStringLiteral("NONE")}, {QStringLiteral("ID")}),
                     FieldNotFoundError);
        transaction.commit();
    }
    EXPECT_EQ(database.selectValue(s("SELECT KANA FROM KOKYAKU WHERE ID = 1")).toString(), s("ﾔﾏﾀﾞﾔﾏﾀﾞﾔﾏﾀﾞﾔﾏﾀﾞﾔﾏﾀﾞﾔﾏﾀﾞﾔﾏﾀﾞﾔﾏﾀﾞ"));
    EXPECT_EQ(database.selectValue(s("SELECT NAME FROM KOKYAKU WHERE ID = 2")).toString(), s("川田二"));
    // The open table reads the changed rows again.
    open->first();
    EXPECT_EQ(open->fieldByName(QStringLiteral("KANA"))->asString(), s("ﾔﾏﾀﾞﾔﾏﾀﾞﾔﾏﾀﾞﾔﾏﾀﾞﾔﾏﾀﾞﾔﾏﾀﾞﾔﾏﾀﾞﾔﾏﾀﾞ"));

    // Without a commit nothing stays.
    {
        Database::Transaction transaction(database);
        // The transaction ends without a commit, so this update is undone and ID 2's KANA stays
        // NULL.
        TableUpdater(database, QStringLiteral("KOKYAKU"), {QStringLiteral("KANA")}, {QStringLiteral("ID")}).update({s("ｶﾜﾀﾞ")}, {2});
    }
    EXPECT_TRUE(database.selectValue(s("SELECT KANA FROM KOKYAKU WHERE ID = 2")).isNull());
}

TEST_F(EngineTest, EmptyFieldFillerFillsOnlyEmptyFieldsInTheCallersTransaction)
{
    // Row ids with gaps, added out of order: the values reach their own records.
    addCustomers({{40, s("長い名前"), QString()}, {1, s("山田"), QString()}, {2, s("川田"), s(" \u3000")},
                  {3, s("森"), s("ﾓﾘ")}, {5, s("空"), QString()}, {7, s("林"), QString()}});
    auto open = openTable(QStringLiteral("KOKYAKU.DB"));
    // The name as the value: 長い名前 repeated past KANA's 32 bytes is cut there at a whole character;
    // 空 gives no value and keeps its field.
    const EmptyFieldFiller::Compute compute = [](std::string_view name, std::string &value) {
        // 長い名前 is appended five times and every other name once. Four repeats remain after the cut
        // to the field's length.
        for (int i = 0; i < (name == "長い名前" ? 5 : 1); ++i)
            value.append(name);
        return name != "空";
    };
    {
        Database::Transaction transaction(database);
        EmptyFieldFiller filler(database, QStringLiteral("Kokyaku"), QStringLiteral("kana"), QStringLiteral("name"));
        // 5 empty fields: IDs 1, 2, 5, 7 and 40. ID 3 already has ﾓﾘ.
        EXPECT_EQ(filler.count(), 5);
        // A field given a value after the count keeps it.
        database.execute(s("UPDATE KOKYAKU SET KANA = 'ﾊﾔｼ' WHERE ID = 7"));
        // The look-ahead is told each source but the first before compute gets it.
        std::vector<std::string> computed, told;
        const auto recording = [&](std::string_view name, std::string &value) {
            computed.emplace_back(name);
            return compute(name, value);
        };
        // fill returns 3 for IDs 1, 2 and 40. ID 5 is declined by compute and ID 7 was filled in
        // between, so compute sees four names.
        EXPECT_EQ(filler.fill(recording, [&](std::string_view name) { told.emplace_back(name); }), 3);
        ASSERT_EQ(computed.size(), 4u);
        EXPECT_EQ(told, std::vector<std::string>(computed.begin() + 1, computed.end()));
        EXPECT_THROW(EmptyFieldFiller(database, QStringLiteral("KOKYAKU"), QStringLiteral("NONE"), QStringLiteral("NAME")),
                     FieldNotFoundError);
        transaction.commit();
    }
    struct Case {
        int id;
        const char *kana;
    } cases[] = {{1, "山田"}, {2, "川田"}, {3, "ﾓﾘ"}, {40, "長い名前長い名前長い名前長い名前"}, {5, ""}, {7, "ﾊﾔｼ"}};
    for (const Case &c : cases)
        EXPECT_EQ(database.selectValue(s("SELECT KANA FROM KOKYAKU WHERE ID = %1").arg(c.id)).toString(), s(c.kana)) << c.id;
    open->first();
    EXPECT_EQ(open->fieldByName(QStringLiteral("KANA"))->asString(), s("山田"));

    // A failure in the computation ends the fill: the records it filled before go back too, also those of
    // the chunks it had written already.
    database.execute(s("WITH RECURSIVE n(i) AS (SELECT 100 UNION ALL SELECT i + 1 FROM n WHERE i < 5099) "
                       "INSERT INTO KOKYAKU (ID, NAME) SELECT i, 'N' || i FROM n"));
    database.execute(s("UPDATE KOKYAKU SET KANA = NULL"));
    {
        Database::Transaction transaction(database);
        EmptyFieldFiller filler(database, QStringLiteral("KOKYAKU"), QStringLiteral("KANA"), QStringLiteral("NAME"));
        EXPECT_THROW(filler.fill([](std::string_view name, std::string &value) {
            if (name == "N5000")
                throw std::runtime_error("no reading");
            value = "x";
            return true;
        }),
                     std::runtime_error);
        // The commit still runs after the throw, and yet no KANA is left filled.
        transaction.commit();
    }
    EXPECT_EQ(database.selectValue(s("SELECT COUNT(*) FROM KOKYAKU WHERE KANA IS NOT NULL")).toInt(), 0);
}

// The open INFO table must follow an added column and its index, their removal, and a failing
// change.
TEST_F(EngineTest, AddedColumnWithItsIndexRoundTrips)
{
    addCustomers({{1, s("山田"), QString()}});
    database.execute(s("INSERT INTO \"Info.DB\" (ID, Nenga) VALUES (1, 'Y')"));
    auto info = openTable(QStringLiteral("INFO.DB"));
    const int fixed = info->fieldCount();

    database.execute(s("ALTER TABLE \"Info.DB\" ADD 釣り CHAR(1)"));
    database.execute(s("CREATE INDEX 釣り ON \"Info.DB\" (釣り)"));
    database.execute(s("UPDATE \"Info.DB\" SET 釣り='N'"));
    // The open table gains the column as a String of size 1 with the value 'N', and the index 釣り
    // comes last in its list.
    EXPECT_EQ(info->fieldCount(), fixed + 1); // the open table shows the new column
    Field *added = info->fieldByName(s("釣り"));
    EXPECT_EQ(added->dataType(), FieldType::String);
    EXPECT_EQ(added->size(), 1);
    EXPECT_EQ(added->asString(), QStringLiteral("N"));
    EXPECT_EQ(info->indexes().last().name, s("釣り"));

    database.execute(s("ALTER TABLE \"Info.DB\" DROP 釣り"));
    EXPECT_EQ(info->fieldCount(), fixed);
    EXPECT_EQ(info->findField(s("釣り")), nullptr);
    // Dropping the column also removes its index, leaves one index, and keeps Nenga's data.
    EXPECT_EQ(info->indexes().size(), 1);
    EXPECT_EQ(info->fieldByName(QStringLiteral("Nenga"))->asString(), QStringLiteral("Y"));

    // A failing structure change leaves the table as it was.
    EXPECT_THROW(database.execute(s("ALTER TABLE \"Info.DB\" DROP NOSUCH")), SqlError);
    EXPECT_EQ(info->fieldCount(), fixed);
}

// Three hundred rows are added, so emptyTable has real data to remove. The table keeps its 18
// fields.
TEST_F(EngineTest, EmptyAndPackKeepTheStructure)
{
    QList<std::tuple<int, QString, QString>> rows;
    for (int i = 1; i <= 300; ++i)
        rows.append({i, QStringLiteral("N%1").arg(i), QString()});
    addCustomers(rows);
    auto table = openTable(QStringLiteral("KOKYAKU.DB"));
    table->emptyTable();
    EXPECT_TRUE(table->isEmpty());
    EXPECT_EQ(table->fieldCount(), 18);

    addCustomers({{7, s("山田"), QString()}});
    // Packing fails with DatabaseBusyError while this fixture's table is still open. Only after
    // close does the pack succeed.
    EXPECT_THROW(database.packTable(QStringLiteral("Kokyaku.db")), DatabaseBusyError); // open elsewhere
    table->close();
    database.packTable(QStringLiteral("Kokyaku.db"));
    table->open();
    EXPECT_EQ(table->recordCount(), 1);
    EXPECT_EQ(table->fieldByName(QStringLiteral("NAME"))->asString(), s("山田"));
    // After the pack, the single row remains and the first index is still on ID.
    EXPECT_EQ(table->indexes().at(0).fields, QStringList{QStringLiteral("ID")});
}
