// The engine beside raw SQLite on a customer table of 100,000 and 1,000,000 records. Each operation runs
// through the engine ("Engine/...") and as the same work written directly against SQLite ("Raw/..."),
// in one run; the ratios are printed at the end.

#include "aliases.h"
#include "batchmove.h"
#include "benchsupport.h"
#include "catalogue.h"
#include "database.h"
#include "query.h"
#include "table.h"

#include <QDate>
#include <QDir>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdio>
#include <malloc.h>
#include <map>
#include <memory>
#include <random>

namespace {

// Per-size state built once and shared by every run of that size: an engine database and table
// left open, plus a separate raw connection on the same file.
struct Fixture {
    int size = 0;
    QString folder;
    std::unique_ptr<db::Database> database;
    std::unique_ptr<db::Table> table;
    sqlite3 *raw = nullptr;
    QString probeName; // a name near the end of the table
};

// Alphabets that pick() draws from: 20 kanji for names and addresses, 25 half-width kana for KANA.
const QString kKanji = QString::fromUtf8("山川田中村木本井上下石松竹梅林森岡原野口");
const QString kKana = QString::fromUtf8("ｱｲｳｴｵｶｷｸｹｺｻｼｽｾｿﾀﾁﾂﾃﾄﾅﾆﾇﾈﾉ");

// Creates the folder through the catalogue, then fills KOKYAKU by position (18 columns) over raw
// SQLite in a single transaction; the fixed seed 42 gives the same rows on every run.
void createTable(const QString &folder, int size)
{
    db::catalogue::createDatabaseFolder(folder);
    sqlite3 *connection = nullptr;
    sqlite3_open(QDir(folder).filePath(db::Database::fileNameInFolder()).toUtf8().constData(), &connection);
    sqlite3_exec(connection, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt *insert = nullptr;
    sqlite3_prepare_v2(connection,
                       "INSERT INTO KOKYAKU VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)", -1, &insert, nullptr);
    std::mt19937 random(42);
    // Draws count characters uniformly (by modulo) from the given alphabet.
    auto pick = [&random](const QString &from, int count) {
        QString text;
        for (int i = 0; i < count; ++i)
            text += from.at(int(random() % from.size()));
        return text;
    };
    // SQLITE_TRANSIENT makes SQLite copy the bytes, since utf8 is destroyed when the lambda
    // returns.
    auto bindText = [insert](int index, const QString &text) {
        const QByteArray utf8 = text.toUtf8();
        sqlite3_bind_text(insert, index, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
    };
    for (int id = 1; id <= size; ++id) {
        sqlite3_reset(insert);
        sqlite3_bind_int(insert, 1, id);
        // NAME looks like two kanji, a space, two kanji and id mod 997, so names can repeat.
        bindText(2, pick(kKanji, 2) + QStringLiteral(" ") + pick(kKanji, 2) + QString::number(id % 997));
        // With 25 kana, a given two-letter prefix starts about 1 in 625 names: about 160 rows at
        // 100,000 and 1,600 at 1,000,000, the set that the filter and find runs visit.
        bindText(3, pick(kKana, 6));
        bindText(4, QDate(1940, 1, 1).addDays(random() % 25000).toString(Qt::ISODate));
        // Zero-padded random parts, e.g. 7 and 42 give 007-0042.
        bindText(5, QStringLiteral("%1-%2").arg(random() % 1000, 3, 10, QLatin1Char('0')).arg(random() % 10000, 4, 10, QLatin1Char('0')));
        bindText(6, QString::fromUtf8("静岡県浜松市中区") + pick(kKanji, 3) + QString::number(id % 50));
        bindText(7, QString::fromUtf8("ハイツ") + QString::number(id % 300));
        bindText(8, QStringLiteral("053-%1").arg(id % 100000));
        sqlite3_bind_null(insert, 9);
        bindText(10, QStringLiteral("090-%1").arg(id));
        bindText(11, pick(kKanji, 4) + QString::fromUtf8("株式会社"));
        sqlite3_bind_null(insert, 12);
        sqlite3_bind_null(insert, 13);
        sqlite3_bind_null(insert, 14);
        bindText(15, QDate(2000, 1, 1).addDays(id % 8000).toString(Qt::ISODate));
        sqlite3_bind_null(insert, 16);
        bindText(17, QStringLiteral("c%1@example.jp").arg(id));
        bindText(18, QString::fromUtf8("会社員"));
        sqlite3_step(insert);
    }
    sqlite3_finalize(insert);
    sqlite3_exec(connection, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(connection);
}

// The fixtures are released before main returns: their databases need the engine's own statics.
std::map<int, std::unique_ptr<Fixture>> &fixtures()
{
    static std::map<int, std::unique_ptr<Fixture>> all;
    return all;
}

// Built on first request for a size; runs call it before their timed loop, so the build is never
// timed.
Fixture &fixture(int size)
{
    auto &slot = fixtures()[size];
    if (!slot) {
        slot = std::make_unique<Fixture>();
        slot->size = size;
        slot->folder = bench::home().filePath(QStringLiteral("db%1").arg(size));
        createTable(slot->folder, size);
        slot->database = std::make_unique<db::Database>();
        slot->database->setFolder(slot->folder);
        slot->database->open();
        slot->table = std::make_unique<db::Table>(slot->database.get());
        slot->table->setTableName(QStringLiteral("KOKYAKU.DB"));
        slot->table->open();
        sqlite3_open(QDir(slot->folder).filePath(db::Database::fileNameInFolder()).toUtf8().constData(), &slot->raw);
        // Takes the name at ID size * 9 / 10, e.g. 90,000 for 100,000 rows, so a search from the
        // start must go most of the way through the table.
        slot->probeName = slot->database->selectValue(QStringLiteral("SELECT NAME FROM KOKYAKU WHERE ID = %1").arg(size * 9 / 10)).toString();
    }
    return *slot;
}

// Reads a row's columns the way the program needs them: texts, an integer and dates.
struct RowSink {
    // Adds up everything read, so the reads feed a value passed to DoNotOptimize.
    qint64 sum = 0;
    void text(const QString &value) { sum += value.size(); }
    void number(int value) { sum += value; }
    void date(const QDate &value) { sum += value.day(); }
};

// Reads column 0 as an integer, columns 3 and 14 as ISO dates and the rest as text, matching
// readEngine column by column; NULL text becomes a null QString.
void readRaw(sqlite3_stmt *statement, RowSink &sink)
{
    const int columns = sqlite3_column_count(statement);
    for (int c = 0; c < columns; ++c) {
        if (c == 0) {
            sink.number(sqlite3_column_int(statement, c));
            continue;
        }
        const char *text = reinterpret_cast<const char *>(sqlite3_column_text(statement, c));
        // sqlite3_column_bytes is read after sqlite3_column_text, so it gives the UTF-8 length of
        // that text.
        const QString value = text ? QString::fromUtf8(text, sqlite3_column_bytes(statement, c)) : QString();
        if (c == 3 || c == 14)
            sink.date(QDate::fromString(value, Qt::ISODate));
        else
            sink.text(value);
    }
}

void readEngine(db::Dataset &dataset, RowSink &sink)
{
    const QList<db::Field *> &fields = dataset.fields();
    for (int c = 0; c < fields.size(); ++c) {
        db::Field *field = fields.at(c);
        if (c == 0)
            sink.number(field->asInteger());
        else if (c == 3 || c == 14)
            sink.date(field->asDate());
        else
            sink.text(field->asString());
    }
}

// Returns null after printing SQLite's message when the SQL fails to prepare.
sqlite3_stmt *prepare(sqlite3 *connection, const char *sql)
{
    sqlite3_stmt *statement = nullptr;
    if (sqlite3_prepare_v2(connection, sql, -1, &statement, nullptr) != SQLITE_OK)
        std::fprintf(stderr, "prepare failed: %s\n", sqlite3_errmsg(connection));
    return statement;
}

void bindText(sqlite3_stmt *statement, int index, const QString &text)
{
    const QByteArray utf8 = text.toUtf8();
    sqlite3_bind_text(statement, index, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
}

// ---------------------------------------------------------------- open and first screen

void Engine_Open(benchmark::State &state)
{
    // Each iteration opens a new table on the shared database, reads up to 30 rows and then the
    // record count.
    Fixture &f = fixture(int(state.range(0)));
    for (auto _ : state) {
        db::Table table(f.database.get());
        table.setTableName(QStringLiteral("KOKYAKU.DB"));
        table.open();
        RowSink sink;
        for (int i = 0; i < 30 && !table.eof(); ++i, table.next())
            readEngine(table, sink);
        benchmark::DoNotOptimize(table.recordCount()); // the scroll bar and the status text need it
        benchmark::DoNotOptimize(sink.sum);
    }
}

void Raw_Open(benchmark::State &state)
{
    Fixture &f = fixture(int(state.range(0)));
    for (auto _ : state) {
        // The raw side of the same screen: a count(*) and then the first 30 rows in ID order.
        sqlite3_stmt *counter = prepare(f.raw, "SELECT count(*) FROM KOKYAKU");
        sqlite3_step(counter);
        benchmark::DoNotOptimize(sqlite3_column_int(counter, 0));
        sqlite3_finalize(counter);
        sqlite3_stmt *statement = prepare(f.raw, "SELECT * FROM KOKYAKU ORDER BY ID LIMIT 30");
        RowSink sink;
        while (sqlite3_step(statement) == SQLITE_ROW)
            readRaw(statement, sink);
        sqlite3_finalize(statement);
        benchmark::DoNotOptimize(sink.sum);
    }
}

// ---------------------------------------------------------------- walk every record

void Engine_Walk(benchmark::State &state)
{
    // Reuses the fixture's open table; first() rewinds it for each pass.
    Fixture &f = fixture(int(state.range(0)));
    for (auto _ : state) {
        RowSink sink;
        for (f.table->first(); !f.table->eof(); f.table->next())
            readEngine(*f.table, sink);
        benchmark::DoNotOptimize(sink.sum);
    }
}

// The heap a fresh table holds after a walk over every record, beyond its row ids (8 bytes each).
void Engine_WalkMemory(benchmark::State &state)
{
    // malloc_trim returns freed heap first, so the in-use byte count taken as the baseline covers
    // only live allocations.
    Fixture &f = fixture(int(state.range(0)));
    double beyondIds = 0;
    for (auto _ : state) {
        malloc_trim(0);
        const size_t before = mallinfo2().uordblks;
        {
            db::Table table(f.database.get());
            table.setTableName(QStringLiteral("KOKYAKU.DB"));
            table.open();
            RowSink sink;
            for (table.first(); !table.eof(); table.next())
                readEngine(table, sink);
            const size_t after = mallinfo2().uordblks;
            // Measured while the table still exists; e.g. for 1,000,000 records it subtracts
            // 8,000,000 bytes of row ids and converts the rest to MiB.
            beyondIds = (double(after) - double(before) - 8.0 * table.recordCount()) / (1024.0 * 1024.0);
            benchmark::DoNotOptimize(sink.sum);
        }
    }
    state.counters["MB_beyond_ids"] = beyondIds;
}
// A single iteration at 1,000,000 only, with no Raw partner, so it stays out of the paired ratios.
BENCHMARK(Engine_WalkMemory)->Arg(1000000)->Iterations(1)->Unit(benchmark::kMillisecond);

void Raw_Walk(benchmark::State &state)
{
    Fixture &f = fixture(int(state.range(0)));
    for (auto _ : state) {
        sqlite3_stmt *statement = prepare(f.raw, "SELECT * FROM KOKYAKU ORDER BY ID");
        RowSink sink;
        while (sqlite3_step(statement) == SQLITE_ROW)
            readRaw(statement, sink);
        sqlite3_finalize(statement);
        benchmark::DoNotOptimize(sink.sum);
    }
}

// ---------------------------------------------------------------- locate by NAME

void Engine_Locate(benchmark::State &state)
{
    Fixture &f = fixture(int(state.range(0)));
    for (auto _ : state) {
        // Moves to the first row before each search, so every iteration starts from the same
        // position.
        f.table->first();
        const bool found = f.table->locate(QStringLiteral("NAME"), f.probeName);
        RowSink sink;
        readEngine(*f.table, sink);
        benchmark::DoNotOptimize(found);
        benchmark::DoNotOptimize(sink.sum);
    }
}

void Raw_Locate(benchmark::State &state)
{
    Fixture &f = fixture(int(state.range(0)));
    for (auto _ : state) {
        // ORDER BY ID with LIMIT 1 returns the lowest-ID row with that name.
        sqlite3_stmt *statement = prepare(f.raw, "SELECT * FROM KOKYAKU WHERE NAME = ? ORDER BY ID LIMIT 1");
        bindText(statement, 1, f.probeName);
        RowSink sink;
        if (sqlite3_step(statement) == SQLITE_ROW)
            readRaw(statement, sink);
        sqlite3_finalize(statement);
        benchmark::DoNotOptimize(sink.sum);
    }
}

// ---------------------------------------------------------------- filter on a prefix and walk the result

const QString kPrefix = QString::fromUtf8("ｱｲ");

void Engine_Filter(benchmark::State &state)
{
    Fixture &f = fixture(int(state.range(0)));
    for (auto _ : state) {
        // A KANA value ending in * selects names starting with the prefix; the filter is switched
        // on and off inside the timed loop, so later runs find the table unfiltered.
        f.table->setFilter(QStringLiteral("KANA='") + kPrefix + QStringLiteral("*'"));
        f.table->setFiltered(true);
        RowSink sink;
        for (f.table->first(); !f.table->eof(); f.table->next())
            readEngine(*f.table, sink);
        f.table->setFiltered(false);
        benchmark::DoNotOptimize(sink.sum);
    }
}

void Raw_Filter(benchmark::State &state)
{
    Fixture &f = fixture(int(state.range(0)));
    for (auto _ : state) {
        // The prefix is turned into a range: at least the prefix and below the prefix followed by
        // U+10FFFF, which in binary order covers the strings that start with it.
        sqlite3_stmt *statement = prepare(f.raw, "SELECT * FROM KOKYAKU WHERE KANA >= ? AND KANA < ? ORDER BY ID");
        bindText(statement, 1, kPrefix);
        bindText(statement, 2, kPrefix + QString::fromUcs4(U"\U0010FFFF", 1));
        RowSink sink;
        while (sqlite3_step(statement) == SQLITE_ROW)
            readRaw(statement, sink);
        sqlite3_finalize(statement);
        benchmark::DoNotOptimize(sink.sum);
    }
}

// ---------------------------------------------------------------- find first and next through every match

void Engine_FindNext(benchmark::State &state)
{
    Fixture &f = fixture(int(state.range(0)));
    for (auto _ : state) {
        f.table->setFilter(QStringLiteral("KANA='") + kPrefix + QStringLiteral("*'"));
        RowSink sink;
        for (bool found = f.table->findFirst(); found; found = f.table->findNext())
            readEngine(*f.table, sink);
        // Clearing the filter keeps it from reaching later runs that use the shared table.
        f.table->setFilter(QString());
        benchmark::DoNotOptimize(sink.sum);
    }
}

// The raw side of find-next is the same visit over every match, so it reuses Raw_Filter.
void Raw_FindNext(benchmark::State &state) { Raw_Filter(state); }

// ---------------------------------------------------------------- next code

void Engine_NextCode(benchmark::State &state)
{
    Fixture &f = fixture(int(state.range(0)));
    db::Query query(f.database.get());
    for (auto _ : state) {
        // The SQL is set, opened, read and closed on every iteration, so each pass pays for a full
        // open.
        query.setSql(QStringLiteral("select max(ID) from KOKYAKU"));
        query.open();
        const int next = query.field(0)->asInteger() + 1;
        query.close();
        benchmark::DoNotOptimize(next);
    }
}

void Raw_NextCode(benchmark::State &state)
{
    Fixture &f = fixture(int(state.range(0)));
    for (auto _ : state) {
        sqlite3_stmt *statement = prepare(f.raw, "select max(ID) from KOKYAKU");
        sqlite3_step(statement);
        const int next = sqlite3_column_int(statement, 0) + 1;
        sqlite3_finalize(statement);
        benchmark::DoNotOptimize(next);
    }
}

// ---------------------------------------------------------------- batch copy into the print table

void Engine_BatchCopy(benchmark::State &state)
{
    // Setup is untimed; each iteration copies the whole source table into Print.DB.
    Fixture &f = fixture(int(state.range(0)));
    db::Table print(f.database.get());
    print.setTableName(QStringLiteral("Print.DB"));
    db::BatchMove move;
    move.setSource(f.table.get());
    move.setDestination(&print);
    move.setMode(db::BatchMode::Copy);
    for (auto _ : state)
        benchmark::DoNotOptimize(move.execute());
}

void Raw_BatchCopy(benchmark::State &state)
{
    Fixture &f = fixture(int(state.range(0)));
    for (auto _ : state) {
        // Each iteration drops and rebuilds an empty copy of the table's columns (WHERE 0), then
        // inserts every row in ID order in one transaction.
        sqlite3_exec(f.raw, "BEGIN; DROP TABLE IF EXISTS RAWPRINT; CREATE TABLE RAWPRINT AS SELECT * FROM KOKYAKU WHERE 0;"
                            "INSERT INTO RAWPRINT SELECT * FROM KOKYAKU ORDER BY ID; COMMIT;",
                     nullptr, nullptr, nullptr);
    }
}

// Registers a matching Engine_ and Raw_ run at 100,000 and 1,000,000 records, reported in
// milliseconds.
#define BIKE_PAIR(name)                                                                                              \
    BENCHMARK(Engine_##name)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);                           \
    BENCHMARK(Raw_##name)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

BIKE_PAIR(Open)
BIKE_PAIR(Walk)
BIKE_PAIR(Locate)
BIKE_PAIR(Filter)
BIKE_PAIR(FindNext)
BIKE_PAIR(NextCode)
BIKE_PAIR(BatchCopy)

} // namespace

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // Pairs each Engine_ result with the Raw_ result of the same name and size to print the
    // ratios.
    reporter.printPairs("Engine beside raw SQLite", "Engine_", "Raw_");
    benchmark::Shutdown();
    // Each raw connection is closed before its fixture is destroyed, which also releases its
    // engine table and database.
    for (auto &[size, f] : fixtures()) {
        sqlite3_close(f->raw);
        f.reset();
    }
    return 0;
}
