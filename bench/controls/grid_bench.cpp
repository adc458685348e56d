// The data grid over a customer table of 1,000,000 records beside raw SQLite reading the same screen of
// rows. "Grid_*" opens the table, binds a grid and reads every visible cell through the grid's model;
// "Raw_*" selects the same rows and columns directly. Opening and scrolling must cost about one screen,
// whatever the table's size; the ratios are printed at the end.

#include "benchsupport.h"
#include "catalogue.h"
#include "database.h"
#include "datasource.h"
#include "dbgrid.h"
#include "eventloop.h"
#include "table.h"

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdio>

namespace {

// The customer IDs run from 1 to kRecords.
constexpr int kRecords = 1'000'000;
constexpr int kScreenRows = 30;

// Builds and fills the database once per process, on the first call, inside a temporary directory
// that is deleted at exit; later calls return the same path.
QString &folder()
{
    static QTemporaryDir dir;
    static QString path = [] {
        const QString f = dir.filePath(QStringLiteral("data"));
        db::catalogue::createDatabaseFolder(f);
        sqlite3 *connection = nullptr;
        sqlite3_open(QDir(f).filePath(db::Database::fileNameInFolder()).toUtf8().constData(), &connection);
        // The recursive CTE yields i = 1..kRecords, and each text column is built from i.
        const QByteArray fill = QStringLiteral(
            "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
            "INSERT INTO KOKYAKU (ID, NAME, KANA, ADDRESS1) SELECT i, '顧客' || i, 'ｺｷｬｸ' || i, '静岡県浜松市中区元城町' || i FROM n")
                                    .arg(kRecords)
                                    .toUtf8();
        // Errors from the fill are ignored; a wrong fill shows up later as the "wrong row count"
        // skip.
        sqlite3_exec(connection, fill.constData(), nullptr, nullptr, nullptr);
        sqlite3_close(connection);
        return f;
    }();
    return path;
}

QList<DBGridColumn> columns()
{
    // The four columns are in the same order that the raw queries select them.
    return {{QStringLiteral("ID"), QStringLiteral("顧客ｺｰﾄﾞ"), {}, false, InputMode::Off, 0},
            {QStringLiteral("NAME"), QStringLiteral("氏名"), {}, false, InputMode::Hiragana, 0},
            {QStringLiteral("KANA"), QStringLiteral("フリガナ"), {}, false, InputMode::HalfKatakana, 0},
            {QStringLiteral("ADDRESS1"), QStringLiteral("住所１"), {}, false, InputMode::Hiragana, 0}};
}

// Reads every cell of the rows the grid shows from `first` on, as painting does.
qsizetype readScreen(const QAbstractItemModel *model, int first)
{
    qsizetype characters = 0;
    // Stops at rowCount, so a short screen at the end is not overrun.
    for (int row = first; row < first + kScreenRows && row < model->rowCount(); ++row) {
        for (int column = 0; column < model->columnCount(); ++column)
            characters += model->index(row, column).data().toString().size();
    }
    return characters;
}

void Grid_OpenFirstScreen(benchmark::State &state)
{
    const QString path = folder();
    // The whole setup is inside the loop, so each iteration pays for opening the database and the
    // table and for binding the grid.
    for (auto _ : state) {
        db::Database database;
        database.setFolder(path);
        database.open();
        db::Table table(&database);
        table.setTableName(QStringLiteral("KOKYAKU.DB"));
        db::DataSource source(&table);
        DBGrid grid;
        grid.setColumns(columns());
        grid.setDataSource(&source);
        table.open();
        benchmark::DoNotOptimize(readScreen(grid.model(), 0));
        // The table must report every record, while the model needs only one screen's worth of
        // rows.
        if (table.recordCount() != kRecords || grid.model()->rowCount() < kScreenRows)
            state.SkipWithError("wrong row count");
    }
}

void Grid_ScrollToLastScreen(benchmark::State &state)
{
    // Setup happens once, outside the loop, so only the jump to the end and the reading are timed.
    db::Database database;
    database.setFolder(folder());
    database.open();
    db::Table table(&database);
    table.setTableName(QStringLiteral("KOKYAKU.DB"));
    db::DataSource source(&table);
    DBGrid grid;
    grid.setColumns(columns());
    grid.setDataSource(&source);
    table.open();
    for (auto _ : state) {
        table.last(); // Ctrl+F12: the grid follows to the last record
        // Starts at row 999,970, reading rows 999,970 to 999,999, the last 30 model rows.
        benchmark::DoNotOptimize(readScreen(grid.model(), kRecords - kScreenRows));
        state.PauseTiming();
        // Goes back to the first record outside the timing, so each iteration jumps across the
        // whole table.
        table.first();
        state.ResumeTiming();
    }
}

qsizetype rawScreen(sqlite3 *connection, const char *sql)
{
    sqlite3_stmt *statement = nullptr;
    sqlite3_prepare_v2(connection, sql, -1, &statement, nullptr);
    qsizetype characters = 0;
    while (sqlite3_step(statement) == SQLITE_ROW) {
        for (int column = 0; column < 4; ++column)
            characters += QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(statement, column))).size();
    }
    sqlite3_finalize(statement);
    return characters;
}

void Raw_OpenFirstScreen(benchmark::State &state)
{
    const QByteArray file = QDir(folder()).filePath(db::Database::fileNameInFolder()).toUtf8();
    for (auto _ : state) {
        sqlite3 *connection = nullptr;
        sqlite3_open(file.constData(), &connection);
        sqlite3_stmt *count = nullptr;
        // The count stands in for the grid's recordCount check.
        sqlite3_prepare_v2(connection, "SELECT COUNT(*) FROM KOKYAKU", -1, &count, nullptr);
        sqlite3_step(count);
        benchmark::DoNotOptimize(sqlite3_column_int(count, 0));
        sqlite3_finalize(count);
        benchmark::DoNotOptimize(
            rawScreen(connection, "SELECT ID, NAME, KANA, ADDRESS1 FROM KOKYAKU ORDER BY ID LIMIT 30"));
        sqlite3_close(connection);
    }
}

void Raw_ScrollToLastScreen(benchmark::State &state)
{
    sqlite3 *connection = nullptr;
    sqlite3_open(QDir(folder()).filePath(db::Database::fileNameInFolder()).toUtf8().constData(), &connection);
    for (auto _ : state) {
        // ID > 999970 selects IDs 999,971 to 1,000,000, the same 30 rows as the grid's last
        // screen.
        benchmark::DoNotOptimize(rawScreen(
            connection, "SELECT ID, NAME, KANA, ADDRESS1 FROM KOKYAKU WHERE ID > 999970 ORDER BY ID"));
    }
    sqlite3_close(connection);
}

BENCHMARK(Grid_OpenFirstScreen)->Unit(benchmark::kMillisecond);
BENCHMARK(Raw_OpenFirstScreen)->Unit(benchmark::kMillisecond);
BENCHMARK(Grid_ScrollToLastScreen)->Unit(benchmark::kMillisecond);
BENCHMARK(Raw_ScrollToLastScreen)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    // Always forced to offscreen, whatever the environment says.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    useQtEventLoop(); // as the program runs
    QApplication app(argc, argv);
    // Each entry pairs an ours benchmark with its raw counterpart and a target passed to
    // runAndReport.
    return bench::runAndReport(argc, argv, "Data grid over 1,000,000 customers",
                               {{"OpenFirstScreen", "Grid_OpenFirstScreen", "Raw_OpenFirstScreen", 3.0},
                                {"ScrollToLastScreen", "Grid_ScrollToLastScreen", "Raw_ScrollToLastScreen", 0}});
}
