// A 1,000-page list report printed to PDF by the page engine, beside the same pages drawn with bare
// QPainter calls (the same texts, fonts and ruled lines) in one run; prints the engine's ratio.

#include "eventloop.h"
#include "lightrep.h"
#include "lrprinters.h"

#include <QApplication>
#include <QPainter>
#include <QPrinter>
#include <QTemporaryDir>
#include <QWidget>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <ctime>

namespace {

// 1,000 pages of 40 rows use records 1 to 40,000.
constexpr int kPages = 1000;
constexpr int kRows = 40;
constexpr int kRowHeight = 23;

// The engine's alignment value is used directly by the report; the bare drawing only tests it for
// right justification.
struct Column {
    int left, width;
    TLRAlignment alignment;
};
// The same geometry as the list in quillet_bench, with widths adding up to 684 units.
constexpr Column kColumns[] = {{0, 35, taRightJustify}, {35, 100, taLeftJustify}, {135, 80, taLeftJustify},
                               {215, 357, taLeftJustify}, {572, 112, taLeftJustify}};

// For record 12345: "〒 100-2345", and 12345 % 9 + 1 = 7 with 12345 % 30 = 15 gives "東京都千代田区丸の内7丁目
// ビル15階"; any column past 3 gets the telephone.
QString cellText(int record, int column)
{
    switch (column) {
    case 0: return QString::number(record);
    case 1: return QStringLiteral("山田 太郎%1").arg(record);
    case 2: return QStringLiteral("〒 100-%1").arg(record % 10000, 4, 10, QLatin1Char('0'));
    case 3: return QStringLiteral("東京都千代田区丸の内%1丁目 ビル%2階").arg(record % 9 + 1).arg(record % 30);
    default: return QStringLiteral("03-1234-%1").arg(record % 10000, 4, 10, QLatin1Char('0'));
    }
}

void makePdfPrinter(QPrinter &printer, const QString &path)
{
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(path);
    printer.setPageSize(QPageSize(QPageSize::A4));
}

// Wall and processor time of one run; the processor time is what other processes on the machine
// disturb least.
struct Times {
    // Seconds of one timed run, wall and processor.
    double wall = 0, cpu = 0;
};
// Each benchmark stores only its last iteration, so with repetitions main compares the last runs
// rather than medians.
Times g_engine, g_bare;

// Timing starts at construction through the member initializers; m_wall is declared first, so it
// is read before m_cpu.
class Stopwatch {
public:
    Times elapsed() const { return {std::chrono::duration<double>(std::chrono::steady_clock::now() - m_wall).count(), cpuNow() - m_cpu}; }

private:
    static double cpuNow()
    {
        timespec t{};
        clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
        return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
    }
    std::chrono::steady_clock::time_point m_wall = std::chrono::steady_clock::now();
    double m_cpu = cpuNow();
};
QTemporaryDir *g_dir = nullptr;

void BM_EngineListReport(benchmark::State &state)
{
    // The report is built once, outside the loop; only the printing is timed.
    QWidget form;
    TLightRep rep(&form);
    rep.setTitle(QStringLiteral("顧客一覧"));
    rep.setMargins(36, 54, 54, 68);
    auto *title = new TLRLayoutPanel(&rep);
    title->setBounds(0, 0, 684, 32);
    auto *titleItem = new TLRItem(title);
    titleItem->setBounds(0, 0, 684, 30);
    titleItem->setText(QStringLiteral("顧客一覧"));
    titleItem->setFont(TLRFont(QStringLiteral("ＭＳ ゴシック"), 16, true));
    titleItem->setAlignment(taCenter);
    titleItem->setLineBottom(lsDouble);
    auto *grid = new TLRGridPanel(&rep);
    // The grid is 40 × 23 = 920 units high and starts 32 units below the top, under the title.
    grid->setBounds(0, 32, 684, kRows * kRowHeight);
    grid->setRowCount(kRows);
    QList<TLRItem *> cells;
    for (const Column &c : kColumns) {
        auto *item = new TLRItem(grid);
        item->setBounds(c.left, 0, c.width, kRowHeight);
        item->setAlignment(c.alignment);
        item->setLayout(tlCenter);
        item->setFont(TLRFont(QStringLiteral("ＭＳ ゴシック"), 13));
        // The second line style is single only for the column starting at 0, which matches the
        // bare drawing's left rule on the first column alone.
        item->setLines(lsSingle, c.left == 0 ? lsSingle : lsNone, lsSingle, lsNone);
        cells.append(item);
    }
    int record = 1;
    // The callback fills the five shared items from record and then advances it, so each call
    // yields the next record's texts; record is captured by reference and reset to 1 before each
    // run.
    grid->setOnPrintPanel([&](TLRGridPanel *, int, int, const QRect &, int &) {
        for (int c = 0; c < cells.size(); ++c)
            cells[c]->setText(cellText(record, c));
        ++record;
    });
    auto *footer = new TLRLayoutPanel(&rep);
    footer->setLRAlign(laBottom);
    footer->setBounds(0, 0, 684, 42);
    auto *pageItem = new TLRItem(footer);
    pageItem->setBounds(0, 4, 684, 20);
    pageItem->setAlignment(taCenter);
    pageItem->setDisplayMask(QStringLiteral("- ### -"));
    pageItem->setLineTop(lsDouble);
    // The page number is set just before the footer prints and shown through the "- ### -" mask.
    footer->setBeforePrint([&](TCustomLRPanel *, const QRect &, int &) { pageItem->setText(QString::number(rep.pageNumber())); });

    for (auto _ : state) {
        QPrinter printer(QPrinter::HighResolution);
        makePdfPrinter(printer, g_dir->filePath(QStringLiteral("engine.pdf")));
        // The report prints through this printer; it is cleared before the printer goes out of
        // scope.
        lr::usePrinter(&printer);
        record = 1;
        const Stopwatch watch;
        // The document is started inside the timed span, unlike in quillet_bench's printList.
        rep.beginDoc();
        for (int page = 0; page < kPages; ++page) {
            if (page > 0)
                rep.newPage();
            rep.printPage();
        }
        rep.endDoc();
        g_engine = watch.elapsed();
        lr::usePrinter(nullptr);
    }
    state.counters["pages"] = kPages;
}

void BM_BareQPainterPages(benchmark::State &state)
{
    for (auto _ : state) {
        QPrinter printer(QPrinter::HighResolution);
        makePdfPrinter(printer, g_dir->filePath(QStringLiteral("bare.pdf")));
        const Stopwatch watch;
        QPainter p(&printer);
        // Device pixels per unit, with 1123 units as the A4 paper height, as in the engine's page.
        const double k = printer.paperRect(QPrinter::DevicePixel).height() / 1123.0;
        const QPointF offset = printer.pageRect(QPrinter::DevicePixel).topLeft() - printer.paperRect(QPrinter::DevicePixel).topLeft();
        p.translate(-offset);
        auto dev = [k](double u) { return int(std::lround(u * k)); };
        // 12 and 10 points are face() in quillet_bench applied to 16 and 13 units.
        QFont titleFont(QStringLiteral("IPAGothic"), 12);
        titleFont.setBold(true);
        const QFont cellFont(QStringLiteral("IPAGothic"), 10);
        QPen single(Qt::black, dev(1.2)), twice(Qt::black, dev(2));
        const int left = 55, top = 37;
        int record = 1;
        for (int page = 0; page < kPages; ++page) {
            if (page > 0)
                printer.newPage();
            p.setFont(titleFont);
            p.drawText(QRect(dev(left), dev(top), dev(684), dev(30)), Qt::AlignHCenter | Qt::AlignTop, QStringLiteral("顧客一覧"));
            p.setPen(twice);
            p.drawLine(dev(left), dev(top + 29), dev(left + 683), dev(top + 29));
            p.setFont(cellFont);
            for (int r = 0; r < kRows; ++r, ++record) {
                // Row 0 starts at 37 + 32 = 69, directly under the title's 32-unit band, as the
                // grid does.
                const int y = top + 32 + r * kRowHeight;
                for (int c = 0; c < 5; ++c) {
                    const Column &col = kColumns[c];
                    const QRect box(dev(left + col.left + 2), dev(y), dev(col.width - 5), dev(kRowHeight - 1));
                    p.setPen(Qt::black);
                    p.drawText(box, (col.alignment == taRightJustify ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter,
                               cellText(record, c));
                    p.setPen(single);
                    p.drawLine(dev(left + col.left - 1), dev(y - 1), dev(left + col.left + col.width - 1), dev(y - 1));
                    p.drawLine(dev(left + col.left + col.width - 1), dev(y - 1), dev(left + col.left + col.width - 1), dev(y + kRowHeight - 1));
                }
            }
            p.setPen(twice);
            // The footer is placed at 1012 = 37 + 975 from the paper's top, as in quillet_bench.
            p.drawLine(dev(left), dev(1012 + 3), dev(left + 683), dev(1012 + 3));
            p.setPen(Qt::black);
            p.drawText(QRect(dev(left), dev(1012 + 6), dev(684), dev(18)), Qt::AlignHCenter | Qt::AlignTop,
                       QStringLiteral("- %1 -").arg(page + 1));
        }
        p.end();
        g_bare = watch.elapsed();
    }
    state.counters["pages"] = kPages;
}

BENCHMARK(BM_BareQPainterPages)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EngineListReport)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    useQtEventLoop(); // as the program runs
    QApplication app(argc, argv);
    QTemporaryDir dir;
    g_dir = &dir;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // Ratios are printed only when both benchmarks ran and recorded processor time; the target is
    // printed, not checked.
    if (g_bare.cpu > 0 && g_engine.cpu > 0) {
        std::printf("%d pages to PDF, processor time: engine %.2f s, bare QPainter %.2f s, ratio %.2f (target <= 2.00)\n",
                    kPages, g_engine.cpu, g_bare.cpu, g_engine.cpu / g_bare.cpu);
        std::printf("%d pages to PDF, wall time:      engine %.2f s, bare QPainter %.2f s, ratio %.2f\n", kPages,
                    g_engine.wall, g_bare.wall, g_engine.wall / g_bare.wall);
    }
    return 0;
}
