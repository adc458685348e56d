#include "enginetest.h"

#include "batchmove.h"
#include "sqlite_p.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <random>

using namespace db;

namespace {

constexpr int kCustomers = 40;
constexpr int kFamily = 20;

// Writes until it is killed: posts to the customers, copies them to another table with a batch move,
// and adds or drops a column of the family table, each as the program does it.
[[noreturn]] void writeUntilKilled(const QString &folder)
{
    try {
        Database database;
        database.setFolder(folder);
        database.open();
        Table customers(&database);
        customers.setTableName(QStringLiteral("KOKYAKU.DB"));
        customers.open();
        Table print(&database);
        print.setTableName(QStringLiteral("Copied.DB"));
        BatchMove move;
        move.setSource(&customers);
        move.setDestination(&print);
        move.setMode(BatchMode::Copy);
        // A writer killed before left the column added or not.
        detail::Statement column(database.handle(), QStringLiteral("SELECT count(*) FROM pragma_table_info('KAZOKU') WHERE name = 'EXTRA'"));
        bool extra = column.step() && column.int64(0) > 0;
        column.finalize();
        for (int i = 1;; ++i) {
            switch (i % 3) {
            case 0:
                customers.locate(QStringLiteral("ID"), i % kCustomers + 1);
                customers.edit();
                customers.setFieldText(QStringLiteral("KANA"), QString::number(i));
                customers.post();
                break;
            case 1:
                move.execute();
                break;
            default:
                database.execute(extra ? QStringLiteral("ALTER TABLE \"Kazoku.db\" DROP EXTRA")
                                       : QStringLiteral("ALTER TABLE \"Kazoku.db\" ADD EXTRA CHAR(4)"));
                extra = !extra;
                break;
            }
        }
    } catch (...) {
    }
    _exit(1);
}

} // namespace

// A process killed at any moment while it writes leaves a database that passes the integrity check and
// whose every table holds either the state before or after the interrupted change.
TEST_F(EngineTest, AKilledWriterLeavesEveryTableInItsOldOrNewState)
{
    {
        Database::Transaction transaction(database);
        for (int id = 1; id <= kCustomers; ++id)
            database.execute(QStringLiteral("INSERT INTO \"KOKYAKU.DB\" (ID, NAME) VALUES (:I, :N)"),
                             {{QStringLiteral("I"), id}, {QStringLiteral("N"), QStringLiteral("n%1").arg(id)}});
        for (int no = 1; no <= kFamily; ++no)
            database.execute(QStringLiteral("INSERT INTO \"Kazoku.db\" (ID, KAZOKU_NO, NAME) VALUES (1, :K, :N)"),
                             {{QStringLiteral("K"), no}, {QStringLiteral("N"), QStringLiteral("f%1").arg(no)}});
        transaction.commit();
    }
    const QString folder = database.folder();
    database.close();

    std::mt19937 random(12345);
    for (int round = 0; round < 40; ++round) {
        SCOPED_TRACE(round);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0)
            writeUntilKilled(folder);
        usleep(useconds_t(5000 + random() % 60000));
        kill(child, SIGKILL);
        int status = 0;
        waitpid(child, &status, 0);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the writer stopped by itself";

        Database check;
        check.setFolder(folder);
        check.open();
        sqlite3 *connection = check.handle();
        detail::Statement integrity(connection, QStringLiteral("PRAGMA integrity_check"));
        ASSERT_TRUE(integrity.step());
        EXPECT_EQ(integrity.value(0).toString(), QStringLiteral("ok"));
        integrity.finalize();

        auto single = [&](const QString &sql) {
            detail::Statement statement(connection, sql);
            return statement.step() ? statement.value(0) : QVariant();
        };
        EXPECT_EQ(single(QStringLiteral("SELECT count(*) FROM KOKYAKU WHERE NAME = 'n' || ID")).toInt(), kCustomers);
        EXPECT_EQ(single(QStringLiteral("SELECT count(*) FROM KOKYAKU WHERE KANA IS NOT NULL AND CAST(KANA AS INTEGER) || '' <> KANA")).toInt(), 0);
        // The copy is there whole or not at all.
        if (check.hasTable(QStringLiteral("Copied.DB"))) {
            EXPECT_EQ(single(QStringLiteral("SELECT count(*) FROM \"Copied\"")).toInt(), kCustomers);
            EXPECT_EQ(single(QStringLiteral("SELECT count(*) FROM \"Copied\" WHERE NAME = 'n' || ID")).toInt(), kCustomers);
        }
        // The family table keeps its rows, with or without the added column.
        EXPECT_EQ(single(QStringLiteral("SELECT count(*) FROM KAZOKU WHERE NAME = 'f' || KAZOKU_NO")).toInt(), kFamily);
        const int columns = single(QStringLiteral("SELECT count(*) FROM pragma_table_info('KAZOKU')")).toInt();
        EXPECT_TRUE(columns == 7 || columns == 8) << columns;
    }
    database.open();
}
