// Readings for 100,000 names, beside the mecab command on the same names:
//   Fill_Ours      the empty readings of 100,000 customers filled in one transaction (read, read the
//                  names, write), as the tools command does it
//   Read_Ours      the readings of the same names without the database
//   Mecab_Command  `mecab` with the IPA dictionary over a file of the same names, one a line
// The names are the measured set's full names (names.tsv), repeated. The ratios of the medians are
// printed at the end (run with --benchmark_repetitions=5).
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

#include <cstdio>
#include <map>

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
            for (int id = 1; id <= kNames; ++id)
                db.execute(QStringLiteral("INSERT INTO KOKYAKU (ID, NAME) VALUES (:I, :N)"),
                           {{QStringLiteral("I"), id}, {QStringLiteral("N"), names().at(id - 1)}});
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

void Read_Ours(benchmark::State &state)
{
    const ReadingService &readings = ReadingService::shared();
    for (auto _ : state)
        for (const QString &name : names())
            benchmark::DoNotOptimize(readings.readingOf(name, 32));
}

void Mecab_Command(benchmark::State &state)
{
    const QString input = namesFile();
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
}

class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run> &runs) override
    {
        for (const Run &run : runs)
            times[run.benchmark_name()] = run.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> times;
};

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
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    auto time = [&](const std::string &name) {
        auto it = reporter.times.find(name + "/iterations:1/real_time_median");
        if (it == reporter.times.end())
            it = reporter.times.find(name + "/iterations:1/real_time");
        return it == reporter.times.end() ? 0.0 : it->second;
    };
    std::printf("\n%d names\n", int(names().size()));
    for (const char *ours : {"Fill_Ours", "Read_Ours"})
        if (time("Mecab_Command") > 0)
            std::printf("%-10s / Mecab_Command = %.2f\n", ours, time(ours) / time("Mecab_Command"));
    benchmark::Shutdown();
    return 0;
}
