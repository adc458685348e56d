// The vehicle browser on 300,000 mopeds and 100,000 customers, beside raw SQLite reading the same rows
// from the same file. Each "Ours" run reads the texts of the moped grid's screen after the operation
// (every cell of the rows the grid shows from the current record on, through the grid's model, each
// owner's name looked up); each "Raw" run reads the same rows with a join and, where the browser counts
// them, counts them.
//   FirstScreen - the top of the page, coming from its end.
//   Scroll      - one screenful further down (Shift+F12).
//   Search      - the first vehicle whose MAKER / SHAMEI begins with a text only the last rows hold.
//   Filter      - the rows whose MAKER / SHAMEI begins with a text, counted, and their first screen.
//   SortByOwner - the page sorted by customer (the ID index), its first screen.
// The ratios (ours / raw) of the medians are printed at the end.

#include "benchsupport.h"
#include "bikemodule.h"
#include "bikeregistform.h"
#include "dbgrid.h"
#include "eventloop.h"
#include "messages.h"
#include "syajyoform.h"
#include "table.h"
#include "valuefilter.h"

#include <QAbstractItemModel>
#include <QApplication>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>

namespace {

constexpr int kVehicles = 300'000;
constexpr int kCustomers = 100'000;

// Makers in turn; model names in 5,000 kinds; the last hundred vehicles alone have the rare maker and
// model that the searches look for.
void prepare()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    sqlite3 *connection = nullptr;
    sqlite3_open(bench::shopDatabaseFile().constData(), &connection);
    bench::exec(connection, "BEGIN");
    const std::string customers = std::to_string(kCustomers);
    const std::string upTo = "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ";
    bench::exec(connection, upTo + customers + ") "
                     "INSERT INTO KOKYAKU (ID, NAME, KANA, ADDRESS1, TEL) SELECT i, printf('顧客 %06d', i), 'ｺｷｬｸ', "
                     "printf('静岡県浜松市中区元城町%d', i % 500), printf('053-%03d-%04d', i % 1000, i % 10000) FROM n");
    bench::exec(connection, upTo + std::to_string(kVehicles) + ") "
                     "INSERT INTO VOVA (SYARYOU_NO, SYASEKI_NO, SYATAI_NO, ID, TOUROKU_DATE, MAKER, SHAMEI, COLOR, "
                     "SYASYUBETU, SINKOSYA) SELECT printf('浜松 %06d', i), printf('S%07d', i), printf('AF%08d', i), "
                     "(i * 7) % " + customers + " + 1, date('2000-01-01', '+' || (i % 7000) || ' days'), "
                     "CASE WHEN i > " + std::to_string(kVehicles - 100) + " THEN 'ベスパ' ELSE "
                     "CASE i % 4 WHEN 0 THEN 'ホンダ' WHEN 1 THEN 'ヤマハ' WHEN 2 THEN 'スズキ' ELSE 'カワサキ' END END, "
                     "CASE WHEN i > " + std::to_string(kVehicles - 100) + " THEN 'ﾚｱﾓﾃﾞﾙ' ELSE printf('ﾓﾃﾞﾙ%04d', i % 5000) END, "
                     "'赤', '単車型', '新車' FROM n");
    bench::exec(connection, "COMMIT");
    bench::exec(connection, "ANALYZE");
    sqlite3_close(connection);
}

// The program as it runs: the vehicle card made at start and hidden, the browser shown.
struct Program {
    bench::QuietMessages messages{msg::Answer::No, true};
    BikeModule module;
    std::unique_ptr<BikeRegistForm> card;
    std::unique_ptr<SyaJyoForm> form;
    DBGrid *grid = nullptr;
    Program()
    {
        msg::install(&messages);
        module.start(false);
        card = std::make_unique<BikeRegistForm>(module);
        form = std::make_unique<SyaJyoForm>(module);
        form->resize(1200, 800);
        form->show();
        QCoreApplication::processEvents();
        grid = form->currentGrid();
    }
    ~Program()
    {
        form.reset();
        card.reset();
        msg::install(nullptr);
    }
    Program(const Program &) = delete;
    Program &operator=(const Program &) = delete;

    db::Table &mopeds() { return *module.BikeTable(); }
    // The texts of the screen that starts at the current record, as the grid reads them to paint.
    void paint()
    {
        QAbstractItemModel *model = grid->model();
        const int top = std::max(0, mopeds().recNo() - 1);
        const int rows = std::min(grid->visibleRowCount(), model->rowCount() - top);
        qsizetype characters = 0;
        for (int row = top; row < top + rows; ++row)
            for (int column = 0; column < model->columnCount(); ++column)
                characters += model->index(row, column).data(Qt::DisplayRole).toString().size();
        benchmark::DoNotOptimize(characters);
    }
};

// The raw side: one prepared statement, stepped through its rows, every column read as text.
class Raw {
public:
    Raw()
    {
        prepare();
        sqlite3_open(bench::shopDatabaseFile().constData(), &m_connection);
    }
    ~Raw() { sqlite3_close(m_connection); }
    Raw(const Raw &) = delete;
    Raw &operator=(const Raw &) = delete;

    // Returns the characters read; *last gets the text of the first column of the last row.
    qsizetype read(const std::string &sql, const QByteArray &text = {}, QByteArray *last = nullptr)
    {
        sqlite3_stmt *statement = nullptr;
        sqlite3_prepare_v2(m_connection, sql.c_str(), -1, &statement, nullptr);
        if (!text.isNull())
            sqlite3_bind_text(statement, 1, text.constData(), int(text.size()), SQLITE_TRANSIENT);
        qsizetype characters = 0;
        while (sqlite3_step(statement) == SQLITE_ROW) {
            for (int column = 0; column < sqlite3_column_count(statement); ++column) {
                const auto *value = reinterpret_cast<const char *>(sqlite3_column_text(statement, column));
                characters += value ? QString::fromUtf8(value).size() : 0;
            }
            if (last)
                *last = reinterpret_cast<const char *>(sqlite3_column_text(statement, 0));
        }
        sqlite3_finalize(statement);
        return characters;
    }

private:
    sqlite3 *m_connection = nullptr;
};

int screenRows()
{
    static int rows = [] {
        prepare();
        Program program;
        return program.grid->visibleRowCount();
    }();
    return rows;
}

// The moped page's columns with the owner's name, as many rows as the grid shows.
std::string screenJoin(const std::string &where, const std::string &order)
{
    return "SELECT v.SYARYOU_NO, v.SYATAI_NO, v.SYASEKI_NO, v.ID, k.NAME, v.TOUROKU_DATE, v.MAKER, v.SHAMEI, v.COLOR, "
           "v.SYASYUBETU, v.SINKOSYA, v.HAISYA_DATE FROM VOVA v LEFT JOIN KOKYAKU k ON k.ID = v.ID "
         + where + " ORDER BY " + order + " LIMIT " + std::to_string(screenRows());
}

void FirstScreen_Ours(benchmark::State &state)
{
    prepare();
    Program program;
    for (auto _ : state) {
        state.PauseTiming();
        program.mopeds().last();
        program.paint();
        state.ResumeTiming();
        program.mopeds().first();
        program.paint();
    }
}

void FirstScreen_Raw(benchmark::State &state)
{
    Raw raw;
    const std::string sql = screenJoin({}, "v.SYARYOU_NO");
    for (auto _ : state)
        benchmark::DoNotOptimize(raw.read(sql));
}

void Scroll_Ours(benchmark::State &state)
{
    prepare();
    Program program;
    const int set = program.grid->visibleRowCount();
    program.mopeds().first();
    program.paint();
    for (auto _ : state) {
        if (program.mopeds().recNo() > kVehicles - 2 * set) {
            state.PauseTiming();
            program.mopeds().first();
            program.paint();
            state.ResumeTiming();
        }
        program.mopeds().moveBy(set);
        program.paint();
    }
}

void Scroll_Raw(benchmark::State &state)
{
    Raw raw;
    const std::string sql = screenJoin("WHERE v.SYARYOU_NO > ?", "v.SYARYOU_NO");
    QByteArray last("");
    for (auto _ : state) {
        QByteArray next;
        benchmark::DoNotOptimize(raw.read(sql, last, &next));
        last = next.isEmpty() ? QByteArray("") : next;
    }
}

// field, typed text, LIKE pattern
const char *const kSearches[2][3] = {{"MAKER", "ベス*", "ベス%"}, {"SHAMEI", "ﾚｱ*", "ﾚｱ%"}};

void Search_Ours(benchmark::State &state)
{
    prepare();
    Program program;
    const QString field = QString::fromLatin1(kSearches[state.range(0)][0]);
    const QString text = QString::fromUtf8(kSearches[state.range(0)][1]);
    for (auto _ : state) {
        state.PauseTiming();
        program.mopeds().first();
        program.paint();
        state.ResumeTiming();
        if (!db::searchFirst(program.mopeds(), field, text, db::ValueMatch::Prefix)) {
            state.SkipWithError("not found");
            break;
        }
        program.paint();
    }
}

void Search_Raw(benchmark::State &state)
{
    Raw raw;
    const std::string field = kSearches[state.range(0)][0];
    const QByteArray pattern(kSearches[state.range(0)][2]);
    // The first match in the page's order, then the screen from it.
    const std::string first = "SELECT SYARYOU_NO FROM VOVA WHERE " + field + " LIKE ? ORDER BY SYARYOU_NO LIMIT 1";
    const std::string screen = screenJoin("WHERE v.SYARYOU_NO >= ?", "v.SYARYOU_NO");
    for (auto _ : state) {
        QByteArray found;
        raw.read(first, pattern, &found);
        benchmark::DoNotOptimize(raw.read(screen, found));
    }
}

// field, typed text, LIKE pattern: a quarter of the mopeds, and a fiftieth.
const char *const kFilters[2][3] = {{"MAKER", "ヤマ*", "ヤマ%"}, {"SHAMEI", "ﾓﾃﾞﾙ00*", "ﾓﾃﾞﾙ00%"}};

void Filter_Ours(benchmark::State &state)
{
    prepare();
    Program program;
    const QString field = QString::fromLatin1(kFilters[state.range(0)][0]);
    const QString text = QString::fromUtf8(kFilters[state.range(0)][1]);
    for (auto _ : state) {
        db::filterByValue(program.mopeds(), field, text, db::ValueMatch::Exact);
        benchmark::DoNotOptimize(program.mopeds().recordCount());
        program.paint();
        state.PauseTiming();
        program.mopeds().setFiltered(false);
        program.paint();
        state.ResumeTiming();
    }
}

void Filter_Raw(benchmark::State &state)
{
    Raw raw;
    const std::string field = kFilters[state.range(0)][0];
    const QByteArray pattern(kFilters[state.range(0)][2]);
    const std::string count = "SELECT COUNT(*) FROM VOVA WHERE " + field + " LIKE ?";
    const std::string screen = screenJoin("WHERE v." + field + " LIKE ?", "v.SYARYOU_NO");
    for (auto _ : state) {
        benchmark::DoNotOptimize(raw.read(count, pattern));
        benchmark::DoNotOptimize(raw.read(screen, pattern));
    }
}

void SortByOwner_Ours(benchmark::State &state)
{
    prepare();
    Program program;
    for (auto _ : state) {
        program.mopeds().setIndexName(QStringLiteral("ID"));
        program.mopeds().first();
        program.paint();
        state.PauseTiming();
        program.mopeds().setIndexName(QString());
        program.paint();
        state.ResumeTiming();
    }
}

void SortByOwner_Raw(benchmark::State &state)
{
    Raw raw;
    const std::string sql = screenJoin({}, "v.ID, v.SYARYOU_NO");
    for (auto _ : state)
        benchmark::DoNotOptimize(raw.read(sql));
}

BENCHMARK(FirstScreen_Ours)->Unit(benchmark::kMicrosecond);
BENCHMARK(FirstScreen_Raw)->Unit(benchmark::kMicrosecond);
BENCHMARK(Scroll_Ours)->Unit(benchmark::kMicrosecond);
BENCHMARK(Scroll_Raw)->Unit(benchmark::kMicrosecond);
BENCHMARK(Search_Ours)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(Search_Raw)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(Filter_Ours)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(Filter_Raw)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(SortByOwner_Ours)->Unit(benchmark::kMicrosecond);
BENCHMARK(SortByOwner_Raw)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    useQtEventLoop(); // as the program runs
    QApplication app(argc, argv);
    return bench::runAndReport(argc, argv, "Vehicle browser over 300,000 mopeds",
                               {{"FirstScreen", "FirstScreen_Ours", "FirstScreen_Raw", 3},
                                {"Scroll", "Scroll_Ours", "Scroll_Raw", 2},
                                {"Search MAKER", "Search_Ours/0", "Search_Raw/0", 2},
                                {"Search SHAMEI", "Search_Ours/1", "Search_Raw/1", 2},
                                {"Filter MAKER", "Filter_Ours/0", "Filter_Raw/0", 2},
                                {"Filter SHAMEI", "Filter_Ours/1", "Filter_Raw/1", 2},
                                {"SortByOwner", "SortByOwner_Ours", "SortByOwner_Raw", 2}});
}
