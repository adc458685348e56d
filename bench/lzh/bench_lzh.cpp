// Our archiver beside the real peers on one 50 MB data folder (SQLite tables and text):
//   packing:    unlha a   vs  jlha a   (Debian's jlha-utils, a -lh5- packer)
//   extracting: unlha e   vs  lhasa x  (Debian's lhasa), both on our archive
// Prints each time and the ratios with their targets: archive size at most 1 % over jlha's, packing no
// slower than jlha, extraction within 1.5 times lhasa's time.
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

const QString root = QDir::tempPath() + QStringLiteral("/bike-bench-lzh");
const QString dataFolder = root + QStringLiteral("/data/");
const QString ourArchive = root + QStringLiteral("/unlha.lzh");
const QString jlhaArchive = root + QStringLiteral("/jlha.lzh");
std::map<std::string, double> bestSeconds;

void makeTable(const QString &path, qint64 size, int seed)
{
    sqlite3 *db = nullptr;
    sqlite3_open(QFile::encodeName(path).constData(), &db);
    sqlite3_exec(db, "PRAGMA synchronous=OFF; CREATE TABLE T(ID INTEGER PRIMARY KEY, NAME TEXT, KANA TEXT, ZIP TEXT, ADDR TEXT, TEL TEXT,"
                     " BIRTH TEXT, MAKER TEXT, MEMO TEXT); CREATE INDEX T_NAME ON T(NAME); BEGIN;",
                 nullptr, nullptr, nullptr);
    sqlite3_stmt *insert = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO T VALUES(?,?,?,?,?,?,?,?,?)", -1, &insert, nullptr);
    const char *surnames[] = {"佐藤", "鈴木", "高橋", "田中", "伊藤", "渡辺", "山本", "中村", "小林", "加藤"};
    const char *given[] = {"太郎", "花子", "一郎", "美咲", "健", "陽子", "翔", "愛"};
    const char *kana[] = {"ｻﾄｳ ﾀﾛｳ", "ｽｽﾞｷ ﾊﾅｺ", "ﾀｶﾊｼ ｲﾁﾛｳ", "ﾀﾅｶ ﾐｻｷ"};
    const char *towns[] = {"東京都新宿区西新宿", "大阪府大阪市北区梅田", "愛知県名古屋市中村区名駅", "福岡県福岡市博多区"};
    const char *makers[] = {"HONDA", "YAMAHA", "SUZUKI", "KAWASAKI", "BRIDGESTONE"};
    std::mt19937 rng(seed);
    auto bind = [&](int column, const std::string &text) {
        sqlite3_bind_text(insert, column, text.c_str(), int(text.size()), SQLITE_TRANSIENT);
    };
    for (int id = 0; QFileInfo(path).size() < size;) {
        for (int k = 0; k < 5000; ++k, ++id) {
            sqlite3_bind_int(insert, 1, id);
            bind(2, std::string(surnames[rng() % 10]) + " " + given[rng() % 8]);
            bind(3, kana[rng() % 4]);
            bind(4, std::to_string(100 + rng() % 900) + "-" + std::to_string(1000 + rng() % 9000));
            bind(5, std::string(towns[rng() % 4]) + std::to_string(rng() % 9 + 1) + "-" + std::to_string(rng() % 30 + 1));
            char tel[32];
            std::snprintf(tel, sizeof tel, "0%u-%u-%u", unsigned(rng() % 99), unsigned(rng() % 10000), unsigned(rng() % 10000));
            bind(6, tel);
            bind(7, std::to_string(1930 + rng() % 70) + "-" + std::to_string(1 + rng() % 12) + "-" + std::to_string(1 + rng() % 28));
            bind(8, makers[rng() % 5]);
            std::string memo;
            for (unsigned r = rng() % 4; r > 0; --r)
                memo += "オイル交換 点検済み ";
            bind(9, memo);
            sqlite3_step(insert);
            sqlite3_reset(insert);
        }
        sqlite3_exec(db, "COMMIT; BEGIN;", nullptr, nullptr, nullptr);
    }
    sqlite3_finalize(insert);
    sqlite3_exec(db, "COMMIT;", nullptr, nullptr, nullptr);
    sqlite3_close(db);
}

void makeText(const QString &path, qint64 size, int seed)
{
    std::mt19937 rng(seed);
    const char *words[] = {"顧客", "点検", "車検", "保険", "オイル交換", "タイヤ", "HONDA", "YAMAHA", "km", "来店", "修理"};
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    std::string line;
    for (qint64 written = 0; written < size; written += qint64(line.size())) {
        line = std::to_string(written % 100000) + ",";
        for (unsigned w = 3 + rng() % 8; w > 0; --w)
            line += std::string(words[rng() % 11]) + (rng() % 3 ? " " : std::to_string(rng() % 1000) + " ");
        line += "\r\n";
        file.write(line.data(), qint64(line.size()));
    }
}

// The data folder, made once and kept in the temporary folder between runs.
void prepareData()
{
    if (QFileInfo::exists(dataFolder + QStringLiteral("ready")))
        return;
    QDir(root).removeRecursively();
    QDir().mkpath(dataFolder);
    makeTable(dataFolder + QStringLiteral("KOKYAKU.DB"), 30ll << 20, 1);
    makeTable(dataFolder + QStringLiteral("Bike.db"), 12ll << 20, 2);
    makeTable(dataFolder + QStringLiteral("Hoken.db"), 3ll << 20, 3);
    makeText(dataFolder + QStringLiteral("memo.txt"), 4ll << 20, 4);
    makeText(dataFolder + QStringLiteral("log.csv"), 1ll << 20, 5);
    QFile ready(dataFolder + QStringLiteral("ready"));
    ready.open(QIODevice::WriteOnly);
}

QStringList dataFiles()
{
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

int run(const QString &program, const QStringList &arguments, const QString &folder)
{
    QProcess process;
    process.setWorkingDirectory(folder);
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    process.waitForFinished(-1);
    return process.exitCode();
}

int unlha(const QString &line)
{
    static std::vector<char> output(60000);
    return Unlha(nullptr, line.toUtf8().constData(), output.data(), output.size());
}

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
    state.SetBytesProcessed(int64_t(state.iterations()) * folderBytes());
}

void PackUnlha(benchmark::State &state)
{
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
    timed(state, "pack jlha", [&] { return run(jlha, QStringList{QStringLiteral("aq"), jlhaArchive} + dataFiles(), dataFolder); },
          [] { QFile::remove(jlhaArchive); });
}

void ExtractUnlha(benchmark::State &state)
{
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
    timed(state, "extract lhasa", [&] { return run(lhasa, {QStringLiteral("xq"), ourArchive}, out); },
          [&] { QDir(out).removeRecursively(); QDir().mkpath(out); });
}

void printRatios()
{
    const double our = double(QFileInfo(ourArchive).size());
    const double jlha = double(QFileInfo(jlhaArchive).size());
    std::printf("\nData folder: %.1f MB in %lld files (%s)\n", double(folderBytes()) / 1e6, qlonglong(dataFiles().size()),
                qPrintable(dataFolder));
    std::printf("Archive size: unlha %.0f bytes, jlha %.0f bytes, ratio %.4f (target <= 1.01)\n", our, jlha, our / jlha);
    auto ratio = [](const char *a, const char *b) {
        const auto ia = bestSeconds.find(a), ib = bestSeconds.find(b);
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
    benchmark::RegisterBenchmark("Pack/unlha_a", PackUnlha)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();
    benchmark::RegisterBenchmark("Pack/jlha_a", PackJlha)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();
    benchmark::RegisterBenchmark("Extract/unlha_e", ExtractUnlha)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();
    benchmark::RegisterBenchmark("Extract/lhasa_x", ExtractLhasa)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    printRatios();
    return 0;
}
