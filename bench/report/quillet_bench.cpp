// The print module's reports on a large print table, each beside the same work done bare in one run:
//   100,000 address labels (A-one 28386, 3 × 8, 4,167 sheets) to PDF, beside bare QPainter drawing the
//   same texts at the same places with the same fonts;
//   a 1,000-page and a 15,000-page customer list (40 rows a page, up to 600,000 records) to PDF, beside
//   bare QPainter drawing the same texts and ruled lines, and the peak memory of each list print (it must
//   not grow with the pages);
//   the preview's first page of a 100,000-record table: reading the page's records beside a raw
//   SELECT … LIMIT of that page, and the whole first page (records and drawing) for 1,000 and 100,000
//   records.
// Run it from a Release build: bench_quillet --benchmark_repetitions=5 (the ratios use the medians).

#include "aliases.h"
#include "catalogue.h"
#include "eventloop.h"
#include "labelforms.h"
#include "listforms.h"
#include "lrprinters.h"
#include "printtable.h"

#include <QApplication>
#include <QPainter>
#include <QPrinter>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <cstdio>
#include <fstream>
#include <map>
#include <string>

namespace {

// Set in main to the temporary home directory before any benchmark runs; pdfPrinter writes every
// PDF inside it.
QTemporaryDir *g_home = nullptr;
// Per benchmark, one entry per repetition: wall time, and the processor time, which other processes on
// the machine disturb least.
std::map<std::string, std::vector<double>> g_seconds, g_cpu;

// Processor time of the whole process in seconds, from the process CPU clock, so work done by any
// of its threads during a run is counted.
double cpuNow()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}
// Steady-clock seconds; the epoch is unspecified, so only differences between two readings mean
// anything.
double now()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Both readings are taken when the Watch is constructed, so a const Watch declared just before the
// timed work marks its start, and anything before that line is not timed.
struct Watch {
    double wall = now();
    double cpu = cpuNow();
};

// Appends one repetition's wall and processor seconds under the name; the names must match those
// main passes to median and ratio, or the figures are never printed.
void record(const std::string &name, const Watch &start)
{
    g_seconds[name].push_back(now() - start.wall);
    g_cpu[name].push_back(cpuNow() - start.cpu);
}

// Copies the stored vector so sorting does not reorder it, then takes the upper middle: for {0.4,
// 0.1, 0.3, 0.2} the sorted index 4 / 2 = 2 gives 0.3. A name never recorded returns 0, which
// ratio in main reads as "not run".
double median(const std::string &name, bool cpu = false)
{
    std::vector<double> v = (cpu ? g_cpu : g_seconds)[name];
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}


// The peak resident size since the last reset, in MiB.
double peakMiB()
{
    // The VmHWM line is in kB, e.g. "VmHWM:   204800 kB": stod skips the leading spaces and stops
    // at " kB", giving 204800 / 1024 = 200 MiB. The value is 0 when the file or line is absent.
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmHWM:", 0) == 0)
            return std::stod(line.substr(6)) / 1024.0;
    }
    return 0;
}
void resetPeak()
{
    // Writing 5 to clear_refs resets the peak resident size on Linux, so the next peakMiB reports
    // the peak reached after this call.
    std::ofstream("/proc/self/clear_refs") << "5";
}

// Each text depends only on the record number, so the bare drawings and the module's reports print
// the same strings for the same i.
QString name(int i) { return QStringLiteral("山田 太郎%1").arg(i); }
// The number is padded to four digits: i = 12345 gives 12345 % 10000 = 2345, so "430-2345"; i = 7
// gives "430-0007".
QString postCode(int i) { return QStringLiteral("430-%1").arg(i % 10000, 4, 10, QLatin1Char('0')); }
// The chome cycles through 1 to 9 and, on the next line, the floor through 0 to 29.
QString address1(int i) { return QStringLiteral("静岡県浜松市中区元城町%1丁目").arg(i % 9 + 1); }
QString address2(int i) { return QStringLiteral("ビル%1階").arg(i % 30); }
QString tel(int i) { return QStringLiteral("053-457-%1").arg(i % 10000, 4, 10, QLatin1Char('0')); }

// Print.DB of the alias "Vova" with n customers, written in one transaction.
void fillPrintTable(int n)
{
    // The table lives in the alias folder that main creates before the benchmarks run.
    const QString file = db::aliases::folder(QStringLiteral("Vova")) + QStringLiteral("/bike.sqlite");
    sqlite3 *connection = nullptr;
    sqlite3_open(file.toUtf8().constData(), &connection);
    // BEGIN opens a transaction that only the COMMIT below closes, so all n inserts are written at
    // once instead of one transaction each; the table is dropped first, so any earlier fill is
    // replaced.
    sqlite3_exec(connection, "BEGIN; DROP TABLE IF EXISTS PRINT; CREATE TABLE PRINT (ID INTEGER, NAME VARCHAR(32), "
                             "POST_CODE VARCHAR(8), ADDRESS1 VARCHAR(60), ADDRESS2 VARCHAR(40), TEL VARCHAR(12))",
                 nullptr, nullptr, nullptr);
    sqlite3_stmt *insert = nullptr;
    // One prepared statement is reset and rebound for each row rather than parsing the INSERT n
    // times.
    sqlite3_prepare_v2(connection, "INSERT INTO PRINT VALUES (?, ?, ?, ?, ?, ?)", -1, &insert, nullptr);
    for (int i = 1; i <= n; ++i) {
        sqlite3_reset(insert);
        sqlite3_bind_int(insert, 1, i);
        // SQLITE_TRANSIENT makes SQLite copy each text when it is bound, so these arrays only need
        // to live until the bind.
        const QByteArray texts[] = {name(i).toUtf8(), postCode(i).toUtf8(), address1(i).toUtf8(), address2(i).toUtf8(),
                                    tel(i).toUtf8()};
        // Texts 0 to 4 go to parameters 2 to 6; parameter 1 is the ID bound above.
        for (int c = 0; c < 5; ++c)
            sqlite3_bind_text(insert, c + 2, texts[c].constData(), int(texts[c].size()), SQLITE_TRANSIENT);
        sqlite3_step(insert);
    }
    sqlite3_finalize(insert);
    sqlite3_exec(connection, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(connection);
}
// The record count now in PRINT. ensureRecords rebuilds only when a benchmark asks for a different
// count, outside any Watch. In the registration order this fills 100,000 once for the raw and
// records runs, then 1,000 and 100,000 again for the previews. The labels reuse those 100,000, and
// the lists refill with 40,000 and then 600,000.
int g_filled = 0;
void ensureRecords(int n)
{
    if (g_filled != n) {
        fillPrintTable(n);
        g_filled = n;
    }
}

// Every run with the same file name overwrites the same PDF in the temporary home.
void pdfPrinter(QPrinter &printer, const QString &file)
{
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(g_home->filePath(file));
    printer.setPageSize(QPageSize(QPageSize::A4));
}

// Sizes are given in units of 96 per inch and turned into points: 15 gives lround(11.25) = 11 pt,
// 13 gives 10 pt, 16 gives 12 pt and 12 gives 9 pt.
QFont face(const char *family, int units, bool bold = false)
{
    QFont font(QString::fromLatin1(family));
    font.setPointSize(int(std::lround(units * 72.0 / 96.0)));
    font.setBold(bold);
    return font;
}

constexpr int kLabels = 100000;

// ---------------------------------------------------------------------------------------------- labels

void BM_BareLabels(benchmark::State &state)
{
    // The same sheet BM_QuilletLabels prints; only its field rectangles and cell count are read
    // here, while the 3 columns and 8 rows of spacing below are written out by hand.
    const LabelSheet &sheet = labelSheets()[2];
    for (auto _ : state) {
        QPrinter printer(QPrinter::HighResolution);
        pdfPrinter(printer, QStringLiteral("bare-labels.pdf"));
        const Watch start;
        QPainter p(&printer);
        // Device pixels per unit, where 1123 units is the A4 paper height at 96 per inch; at 1200
        // dpi the paper is about 14,031 pixels high, so k is about 12.5.
        const double k = printer.paperRect(QPrinter::DevicePixel).height() / 1123.0;
        // The painter's origin is the printable area's corner; moving it back by that area's
        // offset from the paper makes every unit coordinate count from the paper's edge.
        p.translate(-(printer.pageRect(QPrinter::DevicePixel).topLeft() - printer.paperRect(QPrinter::DevicePixel).topLeft()));
        auto dev = [k](double u) { return int(std::lround(u * k)); };
        const QFont big = face("IPAPGothic", 15), small = face("IPAPGothic", 13);
        const int perSheet = sheet.columns * sheet.rows;
        for (int i = 0; i < kLabels; ++i) {
            const int cell = i % perSheet;
            // A new page starts each time the cell index wraps to 0, except for the first label.
            if (cell == 0 && i > 0)
                printer.newPage();
            // Worked for cell 4: column 4 % 3 = 1 gives x = 28 + 764 / 3 = 282, and row 4 / 3 = 1
            // gives y = 51 + 1031 / 8 = 179, all in integer arithmetic.
            const int x = 28 + cell % 3 * 764 / 3, y = 51 + cell / 3 * 1031 / 8;
            auto text = [&](const QRect &r, const QFont &font, const QString &s) {
                p.setFont(font);
                // The field rectangle from the sheet is offset into the cell, inset by 2 units and
                // narrowed by 3, then scaled to device pixels.
                const QRect box(dev(x + r.left() + 2), dev(y + r.top() + 2), dev(r.width() - 3), dev(r.height() - 3));
                p.drawText(box, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, s);
            };
            // The texts use i + 1 because the table's records are numbered from 1 by
            // fillPrintTable.
            text(sheet.postNo, big, QStringLiteral("〒 ") + postCode(i + 1));
            text(sheet.add1, small, address1(i + 1));
            text(sheet.add2, small, address2(i + 1));
            text(sheet.name, big, name(i + 1));
            text(sheet.honorific, big, QStringLiteral("様"));
        }
        // Ending the painter finishes the PDF file, and that happens before record, so writing the
        // file is inside the measured span.
        p.end();
        record("bare labels", start);
    }
    state.counters["labels"] = kLabels;
}

void BM_QuilletLabels(benchmark::State &state)
{
    // The fill runs before the loop and any Watch, so it is never timed.
    ensureRecords(kLabels);
    PrintTable table(QStringLiteral("Vova"));
    LabelForm form(labelSheets()[2], table);
    for (auto _ : state) {
        QPrinter printer(QPrinter::HighResolution);
        pdfPrinter(printer, QStringLiteral("labels.pdf"));
        // The form prints through the printer given here; it is cleared again before this printer
        // goes out of scope at the end of the iteration.
        lr::usePrinter(&printer);
        const Watch start;
        form.printAll();
        record("labels", start);
        lr::usePrinter(nullptr);
    }
    state.counters["labels"] = kLabels;
}

// ------------------------------------------------------------------------------------------------ list

constexpr int kRows = 40;

void BM_BareList(benchmark::State &state)
{
    // The page count comes from the benchmark's argument, 1,000 or 15,000.
    const int kListPages = int(state.range(0));
    struct Column {
        int left, width;
        bool right;
    };
    // Left edge and width in units, with right alignment only for the number column; the widths
    // add up to 684, the ruled width of the list.
    const Column columns[] = {{0, 35, true}, {35, 100, false}, {135, 80, false}, {215, 357, false}, {572, 112, false}};
    for (auto _ : state) {
        QPrinter printer(QPrinter::HighResolution);
        pdfPrinter(printer, QStringLiteral("bare-list.pdf"));
        const Watch start;
        QPainter p(&printer);
        const double k = printer.paperRect(QPrinter::DevicePixel).height() / 1123.0;
        p.translate(-(printer.pageRect(QPrinter::DevicePixel).topLeft() - printer.paperRect(QPrinter::DevicePixel).topLeft()));
        auto dev = [k](double u) { return int(std::lround(u * k)); };
        const QFont title = face("IPAGothic", 16, true), cell = face("IPAGothic", 13), number = face("IPAGothic", 12);
        const QFont header = face("IPAGothic", 13, true);
        // Pen widths are in device pixels, so a 1.2-unit line is about 15 pixels at a k of 12.5.
        const QPen single(Qt::black, dev(1.2)), twice(Qt::black, dev(2));
        const int left = 55, top = 37;
        const QString headers[] = {QStringLiteral("Ｎｏ．"), QStringLiteral("　氏 名"), QStringLiteral("　〒"),
                                   QStringLiteral("　住 所"), QStringLiteral("　ＴＥＬ")};
        // The record number runs on across pages, so page 2 starts at record 41, as the module's
        // list does.
        int rec = 1;
        for (int page = 1; page <= kListPages; ++page) {
            if (page > 1)
                printer.newPage();
            p.setFont(title);
            p.setPen(QColor(0, 0, 0x80));
            p.drawText(QRect(dev(left), dev(top), dev(534), dev(30)), Qt::AlignHCenter | Qt::AlignBottom, QStringLiteral("顧客情報一覧"));
            p.setFont(cell);
            p.setPen(Qt::black);
            p.drawText(QRect(dev(left + 534), dev(top), dev(148), dev(28)), Qt::AlignRight | Qt::AlignBottom, QStringLiteral("2026/12/13"));
            p.setPen(twice);
            p.drawLine(dev(left), dev(top + 29), dev(left + 683), dev(top + 29));
            p.setFont(header);
            for (int c = 0; c < 5; ++c) {
                // Each header box is one unit narrower than its column, so neighbouring borders do
                // not overlap.
                const QRect r(dev(left + columns[c].left), dev(top + 32), dev(columns[c].width - 1), dev(22));
                p.fillRect(r, QColor(0xc0, 0xc0, 0xc0));
                p.setPen(Qt::blue);
                p.drawText(r, Qt::AlignLeft | Qt::AlignVCenter, headers[c]);
                p.setPen(single);
                p.drawRect(r);
            }
            // Each row advances rec as well as r, so 40 records are used per page.
            for (int r = 0; r < kRows; ++r, ++rec) {
                // Row r starts 55 units below the title top: row 39 starts at 37 + 55 + 39 × 23 =
                // 989 and ends at 1011, above the footer rule at 1015.
                const int y = top + 55 + r * 23;
                const QString texts[] = {QString::number(rec), name(rec), QStringLiteral("〒 ") + postCode(rec),
                                         address1(rec) + QStringLiteral(" ") + address2(rec), tel(rec)};
                for (int c = 0; c < 5; ++c) {
                    const Column &col = columns[c];
                    p.setFont(c == 0 ? number : cell);
                    p.setPen(Qt::black);
                    p.drawText(QRect(dev(left + col.left + 2), dev(y), dev(col.width - 5), dev(22)),
                               (col.right ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter, texts[c]);
                    p.setPen(single);
                    // Each cell draws its own top edge and right edge; only the first column also
                    // draws a left edge, so every vertical rule is drawn once.
                    p.drawLine(dev(left + col.left - 1), dev(y - 1), dev(left + col.left + col.width - 1), dev(y - 1));
                    p.drawLine(dev(left + col.left + col.width - 1), dev(y - 1), dev(left + col.left + col.width - 1), dev(y + 22));
                    if (c == 0)
                        p.drawLine(dev(left - 1), dev(y - 1), dev(left - 1), dev(y + 22));
                }
            }
            p.setPen(twice);
            // The footer rule and page number sit at a fixed distance from the top, whatever the
            // number of rows.
            p.drawLine(dev(left), dev(top + 975 + 3), dev(left + 683), dev(top + 975 + 3));
            p.setFont(cell);
            p.setPen(Qt::black);
            p.drawText(QRect(dev(left), dev(top + 975 + 6), dev(684), dev(18)), Qt::AlignHCenter | Qt::AlignTop,
                       QStringLiteral("- %1 -").arg(page));
        }
        p.end();
        record("bare list " + std::to_string(kListPages), start);
    }
    state.counters["pages"] = kListPages;
}

// The list printed over the first `pages` pages of the table.
void printList(int pages, const std::string &label, double *peak)
{
    // The table, form, printer and document start are all set up before the Watch, so only page
    // printing and endDoc are timed.
    PrintTable table(QStringLiteral("Vova"));
    ItiranMForm form(ListKind::KokyaItiran1, table, 0, QStringLiteral("顧客情報"));
    QPrinter printer(QPrinter::HighResolution);
    pdfPrinter(printer, QStringLiteral("list.pdf"));
    lr::usePrinter(&printer);
    // A table of exactly the pages wanted: the records beyond are not printed.
    form.report()->beginDoc();
    const double before = peakMiB();
    // The peak is reset just before the pages are printed, so the value read after endDoc is the
    // highest resident size reached while printing them.
    resetPeak();
    const Watch start;
    for (int page = 0; page < pages; ++page) {
        // Each page's table position is its first record: page index 2 moves to 2 × 40 + 1 = 81.
        table.moveTo(page * kRows + 1);
        if (page > 0)
            form.report()->newPage();
        form.report()->printPage();
    }
    form.report()->endDoc();
    record(label, start);
    // Only callers that pass a pointer receive the peak.
    if (peak)
        *peak = peakMiB();
    (void)before;
    lr::usePrinter(nullptr);
}

// With one iteration per repetition, each repetition overwrites its page count's entry, so main
// prints the last repetition's peak.
std::map<int, double> g_peak; // by pages

void BM_QuilletList(benchmark::State &state)
{
    const int pages = int(state.range(0));
    // 15,000 pages need 15,000 × 40 = 600,000 records.
    ensureRecords(pages * kRows);
    for (auto _ : state)
        printList(pages, "list " + std::to_string(pages), &g_peak[pages]);
    state.counters["pages"] = pages;
}

// ----------------------------------------------------------------------------------- preview's first page

// Opening the print table and reading the 40 records of the first page, as the preview does.
void BM_QuilletFirstPageRecords(benchmark::State &state)
{
    // Opening the table is inside the timed span, just as opening the connection is in
    // BM_RawSelectLimit.
    ensureRecords(int(state.range(0)));
    for (auto _ : state) {
        const Watch start;
        PrintTable table(QStringLiteral("Vova"));
        table.setPageSize(kRows);
        const int nameField = table.fieldIndex(QStringLiteral("NAME"));
        int n = 0;
        // Reads at most 40 names from record 1 and stops early if the table has fewer records.
        for (table.moveTo(1); n < kRows && !table.eof(); table.next(), ++n)
            benchmark::DoNotOptimize(table.text(nameField));
        // Record 41 is the first of the second page; the raw query's LIMIT 41 likewise reads one
        // record past the page.
        benchmark::DoNotOptimize(table.hasRecord(kRows + 1));
        record("records " + std::to_string(state.range(0)), start);
    }
}

void BM_RawSelectLimit(benchmark::State &state)
{
    ensureRecords(int(state.range(0)));
    const QString file = db::aliases::folder(QStringLiteral("Vova")) + QStringLiteral("/bike.sqlite");
    for (auto _ : state) {
        const Watch start;
        sqlite3 *connection = nullptr;
        sqlite3_open_v2(file.toUtf8().constData(), &connection, SQLITE_OPEN_READWRITE, nullptr);
        sqlite3_stmt *select = nullptr;
        // In "rowid, *" column 0 is rowid, 1 is ID and 2 is NAME, so the raw query reads the same
        // field as nameField.
        sqlite3_prepare_v2(connection, "SELECT rowid, * FROM PRINT ORDER BY rowid LIMIT 41", -1, &select, nullptr);
        while (sqlite3_step(select) == SQLITE_ROW)
            benchmark::DoNotOptimize(QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(select, 2))));
        sqlite3_finalize(select);
        sqlite3_close(connection);
        record("raw " + std::to_string(state.range(0)), start);
    }
}

void BM_QuilletPreviewFirstPage(benchmark::State &state)
{
    ensureRecords(int(state.range(0)));
    for (auto _ : state) {
        const Watch start;
        PrintTable table(QStringLiteral("Vova"));
        ItiranMForm form(ListKind::KokyaItiran1, table, 0, QStringLiteral("顧客情報"));
        // The table and form are both built inside the measured span, so this figure covers
        // records and drawing.
        form.openPreview();
        record("preview " + std::to_string(state.range(0)), start);
    }
}

// The registration order decides when ensureRecords refills the table; these fixed iteration
// counts are multiplied by --benchmark_repetitions, whose runs give the medians.
BENCHMARK(BM_RawSelectLimit)->Arg(100000)->Iterations(20)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_QuilletFirstPageRecords)->Arg(100000)->Iterations(20)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_QuilletPreviewFirstPage)->Arg(1000)->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QuilletPreviewFirstPage)->Arg(100000)->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareLabels)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QuilletLabels)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareList)->Arg(1000)->Arg(15000)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QuilletList)->Arg(1000)->Arg(15000)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    // Without a display the offscreen platform lets QApplication start; a platform already set in
    // the environment is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The environment variables point the home and configuration folders into this temporary
    // directory before QApplication is built and before the alias folder below is created.
    QTemporaryDir home;
    g_home = &home;
    qputenv("BIKE_HOME", home.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", home.filePath(QStringLiteral("config")).toUtf8());
    useQtEventLoop(); // as the program runs
    QApplication app(argc, argv);
    // The alias folder must exist before any benchmark opens or fills PRINT.
    db::catalogue::createDatabaseFolder(db::aliases::folder(QStringLiteral("Vova")));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    // Prints one line for wall time and one for processor time; a pair is skipped when either
    // median is 0, as happens when --benchmark_filter leaves a benchmark out. The target is only
    // printed, not checked.
    auto ratio = [](const char *what, const std::string &ours, const std::string &reference, double target) {
        for (const bool cpu : {false, true}) {
            const double a = median(ours, cpu), b = median(reference, cpu);
            if (a > 0 && b > 0)
                std::printf("%-42s %-9s %9.4f s, reference %9.4f s, ratio %.2f (target <= %.2f)\n", what,
                            cpu ? "processor" : "wall", a, b, a / b, target);
        }
    };
    std::printf("\nMedians over the repetitions:\n");
    ratio("100,000 labels to PDF vs bare QPainter", "labels", "bare labels", 2.0);
    ratio("1,000-page list to PDF vs bare QPainter", "list 1000", "bare list 1000", 2.0);
    ratio("15,000-page list to PDF vs bare QPainter", "list 15000", "bare list 15000", 2.0);
    ratio("first page's records vs raw SELECT LIMIT", "records 100000", "raw 100000", 3.0);
    // The medians are in seconds, so they are multiplied by 1000 for milliseconds.
    std::printf("%-44s 1,000 records %.1f ms, 100,000 records %.1f ms (processor %.1f ms, %.1f ms)\n",
                "preview's first page (records and drawing)", median("preview 1000") * 1000,
                median("preview 100000") * 1000, median("preview 1000", true) * 1000, median("preview 100000", true) * 1000);
    // One line per list size that ran, in ascending page count.
    for (const auto &[pages, peak] : g_peak)
        std::printf("%-44s %d pages: %.1f MiB\n", "peak resident size while printing the list", pages, peak);
    return 0;
}
