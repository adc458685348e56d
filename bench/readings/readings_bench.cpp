// Readings for 100,000 names, beside the mecab command on the same names:
//   Fill_Ours      the empty readings of 100,000 customers filled in one transaction, as the tools
//                  command does it (the records read, their readings computed and stored a chunk at a time)
//   Read_Ours      the readings of the same names without the database
//   Mecab_Library  MeCab's library alone in this process on the same names (the floor of the two above)
//   Mecab_Command  `mecab` with the IPA dictionary over a file of the same names, one a line
// The names are the measured set's full names (names.tsv), repeated. The ratios of the medians are
// printed at the end (run with --benchmark_repetitions=5).
#include "appender.h"
#include "benchsupport.h"
#include "database.h"
#include "reading.h"
#include "readingfill.h"
#include "shopdatabase.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#if BIKE_HAVE_MECAB
#include <mecab.h>
#endif

#include <cstdio>
#include <sys/resource.h>

namespace {

constexpr int kNames = 100000;

QTemporaryDir &tempDir()
{
    static QTemporaryDir dir;
    return dir;
}

const QStringList &names()
{
    static const QStringList list = [] {
        QStringList set;
        QFile file(QStringLiteral(BIKE_READING_NAMES));
        if (file.open(QIODevice::ReadOnly))
            while (!file.atEnd())
                set.append(QString::fromUtf8(file.readLine()).section(QLatin1Char('\t'), 0, 0).trimmed());
        QStringList out;
        for (int i = 0; !set.isEmpty() && i < kNames; ++i)
            out.append(set.at(i % set.size()));
        return out;
    }();
    return list;
}

QString namesFile()
{
    const QString path = tempDir().filePath(QStringLiteral("names.txt"));
    if (!QFile::exists(path)) {
        QFile file(path);
        if (file.open(QIODevice::WriteOnly))
            file.write(names().join(QLatin1Char('\n')).toUtf8() + '\n');
    }
    return path;
}

db::Database &shop()
{
    static db::Database *database = [] {
        const QString folder = tempDir().filePath(QStringLiteral("shop"));
        QDir().mkpath(folder);
        shopdata::buildDatabaseFolder(folder, false, [](db::Database &db) {
            db::Database::Transaction transaction(db);
            db::TableAppender appender(db, QStringLiteral("KOKYAKU"));
            for (int id = 1; id <= kNames; ++id)
                appender.append({id, names().at(id - 1)});
            transaction.commit();
        });
        auto *db = new db::Database;
        db->setFolder(folder);
        db->open();
        return db;
    }();
    return *database;
}

void Fill_Ours(benchmark::State &state)
{
    db::Database &database = shop();
    int filled = 0;
    for (auto _ : state) {
        state.PauseTiming();
        database.execute(QStringLiteral("UPDATE KOKYAKU SET KANA = NULL"));
        state.ResumeTiming();
        filled = fillEmptyReadings(database, ReadingService::shared()).total();
    }
    state.counters["filled"] = filled;
}

#if BIKE_HAVE_MECAB
// MeCab's library in this process over the same names, each word's features touched: the part of our
// time that is MeCab's own analysis, and the floor of any reading built on it.
void Mecab_Library(benchmark::State &state)
{
    QByteArrayList args = {"bike", "-r", "/dev/null", "-d", QFile::encodeName(ReadingService::standardPaths().mecabDictionary)};
    std::vector<char *> argv;
    for (QByteArray &arg : args)
        argv.push_back(arg.data());
    mecab_t *tagger = mecab_new(int(argv.size()), argv.data());
    std::vector<std::string> utf8;
    for (const QString &name : names())
        utf8.push_back(name.toStdString());
    for (auto _ : state) {
        size_t sum = 0;
        for (const std::string &name : utf8)
            for (const mecab_node_t *node = mecab_sparse_tonode2(tagger, name.data(), name.size()); node; node = node->next)
                sum += size_t(node->feature[0]);
        benchmark::DoNotOptimize(sum);
    }
    mecab_destroy(tagger);
}
BENCHMARK(Mecab_Library)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
#endif

void Read_Ours(benchmark::State &state)
{
    const ReadingService &readings = ReadingService::shared();
    for (auto _ : state)
        for (const QString &name : names())
            benchmark::DoNotOptimize(readings.readingOf(name, 32));
}

// The processor time of the finished child processes, in milliseconds.
double childCpuMs()
{
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    return (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3 + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
}

// The command runs in a process of its own, so its processor time is that of the child (the "child_cpu"
// counter): on a busy machine the ratio of processor times is the steadier figure.
void Mecab_Command(benchmark::State &state)
{
    const QString input = namesFile();
    const double before = childCpuMs();
    for (auto _ : state) {
        QProcess mecab;
        mecab.setStandardInputFile(input);
        mecab.setStandardOutputFile(QProcess::nullDevice());
        mecab.start(QStringLiteral("mecab"), {QStringLiteral("-d"), ReadingService::standardPaths().mecabDictionary});
        if (!mecab.waitForFinished(-1) || mecab.exitCode() != 0) {
            state.SkipWithError("the mecab command failed");
            break;
        }
    }
    state.counters["child_cpu"] = (childCpuMs() - before) / double(state.iterations());
}

} // namespace

BENCHMARK(Fill_Ours)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(Read_Ours)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(Mecab_Command)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (!ReadingService::shared().available()) {
        std::printf("%s\n", qPrintable(ReadingService::shared().unavailableReason()));
        return 1;
    }
    shop();
    bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printRatios(std::to_string(names().size()) + " names beside the mecab command",
                         {{"Fill (one transaction)", "Fill_Ours", "Mecab_Command", 1.5},
                          {"Readings alone", "Read_Ours", "Mecab_Command", 0},
                          {"MeCab's library alone", "Mecab_Library", "Mecab_Command", 0}});
    benchmark::Shutdown();
    return 0;
}
