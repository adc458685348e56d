// Our archiver beside the real peers on one 50 MB data folder (SQLite tables and text):
//   packing:    unlha a   vs  jlha a   (Debian's jlha-utils, a -lh5- packer)
//   extracting: unlha e   vs  lhasa x  (Debian's lhasa), both on our archive
// Prints each time and the ratios with their targets: archive size at most 1 % over jlha's, packing no
// slower than jlha, extraction within 1.5 times lhasa's time.
#include "benchsupport.h"
#include "unlha32.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <limits>
#include <map>
#include <random>
#include <vector>


namespace {

// Every path below lives under this temporary folder, which persists between runs.
const QString root = QDir::tempPath() + QStringLiteral("/bike-bench-lzh");
const QString dataFolder = root + QStringLiteral("/data/");
const QString ourArchive = root + QStringLiteral("/unlha.lzh");
const QString jlhaArchive = root + QStringLiteral("/jlha.lzh");
// Fastest wall time per benchmark name, filled by timed and read by printRatios. A skipped
// benchmark leaves no entry.
std::map<std::string, double> bestSeconds;

// The data folder, made once and kept in the temporary folder between runs.
void prepareData()
{
    // The marker is written last, so an interrupted build has no marker and the folder is wiped
    // and rebuilt. The sizes 30, 12, 3, 4 and 1 MiB add up to 50 MiB.
    if (QFileInfo::exists(dataFolder + QStringLiteral("ready")))
        return;
    QDir(root).removeRecursively();
    QDir().mkpath(dataFolder);
    bench::writeSampleTable(dataFolder + QStringLiteral("KOKYAKU.DB"), 30ll << 20, 1);
    bench::writeSampleTable(dataFolder + QStringLiteral("Bike.db"), 12ll << 20, 2);
    bench::writeSampleTable(dataFolder + QStringLiteral("Hoken.db"), 3ll << 20, 3);
    bench::writeSampleText(dataFolder + QStringLiteral("memo.txt"), 4ll << 20, 4);
    bench::writeSampleText(dataFolder + QStringLiteral("log.csv"), 1ll << 20, 5);
    QFile ready(dataFolder + QStringLiteral("ready"));
    // Opening WriteOnly creates the empty marker; the QFile destructor closes it.
    ready.open(QIODevice::WriteOnly);
}

QStringList dataFiles()
{
    // Name order, without the marker, so jlha receives a fixed file list and folderBytes counts
    // only data.
    QStringList files = QDir(dataFolder).entryList(QDir::Files, QDir::Name);
    files.removeAll(QStringLiteral("ready"));
    return files;
}

qint64 folderBytes()
{
    qint64 total = 0;
    for (const QString &f : dataFiles())
        total += QFileInfo(dataFolder + f).size();
    return total;
}

int unlha(const QString &line)
{
    // One 60,000-byte output buffer, reused by every call. timed treats a nonzero return as
    // failure.
    static std::vector<char> output(60000);
    return Unlha(nullptr, line.toUtf8().constData(), output.data(), output.size());
}

// before runs with timing paused. The work is timed both by the benchmark and by steady_clock.
// try_emplace seeds a new name with max(), so the first sample always becomes the best.
template <typename Work>
void timed(benchmark::State &state, const std::string &name, Work work, const std::function<void()> &before = {})
{
    for (auto _ : state) {
        if (before) {
            state.PauseTiming();
            before();
            state.ResumeTiming();
        }
        const auto start = std::chrono::steady_clock::now();
        if (work() != 0)
            state.SkipWithError("the command failed");
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        auto &best = bestSeconds.try_emplace(name, std::numeric_limits<double>::max()).first->second;
        best = std::min(best, seconds);
    }
    // Throughput is iterations times the folder size, e.g. 3 × about 52.4 million bytes.
    state.SetBytesProcessed(int64_t(state.iterations()) * folderBytes());
}

void PackUnlha(benchmark::State &state)
{
    // The archive is removed before each iteration, so "a" always builds a new archive instead of
    // adding to the previous one.
    timed(state, "pack unlha", [] { return unlha(QStringLiteral("a \"%1\" \"%2*.*\"").arg(ourArchive, dataFolder)); },
          [] { QFile::remove(ourArchive); });
}

void PackJlha(benchmark::State &state)
{
    const QString jlha = QStandardPaths::findExecutable(QStringLiteral("jlha"));
    if (jlha.isEmpty()) {
        state.SkipWithError("jlha is not installed (package jlha-utils)");
        return;
    }
    // File names are relative, with dataFolder as the third runProgram argument, matching the list
    // dataFiles returns.
    timed(state, "pack jlha", [&] { return bench::runProgram(jlha, QStringList{QStringLiteral("aq"), jlhaArchive} + dataFiles(), dataFolder); },
          [] { QFile::remove(jlhaArchive); });
}

void ExtractUnlha(benchmark::State &state)
{
    // Extracts the archive left by PackUnlha, which is registered and run earlier; the output
    // folder is cleared before each run.
    const QString out = root + QStringLiteral("/out-unlha/");
    timed(state, "extract unlha", [&] { return unlha(QStringLiteral("e -c -y \"%1\" \"%2\"").arg(ourArchive, out)); },
          [&] { QDir(out).removeRecursively(); });
}

void ExtractLhasa(benchmark::State &state)
{
    const QString lhasa = QStandardPaths::findExecutable(QStringLiteral("lhasa"));
    if (lhasa.isEmpty()) {
        state.SkipWithError("lhasa is not installed");
        return;
    }
    const QString out = root + QStringLiteral("/out-lhasa/");
    timed(state, "extract lhasa", [&] { return bench::runProgram(lhasa, {QStringLiteral("xq"), ourArchive}, out); },
          [&] { QDir(out).removeRecursively(); QDir().mkpath(out); });
}

void printRatios()
{
    // Sizes come from the archives left by the last pack iterations.
    const double our = double(QFileInfo(ourArchive).size());
    const double jlha = double(QFileInfo(jlhaArchive).size());
    std::printf("\nData folder: %.1f MB in %lld files (%s)\n", double(folderBytes()) / 1e6, qlonglong(dataFiles().size()),
                qPrintable(dataFolder));
    std::printf("Archive size: unlha %.0f bytes, jlha %.0f bytes, ratio %.4f (target <= 1.01)\n", our, jlha, our / jlha);
    auto ratio = [](const char *a, const char *b) {
        const auto ia = bestSeconds.find(a), ib = bestSeconds.find(b);
        // Yields 0.0 when either benchmark was skipped and recorded nothing.
        return ia == bestSeconds.end() || ib == bestSeconds.end() ? 0.0 : ia->second / ib->second;
    };
    for (const auto &[name, seconds] : bestSeconds)
        std::printf("Best time %-14s %.3f s\n", name.c_str(), seconds);
    std::printf("Packing time unlha / jlha:      %.3f (target <= 1.0)\n", ratio("pack unlha", "pack jlha"));
    std::printf("Extracting time unlha / lhasa:  %.3f (target <= 1.5)\n", ratio("extract unlha", "extract lhasa"));
}

} // namespace

int main(int argc, char **argv)
{
    prepareData();
    // Real time, because jlha and lhasa do their work in child processes, outside this process's
    // CPU time.
    benchmark::RegisterBenchmark("Pack/unlha_a", PackUnlha)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();
    benchmark::RegisterBenchmark("Pack/jlha_a", PackJlha)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();
    benchmark::RegisterBenchmark("Extract/unlha_e", ExtractUnlha)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();
    benchmark::RegisterBenchmark("Extract/lhasa_x", ExtractLhasa)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // Runs after all benchmarks, so every bestSeconds entry and both archives are final.
    printRatios();
    return 0;
}
