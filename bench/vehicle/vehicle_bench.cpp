// The vehicle card on 300,000 mopeds, 100,000 customers and one insurance certificate per moped, beside
// raw SQLite doing the same reads on the same file.
//   Card_Open         - position the moped table on a vehicle (by its number, as the vehicle browser
//                       does), show the card on the moped page (activation: page set-up, count, the
//                       insurance link) and read the owner's name and address and the end of cover as
//                       the card shows them; then hide it again (untimed).
//   Card_Move         - the same positioning with the card created but not shown: its controls follow
//                       the vehicle, without Qt's showing of the window.
//   Data_Open         - the same positioning and reads through the data module alone, without the
//                       window: the owner view and the insurance detail follow the vehicle.
//   Raw_ThreeSelects  - the three indexed selects: the moped by SYARYOU_NO, its owner by ID, its
//                       certificate by SYARYOU_NO (each statement prepared, stepped, finalized).
//   First_FarVisit    - the first visit of the last vehicle in a program just started (its position).
//   Rank_Raw          - the rank of the same key in SQLite (COUNT(*) up to it).
//   Count_Ours        - the card's record count and position texts after a move to the next record.
//   Count_Raw         - the same two numbers in SQLite: COUNT(*) and the rank of the current key.
// The ratios (ours / raw) of the medians are printed at the end.

#include "benchsupport.h"
#include "bikemodule.h"
#include "bikeregistform.h"
#include "eventloop.h"
#include "field.h"
#include "messages.h"
#include "statustexts.h"
#include "table.h"
#include "windowregistry.h"

#include <QApplication>
#include <QLabel>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdio>
#include <memory>
#include <string>

namespace {

constexpr int kVehicles = 300'000;
constexpr int kCustomers = 100'000;

// The vehicle numbers the runs visit, spread over the whole table.
QString vehicleNumber(int i)
{
    return QStringLiteral("浜松 %1").arg(i, 6, 10, QLatin1Char('0'));
}

int visit(int iteration)
{
    return int((qint64(iteration) * 7919) % kVehicles) + 1;
}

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
    const std::string vehicles = std::to_string(kVehicles);
    const std::string upTo = "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ";
    bench::exec(connection, (upTo + customers + ") "
                         "INSERT INTO KOKYAKU (ID, NAME, KANA, ADDRESS1, ADDRESS2, TEL, RGIST_DATE) "
                         "SELECT i, printf('顧客 %06d', i), 'ｺｷｬｸ', printf('静岡県浜松市中区元城町%d', i % 500), "
                         "printf('コーポ%d号室', i % 300), printf('053-%03d-%04d', i % 1000, i % 10000), "
                         "'2001-04-01' FROM n").c_str());
    bench::exec(connection, (upTo + vehicles + ") "
                         "INSERT INTO VOVA (SYARYOU_NO, SYASEKI_NO, SYATAI_NO, ID, TOUROKU_DATE, MAKER, SHAMEI, COLOR, "
                         "SYASYUBETU, SINKOSYA) SELECT printf('浜松 %06d', i), printf('S%07d', i), printf('AF%08d', i), "
                         "i % " + customers + " + 1, date('2000-01-01', '+' || (i % 7000) || ' days'), 'ホンダ', 'トゥデイ', '赤', "
                         "'単車型', '新車' FROM n").c_str());
    bench::exec(connection, (upTo + vehicles + ") "
                         "INSERT INTO HOKEN (SHOUMEI_NO, SYARYOU_NO, SYATAI_NO, ID, HC_CODE, HOKEN_START, HOKEN_END, "
                         "CONT_DATE) SELECT printf('JB%010d', i), printf('浜松 %06d', i), printf('AF%08d', i), "
                         "i % " + customers + " + 1, 1 + i % 3, '2024-04-01', date('2025-04-01', '+' || (i % 900) || ' days'), "
                         "'2024-03-25' FROM n").c_str());
    bench::exec(connection, "INSERT INTO HOKEN_CONP (HC_CODE, H_CONPANY) VALUES (1, '東京海上'), (2, '損保ジャパン'), (3, 'あいおい')");
    bench::exec(connection, "COMMIT");
    bench::exec(connection, "ANALYZE");
    sqlite3_close(connection);
}

struct Program {
    bench::QuietMessages messages{msg::Answer::No, true};
    BikeModule module;
    std::unique_ptr<BikeRegistForm> card;
    explicit Program(bool withCard)
    {
        msg::install(&messages);
        module.start(false);
        if (withCard)
            card = std::make_unique<BikeRegistForm>(module);
    }
    ~Program()
    {
        card.reset();
        msg::install(nullptr);
    }
    Program(const Program &) = delete;
    Program &operator=(const Program &) = delete;
};

// One program with the card and one without for all runs, as the shop's program runs all day: the first
// visit of a far vehicle reads the table's ids up to it once (see First_FarVisit), and every repetition
// measures the visits that follow. The raw side keeps its connection the same way.
std::unique_ptr<Program> programs[2];
sqlite3 *rawConnection = nullptr;

Program &program(bool withCard)
{
    std::unique_ptr<Program> &kept = programs[withCard ? 1 : 0];
    if (!kept)
        kept = std::make_unique<Program>(withCard);
    return *kept;
}

sqlite3 *raw()
{
    if (!rawConnection)
        sqlite3_open(bench::shopDatabaseFile().constData(), &rawConnection);
    return rawConnection;
}

void closeAll()
{
    programs[0].reset();
    programs[1].reset();
    sqlite3_close(rawConnection);
    rawConnection = nullptr;
}

bool locateVehicle(BikeModule &module, int i)
{
    return module.BikeTable()->locate(QStringLiteral("SYARYOU_NO"), vehicleNumber(i));
}

void Card_Open(benchmark::State &state)
{
    prepare();
    Program &kept = program(true);
    BikeRegistForm &card = *kept.card;
    auto *name = card.findChild<QLabel *>(QStringLiteral("GenNameText"));
    auto *address = card.findChild<QLabel *>(QStringLiteral("GenAddress1Text"));
    auto *end = card.findChild<QLabel *>(QStringLiteral("HokenEndText"));
    static int iteration = 0;
    for (auto _ : state) {
        if (!locateVehicle(kept.module, visit(++iteration)))
            {
            state.SkipWithError("vehicle not found");
            break;
        }
        card.selectPage(windows::VehiclePage::Gen);
        card.show();
        benchmark::DoNotOptimize(name->text().size() + address->text().size() + end->text().size());
        if (end->text().isEmpty() || name->text().isEmpty())
            {
            state.SkipWithError("owner or insurance missing");
            break;
        }
        state.PauseTiming();
        card.hide();
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
}

void Card_Move(benchmark::State &state)
{
    prepare();
    Program &kept = program(true);
    BikeRegistForm &card = *kept.card;
    card.selectPage(windows::VehiclePage::Gen);
    card.show(); // the page set-up and the insurance link, once
    card.hide();
    QCoreApplication::processEvents();
    auto *name = card.findChild<QLabel *>(QStringLiteral("GenNameText"));
    auto *address = card.findChild<QLabel *>(QStringLiteral("GenAddress1Text"));
    auto *end = card.findChild<QLabel *>(QStringLiteral("HokenEndText"));
    static int iteration = 0;
    for (auto _ : state) {
        if (!locateVehicle(kept.module, visit(++iteration))) {
            state.SkipWithError("vehicle not found");
            break;
        }
        benchmark::DoNotOptimize(name->text().size() + address->text().size() + end->text().size());
        if (end->text().isEmpty() || name->text().isEmpty()) {
            state.SkipWithError("owner or insurance missing");
            break;
        }
    }
}

void Data_Open(benchmark::State &state)
{
    prepare();
    BikeModule &m = program(false).module;
    // The link the card sets up on its moped page.
    m.HokenTable()->setMasterSource(m.BikeDataSource(), QStringLiteral("SYARYOU_NO"));
    m.HokenTable()->setIndexFieldNames(QStringLiteral("SYARYOU_NO"));
    static int iteration = 0;
    for (auto _ : state) {
        if (!locateVehicle(m, visit(++iteration)))
            {
            state.SkipWithError("vehicle not found");
            break;
        }
        const QString text = m.KokyaBikeTable()->fieldByName(QStringLiteral("NAME"))->displayText()
                           + m.KokyaBikeTable()->fieldByName(QStringLiteral("ADDRESS1"))->displayText()
                           + m.HokenTable()->fieldByName(QStringLiteral("HOKEN_END"))->displayText();
        benchmark::DoNotOptimize(text.size());
        if (m.HokenTable()->isEmpty() || m.KokyaBikeTable()->isEmpty())
            {
            state.SkipWithError("owner or insurance missing");
            break;
        }
    }
}

qsizetype readRow(sqlite3 *connection, const char *sql, const QByteArray &text, qint64 number = 0, qint64 *idOut = nullptr)
{
    sqlite3_stmt *statement = nullptr;
    sqlite3_prepare_v2(connection, sql, -1, &statement, nullptr);
    if (text.isNull())
        sqlite3_bind_int64(statement, 1, number);
    else
        sqlite3_bind_text(statement, 1, text.constData(), int(text.size()), SQLITE_STATIC);
    qsizetype characters = 0;
    while (sqlite3_step(statement) == SQLITE_ROW) {
        for (int column = 0; column < sqlite3_column_count(statement); ++column) {
            const auto *value = reinterpret_cast<const char *>(sqlite3_column_text(statement, column));
            characters += value ? QString::fromUtf8(value).size() : 0;
        }
        if (idOut)
            *idOut = sqlite3_column_int64(statement, 3);
    }
    sqlite3_finalize(statement);
    return characters;
}

void Raw_ThreeSelects(benchmark::State &state)
{
    prepare();
    sqlite3 *connection = raw();
    static int iteration = 0;
    for (auto _ : state) {
        const QByteArray number = vehicleNumber(visit(++iteration)).toUtf8();
        qint64 owner = 0;
        qsizetype read = readRow(connection, "SELECT * FROM VOVA WHERE SYARYOU_NO = ?", number, 0, &owner);
        read += readRow(connection, "SELECT * FROM KOKYAKU WHERE ID = ?", QByteArray(), owner);
        read += readRow(connection, "SELECT * FROM HOKEN WHERE SYARYOU_NO = ?", number);
        benchmark::DoNotOptimize(read);
        if (owner == 0)
            {
            state.SkipWithError("vehicle not found");
            break;
        }
    }
}

// The first visit of the last vehicle in a program just started: its position is found by reading the
// table's ids once. The reference ranks the same key in SQLite.
void First_FarVisit(benchmark::State &state)
{
    prepare();
    for (auto _ : state) {
        state.PauseTiming();
        auto fresh = std::make_unique<Program>(false);
        state.ResumeTiming();
        if (!locateVehicle(fresh->module, kVehicles)) {
            state.SkipWithError("vehicle not found");
            break;
        }
        benchmark::DoNotOptimize(fresh->module.BikeTable()->recNo());
        state.PauseTiming();
        fresh.reset();
        state.ResumeTiming();
    }
}

void Rank_Raw(benchmark::State &state)
{
    prepare();
    sqlite3 *connection = raw();
    const QByteArray number = vehicleNumber(kVehicles).toUtf8();
    for (auto _ : state) {
        sqlite3_stmt *rank = nullptr;
        sqlite3_prepare_v2(connection, "SELECT COUNT(*) FROM VOVA WHERE SYARYOU_NO <= ?", -1, &rank, nullptr);
        sqlite3_bind_text(rank, 1, number.constData(), int(number.size()), SQLITE_STATIC);
        sqlite3_step(rank);
        benchmark::DoNotOptimize(sqlite3_column_int64(rank, 0));
        sqlite3_finalize(rank);
    }
}

void Count_Ours(benchmark::State &state)
{
    prepare();
    db::Table *mopeds = program(false).module.BikeTable();
    mopeds->first();
    bool forward = true;
    for (auto _ : state) {
        // Back and forth over the first records: every text is of a record the table just moved to.
        if (forward)
            mopeds->next();
        else
            mopeds->prior();
        forward = !forward;
        const QString texts = statustexts::count(mopeds->recordCount())
                            + statustexts::position(mopeds->recordCount(), mopeds->recNo());
        benchmark::DoNotOptimize(texts.size());
    }
}

void Count_Raw(benchmark::State &state)
{
    prepare();
    sqlite3 *connection = raw();
    bool forward = true;
    for (auto _ : state) {
        const QByteArray number = vehicleNumber(forward ? 2 : 1).toUtf8();
        forward = !forward;
        sqlite3_stmt *count = nullptr;
        sqlite3_prepare_v2(connection, "SELECT COUNT(*) FROM VOVA", -1, &count, nullptr);
        sqlite3_step(count);
        const qint64 total = sqlite3_column_int64(count, 0);
        sqlite3_finalize(count);
        sqlite3_stmt *rank = nullptr;
        sqlite3_prepare_v2(connection, "SELECT COUNT(*) FROM VOVA WHERE SYARYOU_NO <= ?", -1, &rank, nullptr);
        sqlite3_bind_text(rank, 1, number.constData(), int(number.size()), SQLITE_STATIC);
        sqlite3_step(rank);
        const qint64 position = sqlite3_column_int64(rank, 0);
        sqlite3_finalize(rank);
        const QString texts = statustexts::count(total) + statustexts::position(total, position);
        benchmark::DoNotOptimize(texts.size());
    }
}

BENCHMARK(Card_Open)->Unit(benchmark::kMicrosecond);
BENCHMARK(Card_Move)->Unit(benchmark::kMicrosecond);
BENCHMARK(Data_Open)->Unit(benchmark::kMicrosecond);
BENCHMARK(Raw_ThreeSelects)->Unit(benchmark::kMicrosecond);
BENCHMARK(First_FarVisit)->Unit(benchmark::kMillisecond);
BENCHMARK(Rank_Raw)->Unit(benchmark::kMillisecond);
BENCHMARK(Count_Ours)->Unit(benchmark::kMicrosecond);
BENCHMARK(Count_Raw)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    useQtEventLoop(); // as the program runs
    QApplication app(argc, argv);
    const int result = bench::runAndReport(argc, argv, "Vehicle card over 300,000 mopeds",
                               {{"Card open", "Card_Open", "Raw_ThreeSelects", 2},
                                {"Card move (no showing)", "Card_Move", "Raw_ThreeSelects", 2},
                                {"Data reads", "Data_Open", "Raw_ThreeSelects", 2},
                                {"Count and position", "Count_Ours", "Count_Raw", 2},
                                {"First visit of the last vehicle", "First_FarVisit", "Rank_Raw", 0}});
    closeAll();
    return result;
}
