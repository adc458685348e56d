// The data explorer on 300,000 mopeds beside raw SQLite doing the same work on the same file.
//   OpenNode      - choose the moped node and read the first screen of the grid; raw: COUNT + LIMIT.
//                   Engine_OpenNode is the table alone, without the window and its grid.
//   ContainsRange - a range over a text field ("contains either value") and its first screen; raw: the
//                   same LIKE scan counting the matches + LIMIT.
//   DeleteAll     - "delete every record" answered Yes twice; raw: DELETE in a transaction.
//   Rebuild       - "rebuild the table" answered Yes; raw: REINDEX + VACUUM.
// The ratios (explorer / raw) are printed at the end.

#include "benchsupport.h"
#include "database.h"
#include "dataset.h"
#include "datasource.h"
#include "dbgrid.h"
#include "eventloop.h"
#include "table.h"
#include "explorerform.h"
#include "messages.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QComboBox>
#include <QPushButton>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdio>

namespace {

// Number of rows fill inserts; the checks expect exactly this count after prepare, and one tenth
// of it (30,000) for the range, because SHAMEI is スーパーカブ when i % 20 == 0 and ディオ when i % 20 ==
// 1, which is 2 of every 20 rows.
constexpr int kVehicles = 300'000;
// Rows counted as one screen: readScreen stops here, and the raw queries use it as their LIMIT.
constexpr int kScreenRows = 30;

// Appends kVehicles rows numbered 1..kVehicles by a recursive CTE. ID cycles through 1..50000, so
// each ID appears six times. TOUROKU_DATE steps one day per row and wraps after 7000 days.
// HAISYA_DATE, which kColumns reads, is not set here.
void fill(sqlite3 *connection)
{
    // %1 becomes kVehicles, and the Japanese literals reach SQLite as UTF-8 through toUtf8.
    const QByteArray sql = QStringLiteral(
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
        "INSERT INTO VOVA (SYARYOU_NO, SYASEKI_NO, SYATAI_NO, ID, TOUROKU_DATE, MAKER, SHAMEI, COLOR, SYASYUBETU, SINKOSYA) "
        "SELECT printf('浜松 %06d', i), printf('S%07d', i), printf('AF%08d', i), i % 50000 + 1, "
        "date('2000-01-01', '+' || (i % 7000) || ' days'), 'ホンダ', "
        "CASE i % 20 WHEN 0 THEN 'スーパーカブ' WHEN 1 THEN 'ディオ' ELSE 'トゥデイ' || (i % 97) END, "
        "'赤', '単車型', '新車' FROM n")
                                .arg(kVehicles)
                                .toUtf8();
    // One transaction around the single INSERT, so all 300,000 rows commit once.
    bench::exec(connection, "BEGIN");
    bench::exec(connection, sql.constData());
    bench::exec(connection, "COMMIT");
}

// The static flag makes the fill happen once per process, however many benchmarks call this.
// Because fill appends, a second call would double the rows and break every count check.
void prepare()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    sqlite3 *connection = nullptr;
    sqlite3_open(bench::shopDatabaseFile().constData(), &connection);
    fill(connection);
    sqlite3_close(connection);
}

// Returns column 0 of the single COUNT row; the statement is finalized before returning.
int vehicleCount(sqlite3 *connection)
{
    sqlite3_stmt *statement = nullptr;
    sqlite3_prepare_v2(connection, "SELECT COUNT(*) FROM VOVA", -1, &statement, nullptr);
    sqlite3_step(statement);
    const int count = sqlite3_column_int(statement, 0);
    sqlite3_finalize(statement);
    return count;
}

// Refills only a table with no rows, so after a delete-all the table is back to exactly kVehicles
// rows; a table with some rows left is not touched.
void refillWhenEmpty(sqlite3 *connection)
{
    if (vehicleCount(connection) == 0)
        fill(connection);
}

// Reads every cell of the first screen, as painting does.
qsizetype readScreen(const QAbstractItemModel *model)
{
    // Counts QString lengths, that is UTF-16 units, over at most kScreenRows rows. It stops
    // earlier when the model has fewer rows, and reads nothing from an empty model.
    qsizetype characters = 0;
    for (int row = 0; row < kScreenRows && row < model->rowCount(); ++row) {
        for (int column = 0; column < model->columnCount(); ++column)
            characters += model->index(row, column).data().toString().size();
    }
    return characters;
}

qsizetype rawScreen(sqlite3 *connection, const char *sql, const char *a = nullptr, const char *b = nullptr)
{
    // Binds a to ?1 and b to ?2 only when given. SQLITE_STATIC requires both buffers to outlive
    // the statement, which holds because it is finalized below.
    sqlite3_stmt *statement = nullptr;
    sqlite3_prepare_v2(connection, sql, -1, &statement, nullptr);
    if (a)
        sqlite3_bind_text(statement, 1, a, -1, SQLITE_STATIC);
    if (b)
        sqlite3_bind_text(statement, 2, b, -1, SQLITE_STATIC);
    qsizetype characters = 0;
    // Converts each cell to QString before taking its size, so the total is measured like
    // readScreen's. NULL cells add 0.
    while (sqlite3_step(statement) == SQLITE_ROW) {
        for (int column = 0; column < sqlite3_column_count(statement); ++column) {
            const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(statement, column));
            characters += text ? QString::fromUtf8(text).size() : 0;
        }
    }
    sqlite3_finalize(statement);
    return characters;
}

// The eleven grid columns in table order, shared by both raw screen queries.
constexpr const char *kColumns = "SYARYOU_NO, SYASEKI_NO, SYATAI_NO, ID, TOUROKU_DATE, MAKER, SHAMEI, COLOR, SYASYUBETU, "
                                 "SINKOSYA, HAISYA_DATE";

// messages is declared before form, so it is built first. The destructor body uninstalls it while
// the form still exists.
struct Explorer {
    bench::QuietMessages messages;
    ExplorerForm form;
    Explorer()
    {
        msg::install(&messages);
        form.show();
    }
    ~Explorer() { msg::install(nullptr); }
    template <typename T>
    T *child(const char *name) { return form.findChild<T *>(QString::fromLatin1(name)); }
    DBGrid *grid() { return child<DBGrid>("DBGrid1"); }
};

void Explorer_OpenNode(benchmark::State &state)
{
    // chooseNode(5) opens the moped table and (0) leaves it. Each iteration leaves untimed, so
    // every timed open starts from a closed node.
    prepare();
    Explorer explorer;
    for (auto _ : state) {
        explorer.form.chooseNode(5);
        benchmark::DoNotOptimize(readScreen(explorer.grid()->model()));
        // The grid's dataset must report the whole table, not just the screen that was read.
        if (explorer.form.gridDataset()->recordCount() != kVehicles)
            state.SkipWithError("wrong count");
        state.PauseTiming();
        explorer.form.chooseNode(0);
        state.ResumeTiming();
    }
}

// The engine's part of opening a node: the table opened and the first screen read through its fields,
// without the window and its grid.
void Engine_OpenNode(benchmark::State &state)
{
    // The engine's share: a fresh db::Table is built, opened and destroyed in every iteration, so
    // its open and close are timed. The database stays open throughout.
    prepare();
    db::Database database;
    database.setAliasName(QStringLiteral("Vova"));
    database.open();
    for (auto _ : state) {
        db::Table table(&database);
        table.setTableName(QStringLiteral("VOVA.db"));
        table.open();
        benchmark::DoNotOptimize(table.recordCount());
        // Reads kScreenRows rows by walking next() from the first record, asking every field for
        // its display text.
        for (int i = 0; i < kScreenRows; ++i) {
            for (int c = 0; c < table.fieldCount(); ++c)
                benchmark::DoNotOptimize(table.field(c)->displayText());
            table.next();
        }
    }
}

void Raw_OpenNode(benchmark::State &state)
{
    prepare();
    sqlite3 *connection = nullptr;
    sqlite3_open(bench::shopDatabaseFile().constData(), &connection);
    // Built once outside the loop. ORDER BY SYARYOU_NO gives numeric order because fill zero-pads
    // it, e.g. 浜松 000009 sorts before 浜松 000010.
    const QByteArray screen = QStringLiteral("SELECT %1 FROM VOVA ORDER BY SYARYOU_NO LIMIT %2")
                                  .arg(QString::fromLatin1(kColumns))
                                  .arg(kScreenRows)
                                  .toUtf8();
    for (auto _ : state) {
        benchmark::DoNotOptimize(vehicleCount(connection));
        benchmark::DoNotOptimize(rawScreen(connection, screen.constData()));
    }
    sqlite3_close(connection);
}

void Explorer_ContainsRange(benchmark::State &state)
{
    prepare();
    Explorer explorer;
    // The node is opened once. Each iteration then sets the field, both ends and the button again
    // on the already open grid.
    explorer.form.chooseNode(5);
    auto *field = explorer.child<QComboBox>("FieldComboBox");
    for (auto _ : state) {
        field->setCurrentIndex(field->findText(QStringLiteral("SHAMEI")));
        explorer.child<QLineEdit>("StartEdit")->setText(QStringLiteral("カブ"));
        explorer.child<QLineEdit>("EndEdit")->setText(QStringLiteral("ディオ"));
        explorer.child<QPushButton>("RangeButton")->click();
        benchmark::DoNotOptimize(readScreen(explorer.grid()->model()));
        if (explorer.form.gridDataset()->recordCount() != kVehicles / 10)
            state.SkipWithError("wrong count");
    }
}

void Raw_ContainsRange(benchmark::State &state)
{
    prepare();
    sqlite3 *connection = nullptr;
    sqlite3_open(bench::shopDatabaseFile().constData(), &connection);
    // ?1 and ?2 are used twice in each query, so each bound pattern is tested with both LIKE
    // sides. rawScreen binds them the same way.
    const QByteArray screen = QStringLiteral("SELECT %1 FROM VOVA WHERE SHAMEI LIKE ?1 OR SHAMEI LIKE ?2 ORDER BY SYARYOU_NO LIMIT %2")
                                  .arg(QString::fromLatin1(kColumns))
                                  .arg(kScreenRows)
                                  .toUtf8();
    // %カブ% matches スーパーカブ and %ディオ% matches ディオ. No トゥデイ name matches either, so the count is
    // kVehicles / 10. Both buffers outlive every SQLITE_STATIC binding.
    const QByteArray a = QStringLiteral("%カブ%").toUtf8();
    const QByteArray b = QStringLiteral("%ディオ%").toUtf8();
    for (auto _ : state) {
        sqlite3_stmt *count = nullptr;
        // Prepared inside the loop, so preparing the COUNT is timed, as the explorer's own query
        // preparation would be.
        sqlite3_prepare_v2(connection, "SELECT COUNT(*) FROM VOVA WHERE SHAMEI LIKE ?1 OR SHAMEI LIKE ?2", -1, &count, nullptr);
        sqlite3_bind_text(count, 1, a.constData(), -1, SQLITE_STATIC);
        sqlite3_bind_text(count, 2, b.constData(), -1, SQLITE_STATIC);
        sqlite3_step(count);
        if (sqlite3_column_int(count, 0) != kVehicles / 10)
            state.SkipWithError("wrong count");
        sqlite3_finalize(count);
        benchmark::DoNotOptimize(rawScreen(connection, screen.constData(), a.constData(), b.constData()));
    }
    sqlite3_close(connection);
}

void Explorer_DeleteAll(benchmark::State &state)
{
    prepare();
    Explorer explorer;
    sqlite3 *connection = nullptr;
    sqlite3_open(bench::shopDatabaseFile().constData(), &connection);
    // Untimed setup: the node is left before this separate connection refills the table, then
    // reopened so the grid holds every row when the timed action fires.
    for (auto _ : state) {
        state.PauseTiming();
        explorer.form.chooseNode(0);
        refillWhenEmpty(connection);
        explorer.form.chooseNode(5);
        state.ResumeTiming();
        explorer.child<QAction>("DeleteAllItem")->trigger();
        if (explorer.form.gridDataset()->recordCount() != 0)
            state.SkipWithError("not emptied");
    }
    // Restores the rows after the last iteration so benchmarks registered later, such as Rebuild,
    // find a full table.
    explorer.form.chooseNode(0);
    refillWhenEmpty(connection);
    sqlite3_close(connection);
}

void Raw_DeleteAll(benchmark::State &state)
{
    prepare();
    sqlite3 *connection = nullptr;
    sqlite3_open(bench::shopDatabaseFile().constData(), &connection);
    for (auto _ : state) {
        state.PauseTiming();
        refillWhenEmpty(connection);
        state.ResumeTiming();
        // The three statements are passed as one string, so the whole delete commits at once.
        bench::exec(connection, "BEGIN; DELETE FROM VOVA; COMMIT");
    }
    // Leaves the table full for the benchmarks that follow.
    refillWhenEmpty(connection);
    sqlite3_close(connection);
}

void Explorer_Rebuild(benchmark::State &state)
{
    prepare();
    Explorer explorer;
    // Opened once; every iteration triggers the rebuild on the same open node.
    explorer.form.chooseNode(5);
    for (auto _ : state)
        explorer.child<QAction>("RebuildItem")->trigger();
}

void Raw_Rebuild(benchmark::State &state)
{
    prepare();
    sqlite3 *connection = nullptr;
    sqlite3_open(bench::shopDatabaseFile().constData(), &connection);
    for (auto _ : state)
        bench::exec(connection, "REINDEX VOVA; VACUUM");
    sqlite3_close(connection);
}

BENCHMARK(Explorer_OpenNode)->Unit(benchmark::kMillisecond);
BENCHMARK(Engine_OpenNode)->Unit(benchmark::kMillisecond);
BENCHMARK(Raw_OpenNode)->Unit(benchmark::kMillisecond);
BENCHMARK(Explorer_ContainsRange)->Unit(benchmark::kMillisecond);
BENCHMARK(Raw_ContainsRange)->Unit(benchmark::kMillisecond);
// The destructive benchmarks have fixed counts because each iteration needs an untimed 300,000-row
// refill.
BENCHMARK(Explorer_DeleteAll)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(Raw_DeleteAll)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(Explorer_Rebuild)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(Raw_Rebuild)->Unit(benchmark::kMillisecond)->Iterations(2);

} // namespace

int main(int argc, char **argv)
{
    // Set before QApplication is constructed, since the platform plugin is chosen at that point;
    // the form then shows without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    useQtEventLoop(); // as the program runs
    QApplication app(argc, argv);
    // Engine_OpenNode is compared against the same raw baseline as Explorer_OpenNode.
    return bench::runAndReport(argc, argv, "Data explorer over 300,000 mopeds",
                               {{"OpenNode", "Explorer_OpenNode", "Raw_OpenNode", 3.0},
                                {"OpenNode (engine)", "Engine_OpenNode", "Raw_OpenNode", 3.0},
                                {"ContainsRange", "Explorer_ContainsRange", "Raw_ContainsRange", 2.0},
                                {"DeleteAll", "Explorer_DeleteAll", "Raw_DeleteAll", 2.0},
                                {"Rebuild", "Explorer_Rebuild", "Raw_Rebuild", 1.5}});
}
