#include "benchsupport.h"

#include <QFile>

#include <cstdio>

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
    if (m_answer == msg::Answer::Yes && (buttons == msg::Buttons::Ok || buttons == msg::Buttons::OkCancel))
        return msg::Answer::Ok;
    return m_answer;
}

TemporaryHome::TemporaryHome()
{
    qputenv("BIKE_HOME", QFile::encodeName(m_dir.path()));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_dir.filePath(QStringLiteral(".config"))));
}

TemporaryHome &home()
{
    static TemporaryHome theHome;
    return theHome;
}

void RatioReporter::ReportRuns(const std::vector<Run> &runs)
{
    ConsoleReporter::ReportRuns(runs);
    for (const Run &run : runs) {
        std::string name = run.run_name.function_name;
        if (!run.run_name.args.empty())
            name += "/" + run.run_name.args;
        const auto child = run.counters.find("child_cpu");
        const double toMs = 1000.0 / benchmark::GetTimeUnitMultiplier(run.time_unit);
        const Times times{run.GetAdjustedRealTime() * toMs,
                          (child != run.counters.end() ? double(child->second) : run.GetAdjustedCPUTime()) * toMs};
        if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median")
            m_medians[name] = times;
        else if (run.run_type == Run::RT_Iteration)
            m_singles[name] = times;
    }
}

const RatioReporter::Times *RatioReporter::times(const std::string &name) const
{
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
        if (!ours || !reference || reference->wall <= 0 || reference->cpu <= 0)
            continue;
        std::printf("%-30s %12.5g %12.5g %6.2fx %12.5g %12.5g %6.2fx", row.label.c_str(), ours->wall, reference->wall,
                    ours->wall / reference->wall, ours->cpu, reference->cpu, ours->cpu / reference->cpu);
        if (row.target > 0)
            std::printf(" %6.1fx", row.target);
        std::printf("\n");
    }
}

int runAndReport(int argc, char **argv, const std::string &title, const std::vector<Comparison> &rows)
{
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printRatios(title, rows);
    benchmark::Shutdown();
    return 0;
}

} // namespace bench
