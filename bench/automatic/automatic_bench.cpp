// The automatic removal of expired insurance policies on 100,000 policies of which 50,000 ended before
// the cut-off date, beside raw SQLite doing the same move on the same file.
//   Removal_Ours  - AutomaticProcessing::removeExpiredPolicies through the data module (HOKEN.DB open
//                   as in the program): the expired policies into DELHOKEN.DB, then out of HOKEN.DB.
//   Removal_Raw   - one transaction: INSERT OR REPLACE INTO DELHOKEN ... SELECT ... WHERE HOKEN_END < ?,
//                   DELETE FROM HOKEN WHERE HOKEN_END < ?.
// Between runs (untimed) the policies are put back. The ratio (ours / raw) of the medians is printed.

#include "benchsupport.h"
#include "automatic.h"
#include "bikemodule.h"
#include "eventloop.h"
#include "messages.h"
#include "registry.h"
#include "table.h"

#include <QApplication>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdio>
#include <string>

namespace {

constexpr int kPolicies = 100'000; // every second one ended in 1999
const QDate kCutOff(2000, 1, 1);

void prepare()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    sqlite3 *connection = nullptr;
    sqlite3_open(bench::shopDatabaseFile().constData(), &connection);
    bench::exec(connection, "BEGIN");
    bench::exec(connection, ("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " + std::to_string(kPolicies)
                      + ") INSERT INTO HOKEN (SHOUMEI_NO, SYARYOU_NO, SYATAI_NO, ID, HC_CODE, HOKEN_START, HOKEN_END, "
                        "CONT_DATE) SELECT printf('JB%010d', i), printf('浜松 %06d', i), printf('AF%08d', i), i % 30000 + 1, "
                        "1 + i % 3, '1998-01-01', CASE WHEN i % 2 = 0 THEN date('1999-01-01', '+' || (i % 300) || ' days') "
                        "ELSE date('2001-01-01', '+' || (i % 300) || ' days') END, '1997-12-25' FROM n")
                         .c_str());
    bench::exec(connection, "COMMIT");
    bench::exec(connection, "ANALYZE");
    sqlite3_close(connection);
}

// Puts the moved policies back into HOKEN.DB and empties DELHOKEN.DB.
void restore()
{
    sqlite3 *connection = nullptr;
    sqlite3_open(bench::shopDatabaseFile().constData(), &connection);
    sqlite3_busy_timeout(connection, 5000);
    bench::exec(connection, "BEGIN IMMEDIATE");
    bench::exec(connection, "INSERT OR REPLACE INTO HOKEN SELECT * FROM DELHOKEN");
    bench::exec(connection, "DELETE FROM DELHOKEN");
    bench::exec(connection, "COMMIT");
    sqlite3_close(connection);
}

void Removal_Ours(benchmark::State &state)
{
    prepare();
    bench::QuietMessages messages(msg::Answer::No, true);
    msg::install(&messages);
    {
        BikeModule module;
        module.start(false);
        Registry registry;
        AutomaticProcessing processing(module, registry, {});
        for (auto _ : state) {
            const int moved = processing.removeExpiredPolicies(kCutOff);
            if (moved != kPolicies / 2) {
                state.SkipWithError("not every expired policy moved");
                break;
            }
            state.PauseTiming();
            restore();
            module.HokenTable()->refresh();
            state.ResumeTiming();
        }
    }
    msg::install(nullptr);
}

void Removal_Raw(benchmark::State &state)
{
    prepare();
    sqlite3 *connection = nullptr;
    sqlite3_open(bench::shopDatabaseFile().constData(), &connection);
    sqlite3_busy_timeout(connection, 5000);
    const char *columns = "SHOUMEI_NO, SYARYOU_NO, SYATAI_NO, ID, HC_CODE, HOKEN_START, HOKEN_END, CONT_DATE";
    const std::string insert = std::string("INSERT OR REPLACE INTO DELHOKEN (") + columns + ") SELECT " + columns
                             + " FROM HOKEN WHERE HOKEN_END < ?";
    for (auto _ : state) {
        bench::exec(connection, "BEGIN IMMEDIATE");
        for (const char *sql : {insert.c_str(), "DELETE FROM HOKEN WHERE HOKEN_END < ?"}) {
            sqlite3_stmt *statement = nullptr;
            sqlite3_prepare_v2(connection, sql, -1, &statement, nullptr);
            sqlite3_bind_text(statement, 1, "2000-01-01", -1, SQLITE_STATIC);
            sqlite3_step(statement);
            sqlite3_finalize(statement);
        }
        bench::exec(connection, "COMMIT");
        if (sqlite3_changes(connection) != kPolicies / 2) {
            state.SkipWithError("not every expired policy moved");
            break;
        }
        state.PauseTiming();
        restore();
        state.ResumeTiming();
    }
    sqlite3_close(connection);
}

BENCHMARK(Removal_Ours)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(Removal_Raw)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    useQtEventLoop(); // as the program runs
    QApplication app(argc, argv);
    return bench::runAndReport(argc, argv, "Removal of expired policies", {{"Removal", "Removal_Ours", "Removal_Raw", 2.0}});
}
