/*
 * Prints demo reports to a PDF through PdfPrinterScope and checks the result two ways. Text read
 * back with the pdfText helpers shows order and page breaks, and page images from pdftoppm show
 * where lines and marks land. render() produces and loads one PNG per page. keep() copies a run's
 * files to a demo directory, and darkIn(), horizontalLine() and verticalLine() count pixels below
 * a gray threshold. Tests cover a ruled list, a label sheet, printing one previewed page, an empty
 * table's job states, and how paper size and orientation reach the printer.
 */
#include "biketest.h"
#include "lrprinters.h"
#include "reportfixtures.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QRegularExpression>
#include <QWidget>

// Reports printed to the PDF printer, read back with pdftotext and rendered with pdftoppm at 96 dpi,
// where one pixel is one unit of the page. Set BIKE_REPORT_DEMO_DIR to keep the files for looking.
class PdfTest : public BikeTest {
protected:
    QString pdfPath(const QString &name) const { return homePath(name + QStringLiteral(".pdf")); }

    // Page images of a PDF, one unit a pixel.
    QList<QImage> render(const QString &pdf) const
    {
        // pdftoppm writes prefix-N.png for each page. chopped(4) strips .pdf to make the prefix.
        const QString prefix = pdf.chopped(4);
        runTool(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("96"), QStringLiteral("-png"), pdf, prefix});
        QList<QImage> pages;
        // Pages are gathered by listing prefix-*.png sorted by name, which keeps page order as
        // long as the numbers in the names have equal width.
        for (const QString &file : QDir(QFileInfo(pdf).path()).entryList({QFileInfo(prefix).fileName() + "-*.png"},
                                                                        QDir::Files, QDir::Name))
            pages.append(QImage(QFileInfo(pdf).path() + u'/' + file));
        // keep() runs after rendering so that the PNGs are copied along with the PDF.
        keep(pdf);
        return pages;
    }

    static void keep(const QString &pdf)
    {
        const QString demo = qEnvironmentVariable("BIKE_REPORT_DEMO_DIR");
        if (demo.isEmpty())
            return;
        QDir().mkpath(demo);
        const QFileInfo info(pdf);
        // Every file starting with the PDF's base name is copied. Any older copy is removed first,
        // because QFile::copy does not overwrite.
        for (const QString &file : info.dir().entryList({info.completeBaseName() + "*"}, QDir::Files)) {
            QFile::remove(demo + u'/' + file);
            QFile::copy(info.dir().filePath(file), demo + u'/' + file);
        }
    }

    static int darkIn(const QImage &image, const QRect &area)
    {
        int n = 0;
        // A pixel counts as dark when its gray level is below 160. The area's bounds are
        // inclusive.
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x)
                n += qGray(image.pixel(x, y)) < 160;
        return n;
    }
    // A ruled line runs across area: every column of it has a dark pixel.
    static bool horizontalLine(const QImage &image, int y, int left, int right)
    {
        for (int x = left; x <= right; ++x) {
            // Each column is probed over rows y − 1 to y + 1, so a line off by one unit, or
            // antialiased across two rows, still counts.
            if (darkIn(image, QRect(x, y - 1, 1, 3)) == 0)
                return false;
        }
        return true;
    }
    static bool verticalLine(const QImage &image, int x, int top, int bottom)
    {
        for (int y = top; y <= bottom; ++y) {
            // Each row is probed over columns x − 1 to x + 1, for the same tolerance.
            if (darkIn(image, QRect(x - 1, y, 3, 1)) == 0)
                return false;
        }
        return true;
    }
};

TEST_F(PdfTest, RuledListPrintsInReadingOrderWithItsLinesInPlace)
{
    const QString pdf = pdfPath(QStringLiteral("list"));
    PdfPrinterScope printer(pdf);
    RowSource rows = RowSource::numbered(45);
    // 20 rows per page over 45 records gives three pages, the last holding records 41 to 45.
    DemoListForm list(&rows, 20);
    list.openPreview();
    list.printAll();

    // Pages are separated by form feeds. SkipEmptyParts drops the empty piece after the last one.
    const QStringList pages = pdfText(pdf).split(u'\f', Qt::SkipEmptyParts);
    ASSERT_EQ(pages.size(), 3);
    for (int page = 0; page < 3; ++page) {
        SCOPED_TRACE(page);
        const QString &text = pages[page];
        EXPECT_TRUE(text.contains("2026/12/12"));
        QStringList expected = {"顧客一覧", "Ｎｏ．", "氏 名", "住 所"};
        for (int r = page * 20 + 1; r <= std::min(45, page * 20 + 20); ++r)
            expected << QStringLiteral("名前%1").arg(r) << QStringLiteral("住所%1").arg(r);
        expected << QStringLiteral("- %1 -").arg(page + 1);
        // Each piece is searched for after the end of the previous match, so the page must carry
        // them in reading order, not merely contain them.
        qsizetype at = 0;
        for (const QString &piece : expected) {
            const qsizetype found = text.indexOf(piece, at);
            EXPECT_GE(found, 0) << piece.toStdString();
            if (found >= 0)
                at = found + piece.size();
        }
        EXPECT_EQ(text.contains(QStringLiteral("名前%1\n").arg(page * 20 + 21)), false);
    }

    // Content (55, 37, 684, 1017); rows of 46 units from y 92; columns at 55, 90, 290, right edge 738.
    const QList<QImage> images = render(pdf);
    ASSERT_EQ(images.size(), 3);
    const QImage &first = images[0];
    ASSERT_EQ(first.size(), QSize(794, 1123));
    // Row rules lie one unit above each 46-unit row start: 91 + 46 × r.
    for (int r = 0; r < 20; ++r)
        EXPECT_TRUE(horizontalLine(first, 91 + 46 * r, 60, 730)) << r;
    EXPECT_TRUE(verticalLine(first, 54, 95, 1005));   // outer left
    EXPECT_TRUE(verticalLine(first, 738, 95, 1005));  // outer right
    EXPECT_TRUE(verticalLine(first, 89, 95, 1005));   // after the number
    EXPECT_TRUE(horizontalLine(first, 37 + 29, 60, 730)); // double line under the title
    EXPECT_TRUE(horizontalLine(first, 1012 - 1, 60, 730)); // double line above the page number (docked top)
    EXPECT_EQ(darkIn(first, QRect(400, 190, 300, 30)), 0) << "the address column is left-aligned";
    // The last page: records 41 … 45, then empty rows that keep their lines.
    const QImage &last = images[2];
    // Record 45 is row index 4 of the last page and has text. Row index 5 is empty, yet the rule
    // of the last row, row index 19, is still drawn.
    EXPECT_GT(darkIn(last, QRect(95, 92 + 46 * 4 + 8, 150, 30)), 0);
    EXPECT_EQ(darkIn(last, QRect(95, 92 + 46 * 5 + 8, 150, 30)), 0);
    EXPECT_TRUE(horizontalLine(last, 91 + 46 * 19, 60, 730));
}

TEST_F(PdfTest, LabelSheetPrintsEachLabelInItsCell)
{
    const QString pdf = pdfPath(QStringLiteral("labels"));
    PdfPrinterScope printer(pdf);
    QList<QStringList> records;
    for (int i = 1; i <= 30; ++i) {
        records.append({QStringLiteral("100-%1").arg(i, 4, 10, QLatin1Char('0')), QStringLiteral("東京都千代田区%1丁目").arg(i),
                        QStringLiteral("ビル%1階").arg(i), QStringLiteral("山田 太郎%1").arg(i)});
    }
    // Record 5 still takes cell index 4 but prints nothing, so the 30 records fill 24 cells on
    // page 1 and 6 on page 2.
    records[4][0].clear(); // no postal code: an empty label
    RowSource rows(records);
    DemoLabelForm labels(&rows);
    labels.openPreview();
    labels.printAll();

    const QStringList pages = pdfText(pdf, true).split(u'\f', Qt::SkipEmptyParts);
    ASSERT_EQ(pages.size(), 2);
    const QStringList lines = pages[0].split(u'\n');
    // Returns the first line of page 1 containing text, or −1.
    auto lineOf = [&](const QString &text) {
        for (int i = 0; i < lines.size(); ++i)
            if (lines[i].contains(text))
                return i;
        return -1;
    };
    // Row by row, left to right: labels 1, 2, 3 share their lines, label 4 starts the next row.
    EXPECT_EQ(lineOf("山田 太郎1 "), lineOf("山田 太郎3 "));
    EXPECT_LT(lines[lineOf("山田 太郎1 ")].indexOf("山田 太郎1 "), lines[lineOf("山田 太郎1 ")].indexOf("山田 太郎2 "));
    EXPECT_LT(lineOf("100-0001"), lineOf("東京都千代田区1丁目"));
    EXPECT_LT(lineOf("東京都千代田区1丁目"), lineOf("ビル1階"));
    EXPECT_LT(lineOf("ビル1階"), lineOf("山田 太郎1 "));
    EXPECT_LT(lineOf("山田 太郎3 "), lineOf("100-0004"));
    // Label 5 is empty, so its name appears nowhere on page 1.
    EXPECT_EQ(lineOf("山田 太郎5"), -1);
    EXPECT_TRUE(pages[1].contains("山田 太郎30"));

    // Cells of 254 × 128 from (28, 51); "様" at (158, 76) in each cell.
    const QList<QImage> images = render(pdf);
    ASSERT_EQ(images.size(), 2);
    auto honorific = [](int col, int row) {
        // Cell origins follow the index × span / count rule, 764 / 3 across and 1031 / 8 down,
        // rounded with lround, plus the honorific's offset in the cell. Column 1, row 2 gives x 28
        // + 255 + 158 = 441 and y 51 + 258 + 76 = 385.
        return QRect(28 + std::lround(col * 764 / 3.0) + 158, 51 + std::lround(row * 1031 / 8.0) + 76, 33, 17);
    };
    for (int cell = 0; cell < 24; ++cell)
        EXPECT_EQ(darkIn(images[0], honorific(cell % 3, cell / 3)) > 10, cell != 4) << cell;
    for (int cell = 0; cell < 24; ++cell)
        EXPECT_EQ(darkIn(images[1], honorific(cell % 3, cell / 3)) > 10, cell < 6) << cell;
    EXPECT_EQ(darkIn(images[0], QRect(0, 0, 794, 51)), 0); // nothing above the sheet's top margin
}

TEST_F(PdfTest, FooterCarriesTheSheetNumberOfTheJob)
{
    const QString pdf = pdfPath(QStringLiteral("page"));
    PdfPrinterScope printer(pdf);
    RowSource rows = RowSource::numbered(45);
    DemoListForm list(&rows, 20);
    list.openPreview();
    list.findChild<QAction *>(QStringLiteral("LastItem"))->trigger();
    list.findChild<QAction *>(QStringLiteral("Size50Item"))->trigger();
    list.findChild<QAction *>(QStringLiteral("NextItem"))->trigger();
    // PrintPageItem prints just the shown page: one form feed, records 21 to 40, and the footer -
    // 1 -, because the footer counts the sheets of this job, not the report's pages.
    list.findChild<QAction *>(QStringLiteral("PrintPageItem"))->trigger();
    // None of the actions showed a message.
    EXPECT_TRUE(messages.texts().isEmpty());
    EXPECT_EQ(list.percent(), 100); // back to full size, same page
    EXPECT_EQ(list.pages().firstRecord(), 21);
    const QString text = pdfText(pdf);
    EXPECT_EQ(text.count(u'\f'), 1);
    EXPECT_TRUE(text.contains("名前21") && text.contains("名前40") && !text.contains("名前41"));
    EXPECT_TRUE(text.contains("- 1 -"));
    EXPECT_FALSE(text.contains("- 2 -"));
}

TEST_F(PdfTest, EmptyTablePrintsNoPageButRunsAJob)
{
    const QString pdf = pdfPath(QStringLiteral("empty"));
    PdfPrinterScope printer(pdf);
    RowSource rows;
    DemoListForm list(&rows, 20);
    list.openPreview();
    QList<TLightRep::State> states;
    // The connection is made after openPreview, so all three states are emitted by printAll()
    // itself, even though no PDF file results.
    QObject::connect(list.report(), &TLightRep::stateChanged, [&](TLightRep::State s) { states.append(s); });
    list.printAll();
    EXPECT_EQ(states, (QList<TLightRep::State>{TLightRep::Idle, TLightRep::Printing, TLightRep::Idle}));
    EXPECT_FALSE(QFile::exists(pdf));
}

TEST_F(PdfTest, PaperSetUpFollowsTheDefinition)
{
    const QString pdf = pdfPath(QStringLiteral("paper"));
    PdfPrinterScope printer(pdf);
    QWidget form;
    TLightRep rep(&form);
    auto *band = new TLRLayoutPanel(&rep);
    auto *item = new TLRItem(band);
    item->setText(QStringLiteral("用紙"));
    // Each call prints one page as a full job and returns pdfinfo's output, which includes the
    // page size in points.
    auto printOnePage = [&] {
        rep.beginDoc();
        rep.printPage();
        rep.endDoc();
        return runTool(QStringLiteral("pdfinfo"), {pdf});
    };
    int setPrinterCalls = 0;
    rep.setOnSetPrinter([&](TLightRep *sender) {
        EXPECT_EQ(sender, &rep);
        ++setPrinterCalls;
    });

    const struct {
        TLRPaperSize paper;
        TLRPrintOrientation orientation;
        const char *points; // pdfinfo's page size
    } cases[] = {{psA4, poLandscape, "842 x 595"}, {psA5, poPortrait, "420 x 595"}, {psB5, poPortrait, "516 x 729"},
                 {psA3, poPortrait, "842 x 1191"}};
    for (const auto &c : cases) {
        rep.setPaperSize(c.paper);
        rep.setOrientation(c.orientation);
        EXPECT_TRUE(printOnePage().contains(QString::fromLatin1(c.points))) << c.points;
        // The print scale makes the page's height the paper's height.
        EXPECT_NEAR(rep.printScale(&printer.printer) * rep.pageHeight(),
                    printer.printer.paperRect(QPrinter::DevicePixel).height(), 0.01);
    }
    // OnSetPrinter is not called while a paper size is set.
    EXPECT_EQ(setPrinterCalls, 0);

    // Without a paper size the definition's handler sets the printer up; the paper stays as it was.
    rep.setPaperSize(psNone);
    rep.setOrientation(poPortrait);
    // The previous case left A3 portrait, which is why 842 × 1191 is expected. The custom size
    // matches it in units.
    rep.setCustomPageSize({1123, 1587});
    EXPECT_TRUE(printOnePage().contains("842 x 1191"));
    EXPECT_EQ(setPrinterCalls, 1);
    // The document name stays empty until the report has a title. Then it is set on the printer
    // and appears in pdfinfo's output.
    EXPECT_EQ(printer.printer.docName(), QString());
    rep.setTitle(QStringLiteral("顧客一覧"));
    printOnePage();
    EXPECT_EQ(printer.printer.docName(), "顧客一覧");
    EXPECT_TRUE(runTool(QStringLiteral("pdfinfo"), {pdf}).contains("顧客一覧"));
}
