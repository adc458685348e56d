// The backup module's procedures beside the tools a shop would otherwise use, on one 200 MB data folder
// (SQLite databases and text):
//   backup:   BackupCore::backup (pack, test, rename)          vs  jlha a   (archive size too)
//   recovery: BackupCore::recover (extract with CRC checks, integrity check, move)  vs  lhasa x, and
//             lhasa x + the integrity check
//   copy:     copyVerified (copy, flush, read back, keep the time)  vs  cp, and cp + sync
// Each runs five times; the ratios of the medians are printed with their targets.
#include "backupcore.h"
#include "benchsupport.h"
#include "lhaini.h"
#include "messages.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <random>
#include <vector>

namespace {

// All the data lives under one temporary root. archFolder is the VivoDi folder inside the data
// folder, where the backup archive BIKEDATA1.LZH is looked for.
const QString root = QDir::tempPath() + QStringLiteral("/bike-bench-backup");
const QString dataFolder = root + QStringLiteral("/data/");
const QString archFolder = dataFolder + QStringLiteral("VivoDi/");
const QString jlhaArchive = root + QStringLiteral("/JLHA.LZH");
// Seconds of each timed work, keyed by the name passed to timed. printRatios takes its medians
// from these, not from the benchmark library's figures.
std::map<std::string, std::vector<double>> runs;

// The data folder, made once and kept between runs.
void prepareData()
{
    // The marker is written last, so an interrupted preparation is redone from scratch on the next
    // start.
    const QString ready = root + QStringLiteral("/ready");
    if (QFileInfo::exists(ready))
        return;
    // Clears any partial leftovers before rebuilding.
    QDir(root).removeRecursively();
    QDir().mkpath(archFolder);
    // The four files come to 160 + 20 + 16 + 1 = 197 MiB, which is 206,569,472 bytes and is
    // printed as 206.6 MB.
    bench::writeSampleTable(dataFolder + QStringLiteral("bike.sqlite"), 160ll << 20, 1);
    bench::writeSampleTable(dataFolder + QStringLiteral("Print.sqlite"), 20ll << 20, 2);
    bench::writeSampleText(dataFolder + QStringLiteral("memo.txt"), 16ll << 20, 3);
    bench::writeSampleText(dataFolder + QStringLiteral("Vova.INI"), 1ll << 20, 4);
    QFile(ready).open(QIODevice::WriteOnly);
}

QStringList dataFiles()
{
    // Lists only plain files directly in the data folder, sorted by name, so the VivoDi subfolder
    // and its archive are left out.
    return QDir(dataFolder).entryList(QDir::Files, QDir::Name);
}

qint64 folderBytes()
{
    qint64 total = 0;
    for (const QString &f : dataFiles())
        total += QFileInfo(dataFolder + f).size();
    return total;
}

LhaIni &settings()
{
    // Function-local statics build the settings once per process and initialise them only on first
    // use, writing DataCount 1 into the LHA section.
    static LhaIni ini(root + QStringLiteral("/Lha.INI"));
    static bool once = [] {
        ini.initialise(dataFolder, QString());
        ini.file().writeInteger(QStringLiteral("LHA"), QStringLiteral("DataCount"), 1);
        return true;
    }();
    (void)once;
    return ini;
}

// Each iteration runs before outside the timing and then work under its own steady_clock
// measurement, which is appended to runs[name].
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
        if (!work())
            state.SkipWithError("the work failed");
        runs[name].push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    // Bytes processed is iterations times the current data folder size, even for the copy
    // benchmarks, which move only the archive.
    state.SetBytesProcessed(int64_t(state.iterations()) * folderBytes());
}

void Backup(benchmark::State &state)
{
    // The previous archive is removed before each iteration, so every backup creates it anew;
    // success means only that BIKEDATA1.LZH exists afterwards.
    timed(state, "backup", [] {
        BackupCore core(settings());
        core.backup(true);
        return QFileInfo::exists(archFolder + QStringLiteral("BIKEDATA1.LZH"));
    }, [] { QFile::remove(archFolder + QStringLiteral("BIKEDATA1.LZH")); });
}

void JlhaAdd(benchmark::State &state)
{
    const QString jlha = QStandardPaths::findExecutable(QStringLiteral("jlha"));
    // A missing tool skips this benchmark, and its ratio then prints as 0.
    if (jlha.isEmpty())
        return state.SkipWithError("jlha is not installed (package jlha-utils)");
    // Runs in the data folder, so the archive stores the bare file names.
    timed(state, "jlha a", [&] { return bench::runProgram(jlha, QStringList{QStringLiteral("aq"), jlhaArchive} + dataFiles(), dataFolder) == 0; },
          [] { QFile::remove(jlhaArchive); });
}

void Recovery(benchmark::State &state)
{
    // Needs the BIKEDATA1.LZH left by Backup, which is registered and so run earlier; nothing is
    // reset between iterations.
    timed(state, "recovery", [] {
        BackupCore core(settings());
        core.recover();
        return QFileInfo::exists(dataFolder + QStringLiteral("bike.sqlite"));
    });
}

void LhasaExtract(benchmark::State &state)
{
    const QString lhasa = QStandardPaths::findExecutable(QStringLiteral("lhasa"));
    if (lhasa.isEmpty())
        return state.SkipWithError("lhasa is not installed");
    const QString out = root + QStringLiteral("/lhasa/");
    // Extracts into an output folder that is emptied and recreated before each iteration.
    timed(state, "lhasa x", [&] { return bench::runProgram(lhasa, {QStringLiteral("xq"), archFolder + QStringLiteral("BIKEDATA1.LZH")}, out) == 0; },
          [&] { QDir(out).removeRecursively(); QDir().mkpath(out); });
    // The same with the integrity check a recovery makes.
}

void LhasaExtractChecked(benchmark::State &state)
{
    const QString lhasa = QStandardPaths::findExecutable(QStringLiteral("lhasa"));
    if (lhasa.isEmpty())
        return state.SkipWithError("lhasa is not installed");
    const QString out = root + QStringLiteral("/lhasa/");
    timed(state, "lhasa x + check", [&] {
        // Both extracted SQLite files must report "ok" for the iteration to count as success.
        return bench::runProgram(lhasa, {QStringLiteral("xq"), archFolder + QStringLiteral("BIKEDATA1.LZH")}, out) == 0
               && integrityCheck(out + QStringLiteral("bike.sqlite")) == QLatin1String("ok")
               && integrityCheck(out + QStringLiteral("Print.sqlite")) == QLatin1String("ok");
    }, [&] { QDir(out).removeRecursively(); QDir().mkpath(out); });
}

void CopyVerified(benchmark::State &state)
{
    const QString target = root + QStringLiteral("/stick/BIKEDATA1.LZH");
    QDir().mkpath(root + QStringLiteral("/stick"));
    timed(state, "copy", [&] {
        // The result of copyVerified is not checked; the iteration always counts as success.
        copyVerified(archFolder + QStringLiteral("BIKEDATA1.LZH"), target);
        return true;
    }, [&] { QFile::remove(target); });
}

void Cp(benchmark::State &state)
{
    const QString target = root + QStringLiteral("/stick/cp.LZH");
    // Timestamps are kept, to match copyVerified keeping the file time.
    timed(state, "cp", [&] { return bench::runProgram(QStringLiteral("cp"), {QStringLiteral("--preserve=timestamps"), archFolder + QStringLiteral("BIKEDATA1.LZH"), target}, root) == 0; },
          [&] { QFile::remove(target); });
}

// cp followed by a flush of the copy to the medium, as the verified copy does before it renames.
void CpSync(benchmark::State &state)
{
    const QString target = root + QStringLiteral("/stick/cpsync.LZH");
    timed(state, "cp + sync", [&] {
        // sync given a file argument flushes that file only.
        return bench::runProgram(QStringLiteral("cp"), {QStringLiteral("--preserve=timestamps"), archFolder + QStringLiteral("BIKEDATA1.LZH"), target}, root) == 0
               && bench::runProgram(QStringLiteral("sync"), {target}, root) == 0;
    }, [&] { QFile::remove(target); });
}

// Takes the vector by value so that sorting leaves runs untouched. An even count averages the
// middle two, so {1, 2, 3, 4} gives 2.5; an empty vector gives 0.
double median(std::vector<double> v)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    // With five repetitions this is v[2], the third-fastest time.
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

void printRatios()
{
    std::printf("\nData folder: %.1f MB in %lld files (%s)\n", double(folderBytes()) / 1e6, qlonglong(dataFiles().size()),
                qPrintable(dataFolder));
    // These are the sizes of the archives left by the last runs.
    const double ours = double(QFileInfo(archFolder + QStringLiteral("BIKEDATA1.LZH")).size());
    const double jlha = double(QFileInfo(jlhaArchive).size());
    std::printf("Archive size: backup %.0f bytes, jlha %.0f bytes, ratio %.4f (target <= 1.01)\n", ours, jlha, ours / jlha);
    for (const auto &[name, times] : runs)
        std::printf("Median of %zu  %-16s %.3f s\n", times.size(), name.c_str(), median(times));
    // Returns 0 when the reference has no times, for example when it was skipped, which avoids
    // dividing by zero.
    auto ratio = [](const char *a, const char *b) {
        const double mb = median(runs[b]);
        return mb == 0 ? 0.0 : median(runs[a]) / mb;
    };
    std::printf("Backup / jlha a:                 %.3f (target <= 1.0)\n", ratio("backup", "jlha a"));
    std::printf("Recovery / lhasa x:              %.3f (target <= 1.5)\n", ratio("recovery", "lhasa x"));
    std::printf("Recovery / (lhasa x + check):    %.3f\n", ratio("recovery", "lhasa x + check"));
    std::printf("Copy to a folder / cp:           %.3f (target <= 1.2)\n", ratio("copy", "cp"));
    std::printf("Copy to a folder / (cp + sync):  %.3f\n", ratio("copy", "cp + sync"));
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // Messages go to the quiet sink while benchmarks run; it is uninstalled before exit.
    bench::QuietMessages silent;
    msg::install(&silent);
    prepareData();
    // Each benchmark gets one iteration and five repetitions, so every name collects five times in
    // runs, measured in real time.
    for (auto [name, function] : std::initializer_list<std::pair<const char *, void (*)(benchmark::State &)>>{
             {"Backup/BackupCore", Backup}, {"Backup/jlha_a", JlhaAdd}, {"Recovery/BackupCore", Recovery},
             {"Recovery/lhasa_x", LhasaExtract}, {"Recovery/lhasa_x_check", LhasaExtractChecked},
             {"Copy/copyVerified", CopyVerified}, {"Copy/cp", Cp}, {"Copy/cp_sync", CpSync}})
        benchmark::RegisterBenchmark(name, function)->Iterations(1)->Repetitions(5)->Unit(benchmark::kMillisecond)->UseRealTime();
    // Called after registration, and it reads the benchmark flags from the command line.
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // Printed after every repetition, from the times collected in runs.
    printRatios();
    msg::install(nullptr);
    return 0;
}
