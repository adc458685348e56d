// Every shipped predefined selection (KokyakuSQL.ini and DoduRUR.INI) on 100,000 customers and 300,000
// vehicles (100,000 each of mopeds, bicycles and inspected motorcycles) with 100,000 insurance policies,
// beside raw SQLite running the translated statement with the same parameters on the same file.
//   Ours - the section read, its statement and parameters built, run as the browser's selection, the rows
//          counted and the first screen's display texts read.
//   Raw  - the translated statement prepared, the same parameters bound, every row stepped and the first
//          screen's columns read.
// The ratios (ours / raw) are printed at the end, target 1.5.

#include "benchsupport.h"
#include "database.h"
#include "field.h"
#include "inifile.h"
#include "predefinedselection.h"
#include "query.h"
#include "table.h"

#include <QCoreApplication>
#include <QDir>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdio>

namespace {

// Row count for each of the five inserts; every vehicle and policy owner is taken modulo this
// value plus one, so each owner ID falls in 1..kCustomers and matches a KOKYAKU row.
constexpr int kCustomers = 100'000;
// Number of leading rows whose texts both runs read, so Ours and Raw do the same first-screen
// work.
constexpr int kScreenRows = 30;
// Fixed date handed to prepare and apply on both sides, so date-relative sections pick the same
// rows on every run whatever the clock says.
const QDate kToday(2025, 6, 15);

// Fills the shop database once per process; every run calls it before its timed loop, so only the
// first run of the binary pays for the inserts.
void prepare()
{
    static bool done = false;
    if (done)
        return;
    // Set before the inserts, so a later call returns at once even if an insert failed part way.
    done = true;
    sqlite3 *connection = nullptr;
    sqlite3_open(bench::shopDatabaseFile().constData(), &connection);
    // All five inserts share one transaction and are committed once at the end.
    bench::exec(connection, QStringLiteral("BEGIN"));
    // Recursive CTE yielding i = 1..kCustomers (1 through 100,000), prefixed to each INSERT so
    // every table gets that many rows.
    const QString numbers = QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) ").arg(kCustomers);
    // Customers born over 55 years, registered over 15 years, in 50 towns of 20 postal areas.
    bench::exec(connection, numbers + QStringLiteral(
        "INSERT INTO KOKYAKU (ID, NAME, KANA, BIRTHDAY, POST_CODE, ADDRESS1, TEL, RGIST_DATE) "
        "SELECT i, printf('顧客%06d', i), printf('ｺｷｬｸ%06d', i), date('1950-01-01', '+' || ((i * 7919) % 20000) || ' days'), "
        "printf('43%d-%04d', i % 20, i % 1000), printf('静岡県浜松市町%02d %d-%d', i % 50, i % 97, i % 13), "
        "printf('053-%03d-%04d', i % 1000, i % 9973), date('2010-06-15', '+' || ((i * 104729) % 5480) || ' days') FROM n"));
    // Registration date shared by mopeds, bicycles and big bikes: (i * 31) mod 5480 days after
    // 2010-06-15, e.g. i = 200 gives 6200 mod 5480 = 720 days.
    const QString vehicle = QStringLiteral("date('2010-06-15', '+' || ((i * 31) % 5480) || ' days')");
    // Moped owners are (i * 3) mod kCustomers + 1, e.g. i = 40000 gives 120000 mod 100000 + 1 =
    // 20001; %1 and %2 are replaced by kCustomers and the date expression.
    bench::exec(connection, numbers + QStringLiteral(
        "INSERT INTO VOVA (SYARYOU_NO, SYASEKI_NO, SYATAI_NO, ID, TOUROKU_DATE, MAKER, SHAMEI) "
        "SELECT printf('浜松市 %s %d', substr('あいうえおかきくけこ', i % 10 + 1, 1), i), printf('S-%06d', i), printf('AF%08d', i), "
        "(i * 3) % %1 + 1, %2, printf('メーカー%d', i % 12), printf('車名%d', i % 40) FROM n").arg(kCustomers).arg(vehicle));
    // Bicycle owners use a factor of 7, so they spread over customers differently from mopeds.
    bench::exec(connection, numbers + QStringLiteral(
        "INSERT INTO BICYCLE (TOUROKU_NO, SYATAI_NO, ID, TOUROKU_DATE, MAKER, SHAMEI) "
        "SELECT printf('静岡%08d', i * 7), printf('BC%08d', i), (i * 7) % %1 + 1, %2, printf('メーカー%d', i % 9), "
        "printf('自転車%d', i % 30) FROM n").arg(kCustomers).arg(vehicle));
    // Inspection dates run up to 1099 days from 2024-06-15, so some fall before kToday and some
    // after; HAISYA_DATE is set only on every tenth row and is NULL elsewhere.
    bench::exec(connection, numbers + QStringLiteral(
        "INSERT INTO BIGBIKE (SYATAI_NO, SYARYOU_NO, ID, TOUROKU_DATE, MAKER, SHAMEI, SYAKEN_DATE, HAISYA_DATE) "
        "SELECT printf('BB%08d', i), printf('浜松 %d', i), (i * 11) % %1 + 1, %2, printf('メーカー%d', i % 8), "
        "printf('大型%d', i % 50), date('2024-06-15', '+' || ((i * 13) % 1100) || ' days'), "
        "CASE WHEN i % 10 = 0 THEN '2020-01-01' END FROM n").arg(kCustomers).arg(vehicle));
    // Each policy takes the owner formula and chassis number of the moped with the same i, so
    // policy i and moped i share owner and SYATAI_NO.
    bench::exec(connection, numbers + QStringLiteral(
        "INSERT INTO HOKEN (SHOUMEI_NO, SYARYOU_NO, SYATAI_NO, ID, HC_CODE, HOKEN_START, HOKEN_END, CONT_DATE) "
        "SELECT printf('H%09d', i), printf('浜松市 あ %d', i), printf('AF%08d', i), (i * 3) % %1 + 1, 1, "
        "date('2023-06-15', '+' || ((i * 17) % 730) || ' days'), date('2024-06-15', '+' || ((i * 17) % 1100) || ' days'), "
        "'2023-06-01' FROM n").arg(kCustomers));
    bench::exec(connection, QStringLiteral("COMMIT"));
    sqlite3_close(connection);
}

// One shipped section: its file, the mode passed to prepare, its index in the file, the answer
// given to its dialog and the benchmark name.
struct Case {
    QString file;
    selection::Mode mode;
    int index;
    selection::Answer answer;
    QString name;
};

// Joins a file name onto the compile-time directory BIKE_DIST_DIR.
QString distFile(const QString &name) { return QDir(QStringLiteral(BIKE_DIST_DIR)).filePath(name); }

// The statement of a case, built as the selection window builds it.
selection::Statement statementOf(db::Database &database, const Case &c)
{
    // Positions a customer table on ID 4321 exactly as runOurs does, so prepare sees the same
    // current customer and both sides get identical SQL and parameters.
    db::Table customers(&database);
    customers.setTableName(QStringLiteral("KOKYAKU.DB"));
    customers.open();
    customers.locate(QStringLiteral("ID"), 4321);
    const selection::Section section = selection::readSection(IniFile(distFile(c.file)), c.index);
    // prepare builds the statement for the mode, current customer and date; apply then adds the
    // dialog answer.
    selection::Statement statement = selection::prepare(section, c.mode, customers, kToday);
    statement.apply(section, c.answer, kToday);
    return statement;
}

// Everything before the loop is untimed; each timed iteration re-reads the section, rebuilds the
// statement, runs it, counts the rows and reads the first screen.
void runOurs(benchmark::State &state, const Case &c)
{
    prepare();
    db::Database database;
    database.setAliasName(QStringLiteral("Vova"));
    database.open();
    db::Table customers(&database);
    customers.setTableName(QStringLiteral("KOKYAKU.DB"));
    customers.open();
    customers.locate(QStringLiteral("ID"), 4321);
    // The INI file is loaded once; only the section read from it is timed.
    const IniFile ini(distFile(c.file));
    // One query is reused across iterations; run gives it each new statement.
    db::Query query(&database);
    int rows = 0;
    for (auto _ : state) {
        const selection::Section section = selection::readSection(ini, c.index);
        selection::Statement statement = selection::prepare(section, c.mode, customers, kToday);
        statement.apply(section, c.answer, kToday);
        selection::run(query, statement);
        rows = query.recordCount();
        // Stops early at eof when a selection returns fewer than kScreenRows rows.
        for (int i = 0; i < kScreenRows && !query.eof(); ++i) {
            for (int f = 0; f < query.fieldCount(); ++f)
                benchmark::DoNotOptimize(query.field(f)->displayText());
            query.next();
        }
    }
    // Keeps the count from the last iteration; the data never changes, so every iteration counts
    // the same.
    state.counters["rows"] = rows;
}

// Builds the SQL and parameters once, untimed, then times prepare, bind, step and finalize on a
// separate SQLite connection.
void runRaw(benchmark::State &state, const Case &c)
{
    prepare();
    QByteArray sql;
    selection::Statement statement;
    {
        // This database lives only inside the block, so it is gone before the timed loop starts.
        db::Database database;
        database.setAliasName(QStringLiteral("Vova"));
        database.open();
        statement = statementOf(database, c);
        // The statement's lines are joined with newlines and translated into SQLite's dialect;
        // only the SQL text is kept, while the parameters come from the statement.
        sql = database.translate(statement.lines.join(u'\n')).sql.toUtf8();
    }
    sqlite3 *connection = nullptr;
    sqlite3_open(bench::shopDatabaseFile().constData(), &connection);
    int rows = 0;
    for (auto _ : state) {
        sqlite3_stmt *prepared = nullptr;
        // Preparing inside the loop keeps the statement build on the timed side, as in runOurs; a
        // failure marks the run as errored and leaves the loop.
        if (sqlite3_prepare_v2(connection, sql.constData(), -1, &prepared, nullptr) != SQLITE_OK) {
            state.SkipWithError(sqlite3_errmsg(connection));
            break;
        }
        for (const auto &[name, value] : statement.params) {
            // Parameter names are stored without the colon, so it is added here; a name absent
            // from the SQL yields index 0, which SQLite rejects, leaving that value unbound.
            const int index = sqlite3_bind_parameter_index(prepared, (u':' + name).toUtf8().constData());
            // Dates become ISO text such as 2025-06-15, the format the date() calls above stored;
            // integers are bound as integers and anything else as its string.
            const QByteArray text = value.typeId() == QMetaType::QDate ? value.toDate().toString(Qt::ISODate).toUtf8()
                                                                        : value.toString().toUtf8();
            if (value.typeId() == QMetaType::Int)
                sqlite3_bind_int(prepared, index, value.toInt());
            else
                sqlite3_bind_text(prepared, index, text.constData(), int(text.size()), SQLITE_TRANSIENT);
        }
        rows = 0;
        while (sqlite3_step(prepared) == SQLITE_ROW) {
            // Post-increment reads columns for rows 0 to 29 only; the remaining rows are stepped
            // but not read.
            if (rows++ < kScreenRows) {
                for (int f = 0; f < sqlite3_column_count(prepared); ++f)
                    benchmark::DoNotOptimize(sqlite3_column_text(prepared, f));
            }
        }
        sqlite3_finalize(prepared);
    }
    sqlite3_close(connection);
    state.counters["rows"] = rows;
}

// Function-local static filled by registerCases; main then reads it to build one comparison per
// case.
std::vector<Case> &cases()
{
    static std::vector<Case> all;
    return all;
}

// Every section of both files, each with the answer a user would give to its dialog.
void registerCases()
{
    // The customer file runs in customer mode and the vehicle file in vehicle mode.
    const std::pair<QString, selection::Mode> files[] = {{QStringLiteral("KokyakuSQL.ini"), selection::Mode::Customers},
                                                         {QStringLiteral("DoduRUR.INI"), selection::Mode::Vehicles}};
    for (const auto &[file, mode] : files) {
        const IniFile ini(distFile(file));
        // The number of titles gives the section count; sections are read by index 0..count-1.
        const int count = int(selection::titles(ini).size());
        for (int n = 0; n < count; ++n) {
            const selection::Section section = selection::readSection(ini, n);
            selection::Answer answer;
            // The answer depends on the section's dialog; with None it stays default-constructed.
            switch (section.dialog) {
            case selection::Dialog::None: break;
            case selection::Dialog::YearsOrMonths: answer = {QStringLiteral("3"), {}, true}; break;
            case selection::Dialog::Period: answer = {QStringLiteral("R6/6/15"), QStringLiteral("R7/6/15"), false}; break;
            // The typed list is tried in order and the first column found in the SQL wins, because
            // the answer must still be empty; e.g. SQL containing both NAME LIKE and POST_CODE
            // LIKE gets "431". With no match, the answer stays empty.
            case selection::Dialog::Text: {
                // By the column the statement searches.
                const std::pair<const char *, const char *> typed[] = {{"POST_CODE LIKE", "431"},
                                                                       {"ADDRESS1 LIKE", "町07"},
                                                                       {"TOUROKU_NO LIKE", "静岡0001"},
                                                                       {"NAME LIKE", "顧客0012"},
                                                                       {"SYARYOU_NO LIKE", "浜松市 あ 12"}};
                for (const auto &[column, text] : typed) {
                    if (answer.text.isEmpty() && section.sql.contains(QString::fromLatin1(column)))
                        answer = {QString::fromUtf8(text), {}, true};
                }
                break;
            }
            }
            // Names such as K:SQL0 for the customer file or D:SQL3 for the vehicle file.
            const QString name = QStringLiteral("%1:SQL%2").arg(mode == selection::Mode::Customers ? "K" : "D").arg(n);
            cases().push_back({file, mode, n, answer, name});
        }
    }
    // Each lambda captures its Case by value, so it does not depend on the vector afterwards.
    for (const Case &c : cases()) {
        benchmark::RegisterBenchmark(("Ours/" + c.name).toStdString().c_str(), [c](benchmark::State &s) { runOurs(s, c); })
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("Raw/" + c.name).toStdString().c_str(), [c](benchmark::State &s) { runRaw(s, c); })
            ->Unit(benchmark::kMillisecond);
    }
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    registerCases();
    // Each run's row count is in its "rows" counter above the table.
    std::vector<bench::Comparison> rows;
    // One comparison row per case, pairing its Ours and Raw runs against the 1.5 target.
    for (const Case &c : cases()) {
        const std::string name = c.name.toStdString();
        rows.push_back({name, "Ours/" + name, "Raw/" + name, 1.5});
    }
    return bench::runAndReport(argc, argv, "Shipped selections", rows);
}
