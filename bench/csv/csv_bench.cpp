// The import and the export beside the command-line tools doing the same work, in one run:
//   import: 100,000 customers from a code page 932 CSV   vs  iconv -f cp932 | sqlite3 ".import --csv"
//   export: 300,000 mopeds to a code page 932 CSV         vs  sqlite3 -csv | iconv -t cp932
// Run with --benchmark_repetitions=5: the ratios of the medians are printed at the end with their targets
// (2x for the import, 1.5x for the export), by wall time and by processor time. The reference runs in
// child processes, so its processor time is theirs (counter child_cpu); on a shared, busy machine the
// processor-time ratio is the steadier one.
#include "benchsupport.h"
#include "catalogue.h"
#include "cp932.h"
#include "database.h"
#include "exportcore.h"
#include "importcore.h"
#include "table.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <cstdio>
#include <cstdlib>

#include <sys/resource.h>

namespace {

// The input CSV, the mopeds database and all output files live under this root, which main also
// exports as BIKE_HOME.
const QString root = QDir::tempPath() + QStringLiteral("/bike-bench-csv");
const QString customersCsv = root + QStringLiteral("/customers.csv");
const QString mopedFolder = root + QStringLiteral("/mopeds");
constexpr int kCustomers = 100000;
constexpr int kMopeds = 300000;

// Wraps text in single quotes so the shell treats a path containing spaces as one word.
QString shell(const QString &text) { return QLatin1Char('\'') + text + QLatin1Char('\''); }

// RUSAGE_CHILDREN covers only children that have ended and been waited for, so it is read after
// std::system returns. For example, user 1 s 500000 µs plus system 0 s 250000 µs gives 1.75.
double childSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// Runs a shell command and adds the processor time of its processes to the counter.
void run(benchmark::State &state, const QString &command)
{
    // The difference between before and after isolates this command's children.
    const double before = childSeconds();
    if (std::system(command.toLocal8Bit().constData()) != 0)
        state.SkipWithError("reference command failed");
    // Stored in milliseconds and added up across iterations.
    state.counters["child_cpu"] += (childSeconds() - before) * 1000.0;
}

void prepareCustomers()
{
    // The CSV is kept between runs and regenerated only when it is missing.
    if (QFile::exists(customersCsv))
        return;
    QDir().mkpath(root);
    QFile f(customersCsv);
    f.open(QIODevice::WriteOnly);
    const char *names[] = {"山田 太郎", "鈴木 花子", "高橋 一郎", "田中 美咲", "伊藤 健"};
    const char *kana[] = {"ﾔﾏﾀﾞ ﾀﾛｳ", "ｽｽﾞｷ ﾊﾅｺ", "ﾀｶﾊｼ ｲﾁﾛｳ", "ﾀﾅｶ ﾐｻｷ", "ｲﾄｳ ｹﾝ"};
    QByteArray block;
    // One CRLF line per customer, with fields derived from i. For i = 1 the birth date is 1941/2/2
    // and the postal code is 430-0901.
    for (int i = 1; i <= kCustomers; ++i) {
        block += cp932::encode(QStringLiteral("%1,%2,%3,%4/%5/%6,430-09%7,静岡県浜松市中区元城町%8-%9,\"ﾏﾝｼｮﾝ 元城 %10号\",053-4%11,,090-1234-%12,,,,,%13/04/01,,,会社員\r\n")
                                   .arg(i)
                                   .arg(QString::fromUtf8(names[i % 5]), QString::fromUtf8(kana[i % 5]))
                                   .arg(1940 + i % 60)
                                   .arg(1 + i % 12)
                                   .arg(1 + i % 28)
                                   .arg(i % 100, 2, 10, QLatin1Char('0'))
                                   .arg(i % 30 + 1)
                                   .arg(i % 20 + 1)
                                   .arg(100 + i % 900)
                                   .arg(i % 100000, 5, 10, QLatin1Char('0'))
                                   .arg(i % 10000, 4, 10, QLatin1Char('0'))
                                   .arg(1990 + i % 35));
        // Flushes after each MiB or so to keep the buffer small.
        if (block.size() > 1 << 20) {
            f.write(block);
            block.clear();
        }
    }
    // Writes whatever is left after the last full block.
    f.write(block);
}

QString freshDatabase(const char *name)
{
    // Each name gets its own folder under root, deleted and recreated as an empty database folder.
    const QString folder = root + QLatin1Char('/') + QLatin1String(name);
    QDir(folder).removeRecursively();
    db::catalogue::createDatabaseFolder(folder);
    return folder;
}

void prepareMopeds()
{
    // The mopeds database is kept once its file exists.
    if (QFile::exists(mopedFolder + QLatin1Char('/') + db::Database::fileNameInFolder()))
        return;
    freshDatabase("mopeds");
    db::Database database;
    database.setFolder(mopedFolder);
    database.open();
    // Every seventh moped has a HAISYA_DATE and the rest are NULL. SHAMEI contains double quotes,
    // so the export has to quote them.
    database.execute(QStringLiteral(
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
        "INSERT INTO VOVA (SYARYOU_NO, SYASEKI_NO, SYATAI_NO, ID, TOUROKU_DATE, MAKER, SHAMEI, COLOR, SYASYUBETU, SINKOSYA, HAISYA_DATE) "
        "SELECT '浜松市 あ ' || printf('%06d', i), 'S' || i, 'AF' || (100000 + i), i % 100000, "
        "date('2000-01-01', '+' || (i % 9000) || ' days'), 'ホンダ', 'スーパーカブ \"50\"', '赤', '原付一種', '新車', "
        "CASE WHEN i % 7 = 0 THEN date('2020-01-01', '+' || (i % 900) || ' days') END FROM n")
                         .arg(kMopeds));
}

QStringList customerNames()
{
    QStringList names;
    // The column names follow the catalogue's field order for KOKYAKU.
    for (const db::FieldDef &f : db::catalogue::find(QStringLiteral("KOKYAKU"))->fields)
        names.append(f.name);
    return names;
}

void Ours_Import(benchmark::State &state)
{
    prepareCustomers();
    for (auto _ : state) {
        // Creating the database and the job is untimed; only the importer's construction, its run
        // and the close are measured.
        state.PauseTiming();
        const QString folder = freshDatabase("ours");
        db::Database database;
        database.setFolder(folder);
        database.open();
        tramel::ImportJob job;
        job.path = customersCsv;
        job.tableName = QStringLiteral("Kokyaku");
        job.columnNames = customerNames();
        state.ResumeTiming();
        tramel::Importer importer(database);
        // Every one of the 100,000 lines must be imported.
        if (importer.run(job) != kCustomers)
            state.SkipWithError("wrong count");
        database.close();
    }
}

void Ref_Import(benchmark::State &state)
{
    prepareCustomers();
    for (auto _ : state) {
        state.PauseTiming();
        // Each iteration imports into a freshly created database.
        const QString file = freshDatabase("reference") + QLatin1Char('/') + db::Database::fileNameInFolder();
        state.ResumeTiming();
        // iconv converts the CSV to UTF-8, and sqlite3 reads the converted text from stdin.
        run(state, QStringLiteral("iconv -f cp932 -t utf-8 %1 | sqlite3 %2 \".import --csv /dev/stdin KOKYAKU\"")
                .arg(shell(customersCsv), shell(file)));
    }
}

void Ours_Export(benchmark::State &state)
{
    prepareMopeds();
    db::Database database;
    database.setFolder(mopedFolder);
    database.open();
    for (auto _ : state) {
        // exportTable returns the number of rows written, and the expected count is all 300,000;
        // ours.csv is rewritten on every iteration.
        if (dexcol::exportTable(database, QStringLiteral("VOVA.db"), root + QStringLiteral("/ours.csv")) != kMopeds)
            state.SkipWithError("wrong count");
    }
}

void Ref_Export(benchmark::State &state)
{
    prepareMopeds();
    const QString file = mopedFolder + QLatin1Char('/') + db::Database::fileNameInFolder();
    for (auto _ : state)
        run(state, QStringLiteral("sqlite3 -csv %1 \"select * from VOVA\" | iconv -f utf-8 -t cp932 > %2")
                .arg(shell(file), shell(root + QStringLiteral("/reference.csv"))));
}

// One iteration per repetition, so --benchmark_repetitions controls how many timings feed each
// median.
BENCHMARK(Ours_Import)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(Ref_Import)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(Ours_Export)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(Ref_Export)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // Set before any benchmark runs.
    qputenv("BIKE_HOME", root.toLocal8Bit());
    return bench::runAndReport(argc, argv, "CSV import and export",
                               {{"Import", "Ours_Import", "Ref_Import", 2.0}, {"Export", "Ours_Export", "Ref_Export", 1.5}});
}
