// The interest flags on 100,000 customers beside raw SQLite running the same statements on the same file.
//   Add      - a shop flag added: column, index, every record set to "N", the catalogue written; raw: the
//              ALTER TABLE, CREATE INDEX and UPDATE in one transaction.
//   Rename   - the flag renamed: new column with its index, values copied, old column dropped (its index
//              first), the catalogue written; raw: the same statements in one transaction.
//   Delete   - the flag deleted; raw: DROP INDEX and ALTER TABLE DROP COLUMN in one transaction.
//   All/Any  - the flag selection over 19 flags (ten fixed and nine of the shop's): the statement opened as
//              the browser's selection and counted, the first screen read; raw: the same statement stepped.
// The ratios (ours / raw) are printed at the end.

#include "benchsupport.h"
#include "database.h"
#include "field.h"
#include "inifile.h"
#include "interestflags.h"
#include "query.h"

#include <QCoreApplication>
#include <QDir>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdio>

namespace {

// The number of KOKYAKU rows that prepare writes, with IDs 1 to 100,000; the INFO rows follow one
// per customer.
constexpr int kCustomers = 100'000;
// Both selection sides read only this many rows cell by cell, standing for the first screen; the
// rest are stepped or counted.
constexpr int kScreenRows = 30;

// Engine::columns and writeCatalogue both read this path, so what one writes the next FlagColumns
// sees.
QString iniPath() { return QDir(bench::home().path()).filePath(QStringLiteral("Vova.INI")); }

// The catalogue with `shopFlags` flags F1 ... Fn.
void writeCatalogue(int shopFlags)
{
    IniFile ini(iniPath());
    ini.writeInteger(QStringLiteral("InfoField_0"), QStringLiteral("Top"), 184);
    // With shopFlags 0 the list stays empty and the catalogue names no shop flag.
    QStringList names;
    for (int k = 1; k <= shopFlags; ++k)
        names.append(QStringLiteral("F%1").arg(k));
    interest::Catalogue(iniPath()).write(names);
}

void prepare()
{
    // Engine and Raw both call prepare, so whichever benchmark runs first fills the file, and the
    // later ones reuse its rows.
    static bool done = false;
    if (done)
        return;
    done = true;
    sqlite3 *connection = nullptr;
    sqlite3_open(bench::shopDatabaseFile().constData(), &connection);
    bench::exec(connection, QStringLiteral("BEGIN"));
    // printf pads the number to six digits, so customer 42 is named 顧客000042.
    bench::exec(connection, QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
                                    "INSERT INTO KOKYAKU (ID, NAME, KANA, BIRTHDAY, ADDRESS1) "
                                    "SELECT i, printf('顧客%06d', i), 'ｺｷｬｸ', date('1950-01-01', '+' || (i % 20000) || ' days'), "
                                    "'静岡県浜松市中区' FROM n")
                         .arg(kCustomers));
    // Each fixed flag is set for about one customer in three, by a different rule each.
    bench::exec(connection, QStringLiteral("INSERT INTO INFO (ID, BB_Syumi, BB_Work, BB_Family, SB_Syumi, SB_Work, SB_Family, "
                                    "BY_Syumi, BY_Work, BY_Family, Nenga) SELECT ID, "
                                    "CASE WHEN ID % 3 = 0 THEN 'Y' ELSE 'N' END, CASE WHEN ID % 5 < 2 THEN 'Y' ELSE 'N' END, "
                                    "CASE WHEN ID % 7 < 2 THEN 'Y' ELSE 'N' END, CASE WHEN ID % 11 < 4 THEN 'Y' ELSE 'N' END, "
                                    "CASE WHEN ID % 13 < 4 THEN 'Y' ELSE 'N' END, CASE WHEN ID % 17 < 6 THEN 'Y' ELSE 'N' END, "
                                    "CASE WHEN ID % 19 < 6 THEN 'Y' ELSE 'N' END, CASE WHEN ID % 23 < 8 THEN 'Y' ELSE 'N' END, "
                                    "CASE WHEN ID % 29 < 10 THEN 'Y' ELSE 'N' END, CASE WHEN ID % 2 = 0 THEN 'Y' ELSE 'N' END "
                                    "FROM KOKYAKU"));
    bench::exec(connection, QStringLiteral("COMMIT"));
    sqlite3_close(connection);
    // The run starts with no shop flag in the catalogue, so the first Add finds only the ten fixed
    // columns.
    writeCatalogue(0);
}

// Opens the shop database under the alias Vova. columns() builds a new FlagColumns from the
// catalogue on every call, so each add or apply starts from the catalogue the previous call wrote.
struct Engine {
    db::Database database;
    Engine()
    {
        prepare();
        database.setAliasName(QStringLiteral("Vova"));
        database.open();
    }
    interest::FlagColumns columns() { return interest::FlagColumns(database, interest::Catalogue(iniPath())); }
};

// Its own SQLite connection on the same file. Each statement group runs in one transaction through
// bench::exec, and the double quotes let names such as ORDER or 通勤 用 stand as column and index
// names.
struct Raw {
    sqlite3 *connection = nullptr;
    Raw()
    {
        prepare();
        sqlite3_open(bench::shopDatabaseFile().constData(), &connection);
    }
    ~Raw() { sqlite3_close(connection); }
    void add(const QString &name)
    {
        bench::exec(connection, QStringLiteral("BEGIN; ALTER TABLE INFO ADD COLUMN \"%1\" CHAR(1); "
                                        "CREATE INDEX \"INFO.%1\" ON INFO (\"%1\"); UPDATE INFO SET \"%1\" = 'N'; COMMIT")
                             .arg(name));
    }
    void rename(const QString &from, const QString &to)
    {
        // The old index is dropped before its column because SQLite refuses to drop a column that
        // an index still uses.
        bench::exec(connection, QStringLiteral("BEGIN; ALTER TABLE INFO ADD COLUMN \"%2\" CHAR(1); "
                                        "CREATE INDEX \"INFO.%2\" ON INFO (\"%2\"); UPDATE INFO SET \"%2\" = \"%1\"; "
                                        "DROP INDEX \"INFO.%1\"; ALTER TABLE INFO DROP COLUMN \"%1\"; COMMIT")
                             .arg(from, to));
    }
    void drop(const QString &name)
    {
        bench::exec(connection, QStringLiteral("BEGIN; DROP INDEX \"INFO.%1\"; ALTER TABLE INFO DROP COLUMN \"%1\"; COMMIT").arg(name));
    }
};

// Only the add is timed. apply({}) keeps no shop flag, which removes ORDER again untimed, so every
// iteration adds to the same schema.
void Ours_Add(benchmark::State &state)
{
    Engine engine;
    for (auto _ : state) {
        engine.columns().add(QStringLiteral("ORDER"));
        state.PauseTiming();
        engine.columns().apply({});
        state.ResumeTiming();
    }
}

// The untimed drop returns INFO to its columns without ORDER before the next add.
void Raw_Add(benchmark::State &state)
{
    Raw raw;
    for (auto _ : state) {
        raw.add(QStringLiteral("ORDER"));
        state.PauseTiming();
        raw.drop(QStringLiteral("ORDER"));
        state.ResumeTiming();
    }
}

// The untimed add gives each iteration a fresh ORDER column; the timed apply renames it, and
// apply({}) then removes the renamed flag untimed.
void Ours_Rename(benchmark::State &state)
{
    Engine engine;
    for (auto _ : state) {
        state.PauseTiming();
        engine.columns().add(QStringLiteral("ORDER"));
        state.ResumeTiming();
        engine.columns().apply({{QStringLiteral("ORDER"), QStringLiteral("通勤 用")}});
        state.PauseTiming();
        engine.columns().apply({});
        state.ResumeTiming();
    }
}

// Mirrors Ours_Rename: only the copy to the new column and the drop of the old one are timed.
void Raw_Rename(benchmark::State &state)
{
    Raw raw;
    for (auto _ : state) {
        state.PauseTiming();
        raw.add(QStringLiteral("ORDER"));
        state.ResumeTiming();
        raw.rename(QStringLiteral("ORDER"), QStringLiteral("通勤 用"));
        state.PauseTiming();
        raw.drop(QStringLiteral("通勤 用"));
        state.ResumeTiming();
    }
}

// Here apply({}) is itself the timed deletion of the ORDER flag added while timing is paused.
void Ours_Delete(benchmark::State &state)
{
    Engine engine;
    for (auto _ : state) {
        state.PauseTiming();
        engine.columns().add(QStringLiteral("ORDER"));
        state.ResumeTiming();
        engine.columns().apply({});
    }
}

// The column is added untimed and only its index and column drop are measured.
void Raw_Delete(benchmark::State &state)
{
    Raw raw;
    for (auto _ : state) {
        state.PauseTiming();
        raw.add(QStringLiteral("ORDER"));
        state.ResumeTiming();
        raw.drop(QStringLiteral("ORDER"));
    }
}

// The nine shop flags for the selection, set for about one customer in four each.
void shopFlagsForSelection(Engine &engine)
{
    // The check goes by count only: any catalogue of nine names is taken as F1 to F9 already set.
    if (interest::Catalogue(iniPath()).read().size() == 9)
        return;
    // Existing shop flags are cleared first; each add then sets the column to N, and the update
    // marks one customer in four, for F1 the IDs 3, 7, 11 and so on.
    engine.columns().apply({});
    for (int k = 1; k <= 9; ++k) {
        engine.columns().add(QStringLiteral("F%1").arg(k));
        engine.database.execute(QStringLiteral("UPDATE INFO SET [F%1] = 'Y' WHERE (ID + %1) % 4 = 0").arg(k));
    }
}

// Nineteen flags: the fixed ones from interest::fixedFlags plus F1 to F9, each with its second
// member written with a leading space.
QList<interest::TickedFlag> allNineteen()
{
    QList<interest::TickedFlag> ticked = interest::fixedFlags();
    for (int k = 1; k <= 9; ++k)
        ticked.append({QStringLiteral("F%1").arg(k), QStringLiteral(" F%1").arg(k)});
    return ticked;
}

// Each iteration builds, opens and counts a new read-only query, then reads the display text of
// every field for the first kScreenRows rows, as the browser would paint them.
void selectOurs(benchmark::State &state, const interest::FlagSelection &selection)
{
    Engine engine;
    shopFlagsForSelection(engine);
    for (auto _ : state) {
        db::Query query(&engine.database);
        query.setRequestLive(false);
        query.setSql(selection.sql);
        query.open();
        benchmark::DoNotOptimize(query.recordCount());
        for (int i = 0; i < kScreenRows && !query.eof(); ++i) {
            for (int c = 0; c < query.fieldCount(); ++c)
                benchmark::DoNotOptimize(query.field(c)->displayText());
            query.next();
        }
    }
}

// The Engine lives in its own block, so the shop flags are set and its database is gone before the
// raw connection opens.
void selectRaw(benchmark::State &state, const interest::FlagSelection &selection)
{
    {
        Engine engine;
        shopFlagsForSelection(engine);
    }
    Raw raw;
    db::Database translator;
    translator.setAliasName(QStringLiteral("Vova"));
    translator.open();
    // The program's own translation of the selection gives the SQLite text once, outside the timed
    // loop, so both sides run the same statement.
    const QByteArray sql = translator.translate(selection.sql).sql.toUtf8();
    translator.close();
    for (auto _ : state) {
        sqlite3_stmt *statement = nullptr;
        sqlite3_prepare_v2(raw.connection, sql.constData(), -1, &statement, nullptr);
        int rows = 0;
        while (sqlite3_step(statement) == SQLITE_ROW) {
            // Rows 0 to 29 have their cells read; later rows are only stepped and counted, as the
            // recordCount of the other side counts them.
            if (rows++ < kScreenRows) {
                for (int c = 0; c < sqlite3_column_count(statement); ++c)
                    benchmark::DoNotOptimize(sqlite3_column_text(statement, c));
            }
        }
        sqlite3_finalize(statement);
        benchmark::DoNotOptimize(rows);
    }
}

// The second argument of flagSelection is true for All and false for Any; both use the same
// nineteen flags.
void Ours_All(benchmark::State &state) { selectOurs(state, interest::flagSelection(allNineteen(), true)); }
void Raw_All(benchmark::State &state) { selectRaw(state, interest::flagSelection(allNineteen(), true)); }
void Ours_Any(benchmark::State &state) { selectOurs(state, interest::flagSelection(allNineteen(), false)); }
void Raw_Any(benchmark::State &state) { selectRaw(state, interest::flagSelection(allNineteen(), false)); }

// Each schema change rewrites 100,000 rows, so these runs are held to three iterations each.
BENCHMARK(Ours_Add)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(Raw_Add)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(Ours_Rename)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(Raw_Rename)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(Ours_Delete)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(Raw_Delete)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(Ours_All)->Unit(benchmark::kMillisecond);
BENCHMARK(Raw_All)->Unit(benchmark::kMillisecond);
BENCHMARK(Ours_Any)->Unit(benchmark::kMillisecond);
BENCHMARK(Raw_Any)->Unit(benchmark::kMillisecond);

} // namespace

// The last number of each row is the ratio target that ours over raw is compared against in the
// printed report.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    return bench::runAndReport(argc, argv, "Interest flags over 100,000 customers",
                               {{"Add", "Ours_Add", "Raw_Add", 2.0},
                                {"Rename", "Ours_Rename", "Raw_Rename", 2.0},
                                {"Delete", "Ours_Delete", "Raw_Delete", 2.0},
                                {"All", "Ours_All", "Raw_All", 1.5},
                                {"Any", "Ours_Any", "Raw_Any", 1.5}});
}
