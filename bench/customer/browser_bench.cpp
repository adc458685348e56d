// The customer browser over a shop of 100,000 customers (BIKE_BENCH_CUSTOMERS sets another size) with
// about as many family members, beside raw SQLite doing the same work in the same run:
//   OpenFirstScreen   the customer table opened, the browser created and shown with its position text,
//                     every cell of its first screen read as painting reads it  |  raw: COUNT(*) + the
//                     first screen by LIMIT
//   ReopenFirstScreen the same with the browser kept from its first use (how the program reopens it)
//   FamilyFollowsMove the family grid following its customer: a customer table without a grid or record
//                     rules moves to the next customer, the family grid's rows read  |  raw: the family
//                     select by the indexed customer number
//   BrowserMove       the browser's next customer (the customer grid following, the status texts) with
//                     the family grid shown and read  |  raw: the next customer's row and its family
//                     (for information: no target)
//   FilterOnOff       the browser's filter by the current cell (the first customer's company: one customer
//                     in 500) on and off again, each with its position text and first screen read  |  raw:
//                     COUNT(*) and the first screen by LIMIT with the condition, then without it
//   NextSet, LastRecord  the moves of Shift+F12 (the next screenful) and Ctrl+F12 (the last customer) in
//                     the shown browser, the screen read: no reference, their times are compared between sizes
//   Search <field> <exact|partial>  the browser's column search: filter text on the working dataset and
//                     the first match, near the end of the table  |  raw: the same scan with LIMIT 1
// Run with --benchmark_repetitions=5: the ratios of the medians are printed at the end with the targets.

#include "benchsupport.h"
#include "bikemodule.h"
#include "database.h"
#include "datasource.h"
#include "dbgrid.h"
#include "eventloop.h"
#include "kokjyoform.h"
#include "messages.h"
#include "statusbar.h"

#include "table.h"
#include "valuefilter.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdio>

namespace {

int customerCount()
{
    static const int count = [] {
        const int n = qEnvironmentVariableIntValue("BIKE_BENCH_CUSTOMERS");
        return n > 0 ? n : 100'000;
    }();
    return count;
}

struct Shop {
    QTemporaryDir home;
    std::unique_ptr<BikeModule> module;
    QByteArray file;

    Shop()
    {
        qputenv("BIKE_HOME", home.path().toLocal8Bit());
        qputenv("XDG_CONFIG_HOME", home.filePath(QStringLiteral("config")).toLocal8Bit());
        module = std::make_unique<BikeModule>();
        module->start(false);
        module->openCloseAll(false);
        file = QDir(module->Database1()->folder()).filePath(db::Database::fileNameInFolder()).toUtf8();
        sqlite3 *connection = nullptr;
        sqlite3_open(file.constData(), &connection);
        const QByteArray fill = QStringLiteral(
            "BEGIN;"
            "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
            "INSERT INTO KOKYAKU (ID, NAME, KANA, BIRTHDAY, POST_CODE, ADDRESS1, ADDRESS2, TEL, CARRY_TEL, COMPANY, RGIST_DATE) "
            "SELECT i, '顧客' || i, 'ｺｷｬｸ' || i, date('1950-01-01', '+' || (i % 20000) || ' days'), '430-0946', "
            "'静岡県浜松市中区元城町' || i, 'ハイツ' || (i % 100) || '号', '053-' || i, '090-' || i, '株式会社' || (i % 500), "
            "'2020-04-01' FROM n;"
            "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1), m(k) AS (VALUES (1), (2)) "
            "INSERT INTO KAZOKU (ID, KAZOKU_NO, NAME, KANA, BIRTHDAY, ZOKUGARA) "
            "SELECT i, k, '家族' || i || '-' || k, 'ｶｿﾞｸ', date('1980-01-01', '+' || (i % 9000) || ' days'), '妻' "
            "FROM n, m WHERE k <= i % 3;"
            "COMMIT;")
                                    .arg(customerCount())
                                    .toUtf8();
        char *error = nullptr;
        if (sqlite3_exec(connection, fill.constData(), nullptr, nullptr, &error) != SQLITE_OK)
            std::fprintf(stderr, "fill: %s\n", error);
        sqlite3_close(connection);
        module->openCloseAll(true);
    }
};

Shop &shop()
{
    static Shop instance;
    return instance;
}

// Reads every cell of the rows the grid shows from its current top row, as painting does.
qsizetype readScreen(DBGrid *grid)
{
    const QAbstractItemModel *model = grid->model();
    const int top = std::max(0, grid->rowAt(0));
    qsizetype characters = 0;
    for (int row = top; row < top + grid->visibleRowCount() && row < model->rowCount(); ++row) {
        for (int column = 0; column < model->columnCount(); ++column)
            characters += model->index(row, column).data().toString().size();
    }
    return characters;
}

// The browser shown, its position text ("100000ﾚｺｰﾄﾞ中,第 1ﾚｺｰﾄﾞ") included: the customers may still be
// counted in another thread when the grid is painted.
std::unique_ptr<KokJyoForm> shownBrowser()
{
    auto form = std::make_unique<KokJyoForm>(*shop().module);
    form->resize(1000, 700);
    form->show();
    QCoreApplication::processEvents();
    const StatusBar *status = form->findChild<StatusBar *>(QStringLiteral("StatusBar1"));
    QTimer guard; // wakes the wait should the position never come
    guard.setSingleShot(true);
    guard.start(5000);
    while (status->panelText(2).isEmpty() && guard.isActive())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    if (status->panelText(2).isEmpty())
        std::fprintf(stderr, "the browser shows no position\n");
    return form;
}

int screenRows()
{
    static const int rows = [] { return shownBrowser()->findChild<DBGrid *>(QStringLiteral("DBGrid3"))->visibleRowCount(); }();
    return rows;
}

// ------------------------------------------------------------------------------------------- ours

void Ours_OpenFirstScreen(benchmark::State &state)
{
    db::Table *customers = shop().module->KokyakuTable();
    for (auto _ : state) {
        customers->close();
        customers->open();
        std::unique_ptr<KokJyoForm> form = shownBrowser();
        benchmark::DoNotOptimize(readScreen(form->findChild<DBGrid *>(QStringLiteral("DBGrid3"))));
        state.PauseTiming();
        form.reset();
        state.ResumeTiming();
    }
}

// The browser is kept after its first use: opening it again shows it on the reopened customer table.
void Ours_ReopenFirstScreen(benchmark::State &state)
{
    db::Table *customers = shop().module->KokyakuTable();
    std::unique_ptr<KokJyoForm> form = shownBrowser();
    auto *grid = form->findChild<DBGrid *>(QStringLiteral("DBGrid3"));
    for (auto _ : state) {
        form->hide();
        customers->close();
        customers->open();
        form->show();
        benchmark::DoNotOptimize(readScreen(grid));
    }
}

void Ours_FamilyFollowsMove(benchmark::State &state)
{
    std::unique_ptr<KokJyoForm> form = shownBrowser();
    form->findChild<QToolButton *>(QStringLiteral("KazokuButton"))->click();
    auto *family = form->findChild<DBGrid *>(QStringLiteral("DBGrid2"));
    db::Table customers(shop().module->Database1());
    customers.setTableName(QStringLiteral("KOKYAKU.DB"));
    customers.open();
    db::DataSource master(&customers);
    db::Table *familyTable = shop().module->KazokuTable();
    familyTable->setMasterSource(&master, QStringLiteral("ID"));
    for (auto _ : state) {
        customers.next();
        benchmark::DoNotOptimize(readScreen(family));
        if (customers.eof()) {
            state.PauseTiming();
            customers.first();
            state.ResumeTiming();
        }
    }
    familyTable->setMasterSource(shop().module->KokyakuDataSource(), QStringLiteral("ID"));
}

void Ours_BrowserMove(benchmark::State &state)
{
    db::Table *customers = shop().module->KokyakuTable();
    std::unique_ptr<KokJyoForm> form = shownBrowser();
    form->findChild<QToolButton *>(QStringLiteral("KazokuButton"))->click();
    auto *family = form->findChild<DBGrid *>(QStringLiteral("DBGrid2"));
    customers->first();
    for (auto _ : state) {
        customers->next();
        benchmark::DoNotOptimize(readScreen(family));
        if (customers->eof()) {
            state.PauseTiming();
            customers->first();
            state.ResumeTiming();
        }
    }
}

// The filter command of the browser on the company cell of the first customer, and again to switch it off.
void Ours_FilterOnOff(benchmark::State &state)
{
    db::Table *customers = shop().module->KokyakuTable();
    std::unique_ptr<KokJyoForm> form = shownBrowser();
    auto *grid = form->findChild<DBGrid *>(QStringLiteral("DBGrid3"));
    auto *filter = form->findChild<QAction *>(QStringLiteral("FilterItem"));
    const StatusBar *status = form->findChild<StatusBar *>(QStringLiteral("StatusBar1"));
    customers->first();
    grid->setCurrentIndex(grid->model()->index(0, grid->columnOfField(QStringLiteral("COMPANY"))));
    const QString filtered = QStringLiteral("%1ﾚｺｰﾄﾞ中,第 1ﾚｺｰﾄﾞ").arg(customerCount() / 500);
    for (auto _ : state) {
        filter->trigger();
        benchmark::DoNotOptimize(readScreen(grid));
        if (status->panelText(2) != filtered) {
            state.SkipWithError("the filter's position is not shown");
            break;
        }
        filter->trigger();
        benchmark::DoNotOptimize(readScreen(grid));
    }
    if (customers->isFiltered())
        state.SkipWithError("the filter stayed on");
}

// The moves of Shift+F12 (a screenful on) and Ctrl+F12 (the last customer) in the shown browser, each
// followed by its screen read.
void Ours_NextSet(benchmark::State &state)
{
    db::Table *customers = shop().module->KokyakuTable();
    std::unique_ptr<KokJyoForm> form = shownBrowser();
    auto *grid = form->findChild<DBGrid *>(QStringLiteral("DBGrid3"));
    customers->first();
    for (auto _ : state) {
        if (customers->recNo() > customerCount() - 2 * screenRows()) {
            state.PauseTiming();
            customers->first();
            state.ResumeTiming();
        }
        customers->moveBy(grid->visibleRowCount());
        benchmark::DoNotOptimize(readScreen(grid));
    }
}

void Ours_LastRecord(benchmark::State &state)
{
    db::Table *customers = shop().module->KokyakuTable();
    std::unique_ptr<KokJyoForm> form = shownBrowser();
    auto *grid = form->findChild<DBGrid *>(QStringLiteral("DBGrid3"));
    for (auto _ : state) {
        state.PauseTiming();
        customers->first();
        QCoreApplication::processEvents();
        state.ResumeTiming();
        customers->last();
        benchmark::DoNotOptimize(readScreen(grid));
    }
}

struct SearchCase {
    const char *field;
    bool partial;
};

QString searchValue(const char *field, int id)
{
    const QString f = QString::fromLatin1(field);
    if (f == QLatin1String("NAME"))
        return QStringLiteral("顧客%1").arg(id);
    if (f == QLatin1String("KANA"))
        return QStringLiteral("ｺｷｬｸ%1").arg(id);
    if (f == QLatin1String("TEL"))
        return QStringLiteral("053-%1").arg(id);
    return QStringLiteral("静岡県浜松市中区元城町%1").arg(id);
}

// The value searched for: a customer near the end, so that both sides scan nearly every row.
int searchedId()
{
    return customerCount() - 10;
}

void Ours_Search(benchmark::State &state, SearchCase c)
{
    db::Table *customers = shop().module->KokyakuTable();
    std::unique_ptr<KokJyoForm> form = shownBrowser();
    const QString text = searchValue(c.field, searchedId());
    const QString field = QString::fromLatin1(c.field);
    for (auto _ : state) {
        // As the search command does after its dialog.
        if (!db::searchFirst(*form->workingDataset(), field, text, c.partial ? db::ValueMatch::Prefix : db::ValueMatch::Exact))
            state.SkipWithError("no match");
        state.PauseTiming();
        // The dataset keeps the matches of an unchanged filter text: each search starts afresh.
        customers->setFilter(QString());
        customers->first();
        state.ResumeTiming();
    }
}

// -------------------------------------------------------------------------------------------- raw

sqlite3 *rawConnection()
{
    sqlite3 *connection = nullptr;
    sqlite3_open(shop().file.constData(), &connection);
    return connection;
}

void Raw_OpenFirstScreen(benchmark::State &state)
{
    const QByteArray screen = QStringLiteral(
        "SELECT ID, NAME, KANA, BIRTHDAY, POST_CODE, ADDRESS1, ADDRESS2, TEL, FAX, CARRY_TEL, COMPANY, COMP_POST_CODE, "
        "COMPANY_ADDRESS, COMPANY_TEL, RGIST_DATE FROM KOKYAKU ORDER BY ID LIMIT %1").arg(screenRows()).toUtf8();
    for (auto _ : state) {
        sqlite3 *connection = rawConnection();
        sqlite3_stmt *count = nullptr;
        sqlite3_prepare_v2(connection, "SELECT COUNT(*) FROM KOKYAKU", -1, &count, nullptr);
        sqlite3_step(count);
        benchmark::DoNotOptimize(sqlite3_column_int(count, 0));
        sqlite3_finalize(count);
        sqlite3_stmt *rows = nullptr;
        sqlite3_prepare_v2(connection, screen.constData(), -1, &rows, nullptr);
        qsizetype characters = 0;
        while (sqlite3_step(rows) == SQLITE_ROW) {
            for (int column = 0; column < 15; ++column)
                characters += QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(rows, column))).size();
        }
        benchmark::DoNotOptimize(characters);
        sqlite3_finalize(rows);
        sqlite3_close(connection);
    }
}

void Raw_FilterOnOff(benchmark::State &state)
{
    sqlite3 *connection = rawConnection();
    const QString columns = QStringLiteral(
        "ID, NAME, KANA, BIRTHDAY, POST_CODE, ADDRESS1, ADDRESS2, TEL, FAX, CARRY_TEL, COMPANY, COMP_POST_CODE, "
        "COMPANY_ADDRESS, COMPANY_TEL, RGIST_DATE");
    const QByteArray company = QStringLiteral("株式会社1").toUtf8();
    auto countAndScreen = [&](const QString &where, bool bind) {
        qsizetype characters = 0;
        for (const QString &sql : {QStringLiteral("SELECT COUNT(*) FROM KOKYAKU%1").arg(where),
                                   QStringLiteral("SELECT %1 FROM KOKYAKU%2 ORDER BY ID LIMIT %3").arg(columns, where).arg(screenRows())}) {
            sqlite3_stmt *statement = nullptr;
            const QByteArray text = sql.toUtf8();
            sqlite3_prepare_v2(connection, text.constData(), -1, &statement, nullptr);
            if (bind)
                sqlite3_bind_text(statement, 1, company.constData(), int(company.size()), SQLITE_STATIC);
            while (sqlite3_step(statement) == SQLITE_ROW) {
                for (int column = 0; column < sqlite3_column_count(statement); ++column)
                    characters += QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(statement, column))).size();
            }
            sqlite3_finalize(statement);
        }
        return characters;
    };
    for (auto _ : state) {
        benchmark::DoNotOptimize(countAndScreen(QStringLiteral(" WHERE COMPANY = ?"), true));
        benchmark::DoNotOptimize(countAndScreen(QString(), false));
    }
    sqlite3_close(connection);
}

void Raw_FamilyFollowsMove(benchmark::State &state)
{
    sqlite3 *connection = rawConnection();
    sqlite3_stmt *family = nullptr;
    sqlite3_prepare_v2(connection,
                       "SELECT ID, KAZOKU_NO, NAME, KANA, BIRTHDAY, ZOKUGARA FROM KAZOKU WHERE ID = ? ORDER BY KAZOKU_NO",
                       -1, &family, nullptr);
    int id = 1;
    for (auto _ : state) {
        id = id % customerCount() + 1;
        sqlite3_reset(family);
        sqlite3_bind_int(family, 1, id);
        qsizetype characters = 0;
        while (sqlite3_step(family) == SQLITE_ROW) {
            for (int column = 0; column < 6; ++column)
                characters += QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(family, column))).size();
        }
        benchmark::DoNotOptimize(characters);
    }
    sqlite3_finalize(family);
    sqlite3_close(connection);
}

void Raw_BrowserMove(benchmark::State &state)
{
    sqlite3 *connection = rawConnection();
    sqlite3_stmt *customer = nullptr;
    sqlite3_prepare_v2(connection,
                       "SELECT ID, NAME, KANA, BIRTHDAY, POST_CODE, ADDRESS1, ADDRESS2, TEL, FAX, CARRY_TEL, COMPANY, "
                       "COMP_POST_CODE, COMPANY_ADDRESS, COMPANY_TEL, RGIST_DATE FROM KOKYAKU WHERE ID > ? ORDER BY ID LIMIT 1",
                       -1, &customer, nullptr);
    sqlite3_stmt *family = nullptr;
    sqlite3_prepare_v2(connection,
                       "SELECT ID, KAZOKU_NO, NAME, KANA, BIRTHDAY, ZOKUGARA FROM KAZOKU WHERE ID = ? ORDER BY KAZOKU_NO",
                       -1, &family, nullptr);
    int id = 0;
    for (auto _ : state) {
        sqlite3_reset(customer);
        sqlite3_bind_int(customer, 1, id);
        qsizetype characters = 0;
        if (sqlite3_step(customer) == SQLITE_ROW) {
            id = sqlite3_column_int(customer, 0);
            for (int column = 0; column < 15; ++column)
                characters += QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(customer, column))).size();
        } else {
            id = 0;
        }
        sqlite3_reset(family);
        sqlite3_bind_int(family, 1, id);
        while (sqlite3_step(family) == SQLITE_ROW) {
            for (int column = 0; column < 6; ++column)
                characters += QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(family, column))).size();
        }
        benchmark::DoNotOptimize(characters);
    }
    sqlite3_finalize(customer);
    sqlite3_finalize(family);
    sqlite3_close(connection);
}

void Raw_Search(benchmark::State &state, SearchCase c)
{
    sqlite3 *connection = rawConnection();
    const QString value = searchValue(c.field, searchedId());
    const QByteArray sql = c.partial
        ? QStringLiteral("SELECT ID FROM KOKYAKU WHERE %1 >= ? AND %1 < ? ORDER BY ID LIMIT 1").arg(QLatin1String(c.field)).toUtf8()
        : QStringLiteral("SELECT ID FROM KOKYAKU WHERE %1 = ? ORDER BY ID LIMIT 1").arg(QLatin1String(c.field)).toUtf8();
    const QByteArray low = value.toUtf8();
    const QByteArray high = (value + QString::fromUcs4(U"\U0010FFFF", 1)).toUtf8();
    sqlite3_stmt *statement = nullptr;
    sqlite3_prepare_v2(connection, sql.constData(), -1, &statement, nullptr);
    for (auto _ : state) {
        sqlite3_reset(statement);
        sqlite3_bind_text(statement, 1, low.constData(), int(low.size()), SQLITE_STATIC);
        if (c.partial)
            sqlite3_bind_text(statement, 2, high.constData(), int(high.size()), SQLITE_STATIC);
        if (sqlite3_step(statement) != SQLITE_ROW)
            state.SkipWithError("no match");
        benchmark::DoNotOptimize(sqlite3_column_int(statement, 0));
    }
    sqlite3_finalize(statement);
    sqlite3_close(connection);
}

const SearchCase kSearches[] = {{"NAME", false}, {"NAME", true}, {"KANA", false}, {"KANA", true},
                                {"TEL", false},  {"TEL", true},  {"ADDRESS1", false}, {"ADDRESS1", true}};

std::string searchName(const SearchCase &c)
{
    return std::string("Search_") + c.field + (c.partial ? "_partial" : "_exact");
}

void registerBenchmarks()
{
    benchmark::RegisterBenchmark("Ours_OpenFirstScreen", Ours_OpenFirstScreen)->Unit(benchmark::kMillisecond)->UseRealTime();
    benchmark::RegisterBenchmark("Raw_OpenFirstScreen", Raw_OpenFirstScreen)->Unit(benchmark::kMillisecond)->UseRealTime();
    benchmark::RegisterBenchmark("Ours_ReopenFirstScreen", Ours_ReopenFirstScreen)->Unit(benchmark::kMillisecond)->UseRealTime();
    benchmark::RegisterBenchmark("Raw_ReopenFirstScreen", Raw_OpenFirstScreen)->Unit(benchmark::kMillisecond)->UseRealTime();
    benchmark::RegisterBenchmark("Ours_FamilyFollowsMove", Ours_FamilyFollowsMove)->Unit(benchmark::kMicrosecond)->UseRealTime();
    benchmark::RegisterBenchmark("Raw_FamilyFollowsMove", Raw_FamilyFollowsMove)->Unit(benchmark::kMicrosecond)->UseRealTime();
    benchmark::RegisterBenchmark("Ours_FilterOnOff", Ours_FilterOnOff)->Unit(benchmark::kMillisecond)->UseRealTime();
    benchmark::RegisterBenchmark("Raw_FilterOnOff", Raw_FilterOnOff)->Unit(benchmark::kMillisecond)->UseRealTime();
    benchmark::RegisterBenchmark("Ours_NextSet", Ours_NextSet)->Unit(benchmark::kMicrosecond)->UseRealTime();
    benchmark::RegisterBenchmark("Ours_LastRecord", Ours_LastRecord)->Unit(benchmark::kMicrosecond)->UseRealTime();
    benchmark::RegisterBenchmark("Ours_BrowserMove", Ours_BrowserMove)->Unit(benchmark::kMicrosecond)->UseRealTime();
    benchmark::RegisterBenchmark("Raw_BrowserMove", Raw_BrowserMove)->Unit(benchmark::kMicrosecond)->UseRealTime();
    for (const SearchCase &c : kSearches) {
        benchmark::RegisterBenchmark(("Ours_" + searchName(c)).c_str(), Ours_Search, c)->Unit(benchmark::kMillisecond)->UseRealTime();
        benchmark::RegisterBenchmark(("Raw_" + searchName(c)).c_str(), Raw_Search, c)->Unit(benchmark::kMillisecond)->UseRealTime();
    }
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    useQtEventLoop(); // as the program runs
    QApplication app(argc, argv);
    bench::QuietMessages messages(msg::Answer::No, true);
    msg::install(&messages);
    benchmark::Initialize(&argc, argv);
    shop();
    registerBenchmarks();
    bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::vector<bench::Comparison> rows = {{"OpenFirstScreen", "Ours_OpenFirstScreen", "Raw_OpenFirstScreen", 3.0},
                                           {"ReopenFirstScreen", "Ours_ReopenFirstScreen", "Raw_ReopenFirstScreen", 3.0},
                                           {"FamilyFollowsMove", "Ours_FamilyFollowsMove", "Raw_FamilyFollowsMove", 2.0},
                                           {"FilterOnOff", "Ours_FilterOnOff", "Raw_FilterOnOff", 2.0},
                                           {"BrowserMove", "Ours_BrowserMove", "Raw_BrowserMove", 0}};
    for (const SearchCase &c : kSearches)
        rows.push_back({searchName(c), "Ours_" + searchName(c), "Raw_" + searchName(c), 2.0});
    reporter.printRatios(std::to_string(customerCount()) + " customers", rows);
    benchmark::Shutdown();
    msg::install(nullptr);
    shop().module.reset();
    return 0;
}
