/*
 * Provides the helpers shared by the benchmark programs. QuietMessages records each message, can
 * print it, and returns one fixed answer. home() keeps one temporary folder for the whole process,
 * and its environment variables are set before shopDatabaseFile derives the database path from
 * them. RatioReporter prints the usual console table, also keeps wall and CPU milliseconds by run
 * name, and prints ours/reference ratios from them. runAndReport runs the steps in order:
 * initialize, run every benchmark with the reporter, print the ratios, shut down.
 */
#include "benchsupport.h"

#include "aliases.h"
#include "catalogue.h"
#include "database.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <sqlite3.h>

#include <cstdio>
#include <random>

namespace bench {

QuietMessages::QuietMessages(msg::Answer answer, bool print)
    : m_answer(answer)
    , m_print(print)
{
}

msg::Answer QuietMessages::show(msg::Kind, const QString &text, msg::Buttons buttons, const QString &)
{
    m_lastText = text;
    if (m_print)
        std::fprintf(stderr, "message: %s\n", text.toUtf8().constData());
    // Yes becomes Ok when the offered buttons are Ok or Ok/Cancel, since Yes is not among them;
    // any other fixed answer, such as No, is returned unchanged.
    if (m_answer == msg::Answer::Yes && (buttons == msg::Buttons::Ok || buttons == msg::Buttons::OkCancel))
        return msg::Answer::Ok;
    return m_answer;
}

TemporaryHome::TemporaryHome()
{
    // Both variables are set in the constructor, so they hold from the first home() call on; a
    // path looked up before that call would not lie in the temporary folder.
    qputenv("BIKE_HOME", QFile::encodeName(m_dir.path()));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_dir.filePath(QStringLiteral(".config"))));
}

TemporaryHome &home()
{
    // The home is made on the first call and destroyed at program exit, when QTemporaryDir removes
    // the folder.
    static TemporaryHome theHome;
    return theHome;
}

QByteArray shopDatabaseFile()
{
    static const QByteArray file = [] {
        // home() must run before the folder lookup so that the folder resolves inside the
        // temporary home. The lambda runs once, and later calls return the same path.
        home();
        const QString folder = db::aliases::folder(QStringLiteral("Vova"));
        db::catalogue::createDatabaseFolder(folder);
        return QDir(folder).filePath(db::Database::fileNameInFolder()).toUtf8();
    }();
    return file;
}

void exec(sqlite3 *connection, const char *sql)
{
    char *error = nullptr;
    if (sqlite3_exec(connection, sql, nullptr, nullptr, &error) != SQLITE_OK) {
        std::fprintf(stderr, "%s\n", error);
        // sqlite3_exec allocates the error text, so it is released with sqlite3_free.
        sqlite3_free(error);
    }
}

void exec(sqlite3 *connection, const std::string &sql) { exec(connection, sql.c_str()); }
void exec(sqlite3 *connection, const QString &sql) { exec(connection, sql.toUtf8().constData()); }

void RatioReporter::ReportRuns(const std::vector<Run> &runs)
{
    ConsoleReporter::ReportRuns(runs);
    for (const Run &run : runs) {
        std::string name = run.run_name.function_name;
        if (!run.run_name.args.empty())
            name += "/" + run.run_name.args;
        const auto child = run.counters.find("child_cpu");
        // GetTimeUnitMultiplier gives units per second, so for kMicrosecond toMs = 1000 / 1e6 =
        // 0.001, and 250 µs becomes 0.25 ms.
        const double toMs = 1000.0 / benchmark::GetTimeUnitMultiplier(run.time_unit);
        const Times times{run.GetAdjustedRealTime() * toMs,
                          (child != run.counters.end() ? double(child->second) : run.GetAdjustedCPUTime()) * toMs};
        // With repetitions, only the median aggregate is kept and the mean and deviation are
        // dropped. Plain iterations overwrite by name, so the last repetition wins.
        if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median")
            m_medians[name] = times;
        else if (run.run_type == Run::RT_Iteration)
            m_singles[name] = times;
    }
}

const RatioReporter::Times *RatioReporter::times(const std::string &name) const
{
    // One stored median is enough to switch every lookup to medians.
    const auto &from = fromMedians() ? m_medians : m_singles;
    const auto it = from.find(name);
    return it == from.end() ? nullptr : &it->second;
}

void RatioReporter::printRatios(const std::string &title, const std::vector<Comparison> &rows) const
{
    std::printf("\n%s (%s, milliseconds)\n%-30s %12s %12s %7s %12s %12s %7s %7s\n", title.c_str(),
                fromMedians() ? "medians" : "single runs", "operation", "ours wall", "ref wall", "ratio", "ours cpu",
                "ref cpu", "ratio", "target");
    for (const Comparison &row : rows) {
        const Times *ours = times(row.ours);
        const Times *reference = times(row.reference);
        // A row is skipped when either side did not run or the reference time is zero, which keeps
        // the ratios from dividing by zero.
        if (!ours || !reference || reference->wall <= 0 || reference->cpu <= 0)
            continue;
        std::printf("%-30s %12.5g %12.5g %6.2fx %12.5g %12.5g %6.2fx", row.label.c_str(), ours->wall, reference->wall,
                    ours->wall / reference->wall, ours->cpu, reference->cpu, ours->cpu / reference->cpu);
        // A target of 0 means none, and the column is left out.
        if (row.target > 0)
            std::printf(" %6.1fx", row.target);
        std::printf("\n");
    }
}

void writeSampleTable(const QString &path, qint64 bytes, int seed)
{
    sqlite3 *db = nullptr;
    sqlite3_open(QFile::encodeName(path).constData(), &db);
    // synchronous=OFF and the transaction left open speed up the bulk insert.
    sqlite3_exec(db, "PRAGMA synchronous=OFF; CREATE TABLE KOKYAKU(ID INTEGER PRIMARY KEY, NAME TEXT, KANA TEXT, ZIP TEXT, ADDR TEXT, TEL TEXT,"
                     " BIRTH TEXT, MAKER TEXT, MEMO TEXT); CREATE INDEX K_NAME ON KOKYAKU(NAME); BEGIN;",
                 nullptr, nullptr, nullptr);
    sqlite3_stmt *insert = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO KOKYAKU VALUES(?,?,?,?,?,?,?,?,?)", -1, &insert, nullptr);
    const char *surnames[] = {"佐藤", "鈴木", "高橋", "田中", "伊藤", "渡辺", "山本", "中村", "小林", "加藤"};
    const char *given[] = {"太郎", "花子", "一郎", "美咲", "健", "陽子", "翔", "愛"};
    const char *kana[] = {"ｻﾄｳ ﾀﾛｳ", "ｽｽﾞｷ ﾊﾅｺ", "ﾀｶﾊｼ ｲﾁﾛｳ", "ﾀﾅｶ ﾐｻｷ"};
    const char *towns[] = {"東京都新宿区西新宿", "大阪府大阪市北区梅田", "愛知県名古屋市中村区名駅", "福岡県福岡市博多区"};
    const char *makers[] = {"HONDA", "YAMAHA", "SUZUKI", "KAWASAKI", "BRIDGESTONE"};
    std::mt19937 rng(seed);
    auto bind = [&](int column, const std::string &text) {
        sqlite3_bind_text(insert, column, text.c_str(), int(text.size()), SQLITE_TRANSIENT);
    };
    // The size is checked only between batches of 5000 rows, so the file ends at least `bytes`
    // long and can exceed it by up to one batch.
    for (int id = 0; QFileInfo(path).size() < bytes;) {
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
            // The memo repeats the phrase 0 to 3 times and is empty when the draw is 0.
            for (unsigned r = rng() % 4; r > 0; --r)
                memo += "オイル交換 点検済み ";
            bind(9, memo);
            sqlite3_step(insert);
            sqlite3_reset(insert);
        }
        // Committing puts each batch's pages in the file, so QFileInfo sees the file grow.
        sqlite3_exec(db, "COMMIT; BEGIN;", nullptr, nullptr, nullptr);
    }
    sqlite3_finalize(insert);
    sqlite3_exec(db, "COMMIT;", nullptr, nullptr, nullptr);
    sqlite3_close(db);
}

void writeSampleText(const QString &path, qint64 bytes, int seed)
{
    std::mt19937 rng(seed);
    const char *words[] = {"顧客", "点検", "車検", "保険", "オイル交換", "タイヤ", "HONDA", "YAMAHA", "km", "来店", "修理"};
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    std::string line;
    // The loop stops after the line that reaches `bytes`, so the file overshoots by less than one
    // line.
    for (qint64 written = 0; written < bytes; written += qint64(line.size())) {
        // Each line starts with the byte count so far modulo 100000; at 123456 bytes the prefix is
        // "23456,".
        line = std::to_string(written % 100000) + ",";
        for (unsigned w = 3 + rng() % 8; w > 0; --w)
            line += std::string(words[rng() % 11]) + (rng() % 3 ? " " : std::to_string(rng() % 1000) + " ");
        line += "\r\n";
        file.write(line.data(), qint64(line.size()));
    }
}

int runProgram(const QString &program, const QStringList &arguments, const QString &folder)
{
    QProcess process;
    process.setWorkingDirectory(folder);
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    process.waitForFinished(-1);
    // A crash gives -1 whatever exit code QProcess reports.
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

void RatioReporter::printPairs(const std::string &title, const std::string &oursPrefix,
                               const std::string &referencePrefix) const
{
    std::vector<Comparison> rows;
    for (const auto &[name, times] : fromMedians() ? m_medians : m_singles) {
        // rfind(prefix, 0) == 0 tests whether the name starts with the prefix. With prefixes
        // "Ours_" and "Raw_", the name "Ours_Search/1" gives label "Search/1" and reference
        // "Raw_Search/1", with no target.
        if (name.rfind(oursPrefix, 0) == 0)
            rows.push_back({name.substr(oursPrefix.size()), name, referencePrefix + name.substr(oursPrefix.size()), 0});
    }
    printRatios(title, rows);
}

int runAndReport(int argc, char **argv, const std::string &title, const std::vector<Comparison> &rows)
{
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // The ratios are printed only after every benchmark has run, so the reporter holds every time
    // by then.
    reporter.printRatios(title, rows);
    benchmark::Shutdown();
    return 0;
}

} // namespace bench
