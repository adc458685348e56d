// What every benchmark program shares: a message service that shows nothing, a temporary home for the
// program's files, and a reporter that prints each operation's time beside its reference and the ratio.
#pragma once

#include "messages.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

struct sqlite3;

namespace bench {

// Shows nothing and answers every question with one fixed answer (Yes, or Ok where only Ok/Cancel are
// offered). Messages are written to stderr when asked, so that a failing run says why.
class QuietMessages final : public msg::Service {
public:
    explicit QuietMessages(msg::Answer answer = msg::Answer::Yes, bool print = false);
    msg::Answer show(msg::Kind kind, const QString &text, msg::Buttons buttons, const QString &caption) override;
    void beep(msg::Beep) override {}
    void pushBusy() override {}
    void popBusy() override {}
    QString lastText() const { return m_lastText; }

private:
    msg::Answer m_answer;
    bool m_print;
    QString m_lastText;
};

// A temporary folder made the program's home (BIKE_HOME) and configuration folder for the whole run.
class TemporaryHome {
public:
    TemporaryHome();
    QString path() const { return m_dir.path(); }
    QString filePath(const QString &name) const { return m_dir.filePath(name); }

private:
    QTemporaryDir m_dir;
};
TemporaryHome &home(); // the program's one temporary home, made on first use

// The shop's database file in the temporary home, made with its empty tables on first use.
QByteArray shopDatabaseFile();

// Runs SQL on a raw connection; an error is printed and the benchmark goes on (its figures then say so).
void exec(sqlite3 *connection, const char *sql);
void exec(sqlite3 *connection, const std::string &sql);
void exec(sqlite3 *connection, const QString &sql);

// One line of the ratio table: our benchmark against its reference, with the target ratio (0 = none).
struct Comparison {
    std::string label;
    std::string ours;
    std::string reference;
    double target = 0;
};

// Collects each benchmark's median (with --benchmark_repetitions) or its single run, by the benchmark's
// name and arguments ("Search_Ours/1"; "iterations:" and the like are left out), in wall and CPU time. A
// benchmark that measures child processes gives their CPU time in the counter "child_cpu" (in the
// benchmark's time unit, per iteration).
class RatioReporter : public benchmark::ConsoleReporter {
public:
    struct Times {
        double wall = 0; // milliseconds
        double cpu = 0;
    };
    void ReportRuns(const std::vector<Run> &runs) override;
    // The times of a benchmark, or nullptr when it did not run (filtered out).
    const Times *times(const std::string &name) const;
    bool fromMedians() const { return !m_medians.empty(); }
    // Prints the table of ratios (wall and CPU) of the comparisons whose two sides ran.
    void printRatios(const std::string &title, const std::vector<Comparison> &rows) const;
    // The same for every benchmark named oursPrefix + X beside its reference referencePrefix + X.
    void printPairs(const std::string &title, const std::string &oursPrefix, const std::string &referencePrefix) const;

private:
    std::map<std::string, Times> m_medians;
    std::map<std::string, Times> m_singles;
};

// Sample files for the archive benchmarks: an SQLite table of customer-like records, and a text of
// shop notes, each grown to about `bytes`; the same seed gives the same file.
void writeSampleTable(const QString &path, qint64 bytes, int seed);
void writeSampleText(const QString &path, qint64 bytes, int seed);

// Runs a program in a folder and waits for it; its exit code, or -1 when it crashed.
int runProgram(const QString &program, const QStringList &arguments, const QString &folder);

// Runs the benchmarks given on the command line with the reporter and prints the ratio table.
int runAndReport(int argc, char **argv, const std::string &title, const std::vector<Comparison> &rows);

} // namespace bench
