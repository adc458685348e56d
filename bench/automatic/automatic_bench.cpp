// The automatic removal of expired insurance policies on 100,000 policies of which 50,000 ended before
// the cut-off date, beside raw SQLite doing the same move on the same file.
//   Removal_Ours  - AutomaticProcessing::removeExpiredPolicies through the data module (HOKEN.DB open
//                   as in the program): the expired policies into DELHOKEN.DB, then out of HOKEN.DB.
//   Removal_Raw   - one transaction: INSERT OR REPLACE INTO DELHOKEN ... SELECT ... WHERE HOKEN_END < ?,
//                   DELETE FROM HOKEN WHERE HOKEN_END < ?.
// Between runs (untimed) the policies are put back. The ratio (ours / raw) of the medians is printed.

#include "aliases.h"
#include "automatic.h"
#include "bikemodule.h"
#include "catalogue.h"
#include "database.h"
#include "messages.h"
#include "registry.h"
#include "table.h"

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdio>
#include <map>
#include <string>

namespace {

constexpr int kPolicies = 100'000; // every second one ended in 1999
const QDate kCutOff(2000, 1, 1);

class QuietMessages final : public msg::Service {
public:
    msg::Answer show(msg::Kind, const QString &text, msg::Buttons, const QString &) override
    {
        std::fprintf(stderr, "message: %s\n", text.toUtf8().constData());
        return msg::Answer::No;
    }
    void beep(msg::Beep) override {}
    void pushBusy() override {}
    void popBusy() override {}
};

QTemporaryDir &home()
{
    static QTemporaryDir dir;
    return dir;
}

QByteArray databaseFile()
{
    return QDir(db::aliases::folder(QStringLiteral("Vova"))).filePath(db::Database::fileNameInFolder()).toUtf8();
}

void exec(sqlite3 *connection, const char *sql)
{
    char *error = nullptr;
    if (sqlite3_exec(connection, sql, nullptr, nullptr, &error) != SQLITE_OK) {
        std::fprintf(stderr, "%s\n", error);
        sqlite3_free(error);
    }
}

void prepare()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    qputenv("BIKE_HOME", QFile::encodeName(home().path()));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home().filePath(QStringLiteral(".config"))));
    db::catalogue::createDatabaseFolder(db::aliases::folder(QStringLiteral("Vova")));
    sqlite3 *connection = nullptr;
    sqlite3_open(databaseFile().constData(), &connection);
    exec(connection, "BEGIN");
    exec(connection, ("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " + std::to_string(kPolicies)
                      + ") INSERT INTO HOKEN (SHOUMEI_NO, SYARYOU_NO, SYATAI_NO, ID, HC_CODE, HOKEN_START, HOKEN_END, "
                        "CONT_DATE) SELECT printf('JB%010d', i), printf('浜松 %06d', i), printf('AF%08d', i), i % 30000 + 1, "
                        "1 + i % 3, '1998-01-01', CASE WHEN i % 2 = 0 THEN date('1999-01-01', '+' || (i % 300) || ' days') "
                        "ELSE date('2001-01-01', '+' || (i % 300) || ' days') END, '1997-12-25' FROM n")
                         .c_str());
    exec(connection, "COMMIT");
    exec(connection, "ANALYZE");
    sqlite3_close(connection);
}

// Puts the moved policies back into HOKEN.DB and empties DELHOKEN.DB.
void restore()
{
    sqlite3 *connection = nullptr;
    sqlite3_open(databaseFile().constData(), &connection);
    sqlite3_busy_timeout(connection, 5000);
    exec(connection, "BEGIN IMMEDIATE");
    exec(connection, "INSERT OR REPLACE INTO HOKEN SELECT * FROM DELHOKEN");
    exec(connection, "DELETE FROM DELHOKEN");
    exec(connection, "COMMIT");
    sqlite3_close(connection);
}

void Removal_Ours(benchmark::State &state)
{
    prepare();
    QuietMessages messages;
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
    sqlite3_open(databaseFile().constData(), &connection);
    sqlite3_busy_timeout(connection, 5000);
    const char *columns = "SHOUMEI_NO, SYARYOU_NO, SYATAI_NO, ID, HC_CODE, HOKEN_START, HOKEN_END, CONT_DATE";
    const std::string insert = std::string("INSERT OR REPLACE INTO DELHOKEN (") + columns + ") SELECT " + columns
                             + " FROM HOKEN WHERE HOKEN_END < ?";
    for (auto _ : state) {
        exec(connection, "BEGIN IMMEDIATE");
        for (const char *sql : {insert.c_str(), "DELETE FROM HOKEN WHERE HOKEN_END < ?"}) {
            sqlite3_stmt *statement = nullptr;
            sqlite3_prepare_v2(connection, sql, -1, &statement, nullptr);
            sqlite3_bind_text(statement, 1, "2000-01-01", -1, SQLITE_STATIC);
            sqlite3_step(statement);
            sqlite3_finalize(statement);
        }
        exec(connection, "COMMIT");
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

class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run> &runs) override
    {
        for (const Run &run : runs) {
            times[run.benchmark_name()] = run.GetAdjustedRealTime();
            cpuTimes[run.benchmark_name()] = run.GetAdjustedCPUTime();
        }
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> times;
    std::map<std::string, double> cpuTimes;
};

} // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);

    // The medians when the runs were repeated (--benchmark_repetitions), else the single runs.
    // (Names carry the iteration count: "Removal_Ours/iterations:3".)
    auto time = [](const std::map<std::string, double> &times, const std::string &name) {
        const std::string run = name + "/iterations:3";
        auto it = times.find(run + "_median");
        return it != times.end() ? it : times.find(run);
    };
    const auto x = time(reporter.times, "Removal_Ours");
    const auto y = time(reporter.times, "Removal_Raw");
    const auto cx = time(reporter.cpuTimes, "Removal_Ours");
    const auto cy = time(reporter.cpuTimes, "Removal_Raw");
    if (x != reporter.times.end() && y != reporter.times.end() && y->second > 0 && cy->second > 0)
        std::printf("\nRemoval_Ours / Removal_Raw = %.2f (CPU %.2f)\n", x->second / y->second, cx->second / cy->second);
    benchmark::Shutdown();
    return 0;
}
