/*
 * Tests the report engine TLightRep by drawing pages into images and reading the pixels back. Each
 * DrawTest uses a 300 × 120 custom page with 1-pixel margins, attaches bands, grids and items to
 * it, paints with draw(), and judges the result by dark-pixel counts and bounding boxes. Later
 * tests cover the order of grid and list events, scaled drawing, the Idle, Previewing and Printing
 * states with their error texts, one job holding the program's printer, and font mapping.
 */
#include "biketest.h"
#include "lightrep.h"
#include "lrerror.h"
#include "lrprinters.h"
#include "printers.h"
#include "reportfixtures.h"

#include <QDir>
#include <QFontInfo>
#include <QImage>
#include <QPainter>
#include <QWidget>

// Drawing a page at scale 1: the print status, border lines, text placement, events, scaled drawing
// and the engine's states.
class DrawTest : public BikeTest {
protected:
    DrawTest()
    {
        rep.setPaperSize(psNone);
        rep.setCustomPageSize({300, 120});
        rep.setMargins(1, 1, 1, 1); // content (2, 2, 296, 116)
    }

    QImage draw(int pageNumber = 1)
    {
        // The image has exactly the page size, and 3780 dots per metre is 96 dots per inch, so one
        // page unit is one pixel.
        QImage image(rep.pageSize(), QImage::Format_RGB32);
        image.setDotsPerMeterX(3780);
        image.setDotsPerMeterY(3780);
        image.fill(Qt::red); // whatever the page does not paint shows
        QPainter painter(&image);
        rep.drawPage(painter, pageNumber);
        return image;
    }

    // qGray of pure red is 255 × 11 / 32 = 87, so an unpainted red pixel also counts as dark; a
    // checked area free of dark pixels was therefore painted light.
    static bool dark(const QImage &image, int x, int y) { return qGray(image.pixel(x, y)) < 128; }
    static int darkCount(const QImage &image, const QRect &area)
    {
        int n = 0;
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x)
                n += dark(image, x, y);
        return n;
    }
    // The bounding box of the dark pixels inside area.
    static QRect darkBox(const QImage &image, const QRect &area)
    {
        // The box starts as a null rectangle and grows by union with each dark pixel, so it stays
        // empty when no pixel is dark.
        QRect box;
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x)
                if (dark(image, x, y))
                    box |= QRect(x, y, 1, 1);
        return box;
    }

    // form is declared first, so it is built before rep takes its address and destroyed after rep.
    QWidget form;
    TLightRep rep{&form};
};

TEST_F(DrawTest, StatusOneDrawsLinesWithoutTextAndStatusTwoNothing)
{
    auto *grid = new TLRGridPanel(&rep);
    grid->setLRAlign(laClient);
    grid->setColCount(3); // cells 98 × 116 at x = 2, 101, 199 (100.67 and 199.33 rounded)
    auto *item = new TLRItem(grid);
    item->setBounds(10, 10, 80, 40);
    item->setText(QStringLiteral("■■■"));
    item->setFont(TLRFont(QStringLiteral("ＭＳ ゴシック"), 20));
    item->setLines(lsSingle, lsSingle, lsSingle, lsSingle);
    QList<int> seen;
    // Each cell's status is set to its column number, so column 0 draws in full, column 1 draws
    // only its lines, and column 2 draws nothing. The template event sees only 0 and 1, so status
    // 2 never reaches it.
    grid->setOnPrintPanel([](TLRGridPanel *, int col, int, const QRect &, int &status) { status = col; });
    grid->setBeforePrintPanel([&](TCustomLRPanel *, const QRect &, int &status) { seen.append(status); });

    const QImage image = draw();
    EXPECT_EQ(image.pixel(0, 0), qRgb(255, 255, 255)); // the page is filled white
    EXPECT_EQ(seen, (QList<int>{0, 1})); // the cell's status goes on into the template's event
    const int lefts[] = {2, 101, 199};
    for (int col = 0; col < 3; ++col) {
        // The item at (10, 10) is placed relative to its cell, whose top sits at the margin y = 2,
        // so the item's top is at 12.
        const QRect cell(lefts[col] + 10, 12, 80, 40); // the item inside the cell
        // Shrinking the area by 2 pixels on the top and left and 3 on the right and bottom keeps
        // the border lines out of the text count.
        const QRect inside = cell.adjusted(2, 2, -3, -3);
        // Samples the middle of each border line at top − 1, left − 1, right and bottom, where
        // LinesSitOnTheCellEdgesWithTheirWidths places them.
        const bool lines = dark(image, cell.left() + 40, cell.top() - 1) && dark(image, cell.left() - 1, cell.top() + 20) &&
                           dark(image, cell.right(), cell.top() + 20) && dark(image, cell.left() + 40, cell.bottom());
        SCOPED_TRACE(col);
        EXPECT_EQ(lines, col < 2);
        // More than 100 dark pixels inside the borders means the text was drawn.
        EXPECT_EQ(darkCount(image, inside) > 100, col == 0);
        if (col == 2) {
            // No dark pixel, not even unpainted red, within 3 pixels of column 2's item shows that
            // the area was painted and nothing was drawn on it.
            EXPECT_EQ(darkCount(image, cell.adjusted(-3, -3, 3, 3)), 0);
        }
    }
}

TEST_F(DrawTest, BandStatusAppliesToItsCellsAndSkipDropsAfterPrint)
{
    auto *band = new TLRLayoutPanel(&rep);
    band->setBounds(0, 0, 296, 50);
    auto *item = new TLRItem(band);
    item->setBounds(10, 10, 100, 30);
    item->setText(QStringLiteral("■■■"));
    item->setLineBottom(lsSingle);
    int status = LRStatus::Draw;
    int after = 0;
    // The band's rectangle reaches BeforePrint already offset by the 1-pixel margin, and the event
    // sets the status for this pass.
    band->setBeforePrint([&](TCustomLRPanel *, const QRect &rect, int &s) {
        EXPECT_EQ(rect, QRect(2, 2, 296, 50));
        s = status;
    });
    band->setAfterPrint([&](TCustomLRPanel *) { ++after; });
    // The item sits at (12, 12), 100 × 30, so this area lies inside it, clear of its bottom line.
    const QRect inside(14, 14, 90, 20);
    // The bottom line sits at top + height − 1 = 12 + 30 − 1 = 41.
    const QPoint line(40, 12 + 29);
    for (int s : {LRStatus::Draw, LRStatus::LinesOnly, LRStatus::Skip}) {
        status = s;
        const QImage image = draw();
        SCOPED_TRACE(s);
        EXPECT_EQ(darkCount(image, inside) > 0, s == LRStatus::Draw);
        EXPECT_EQ(dark(image, line.x(), line.y()), s != LRStatus::Skip);
    }
    // Three passes, but a skipped band does not run AfterPrint, so only two are counted.
    EXPECT_EQ(after, 2);
}

TEST_F(DrawTest, LinesSitOnTheCellEdgesWithTheirWidths)
{
    auto *band = new TLRLayoutPanel(&rep);
    band->setBounds(0, 0, 296, 100);
    auto *item = new TLRItem(band);
    item->setBounds(20, 20, 50, 30); // page rect (22, 22) … right 71, bottom 51
    item->setLines(lsSingle, lsHalf, lsSingle, lsHalf);
    const QImage image = draw();
    EXPECT_TRUE(dark(image, 40, 21));  // top line at top - 1
    EXPECT_FALSE(dark(image, 40, 20));
    EXPECT_FALSE(dark(image, 40, 22));
    EXPECT_TRUE(dark(image, 21, 35)); // left line at left - 1
    EXPECT_TRUE(dark(image, 71, 35)); // right line at left + width - 1
    EXPECT_FALSE(dark(image, 70, 35));
    EXPECT_TRUE(dark(image, 40, 51)); // bottom line at top + height - 1
    EXPECT_FALSE(dark(image, 40, 52));

    // Widths: k × 1.2, 0.5 and 2 to the nearest pixel, halves to even (0 is the thinnest line).
    const struct {
        TLRLineStyle style;
        double k;
        int width;
    } cases[] = {{lsSingle, 1, 1}, {lsHalf, 1, 0}, {lsDouble, 1, 2}, {lsNone, 1, 0},
                 {lsSingle, 12.5, 15}, {lsHalf, 12.5, 6}, {lsDouble, 12.5, 25}, {lsHalf, 5, 2}};
    // For example, lsSingle at k 12.5 is 1.2 × 12.5 = 15. lsHalf at k 5 is 2.5, rounded to 2, and
    // at k 1 it is 0.5, rounded to 0.
    for (const auto &c : cases)
        EXPECT_EQ(TLRItem::lineWidth(c.style, c.k), c.width) << c.style << " " << c.k;
}

TEST_F(DrawTest, TextSitsByAlignmentLayoutAndMargins)
{
    auto *band = new TLRLayoutPanel(&rep);
    band->setBounds(0, 0, 296, 116);
    auto *item = new TLRItem(band);
    item->setBounds(20, 10, 200, 90); // page rect (22, 12) - (220, 100)
    item->setText(QStringLiteral("■"));
    item->setFont(TLRFont(QStringLiteral("ＭＳ ゴシック"), 16));
    item->setHMargin(10);
    item->setVMargin(10);
    // The searched area ends at x 220 and y 100, the item's right and bottom pixels.
    const QRect cell(22, 12, 199, 89);
    const struct {
        TLRAlignment alignment;
        TLRTextLayout layout;
    } cases[] = {{taLeftJustify, tlTop}, {taRightJustify, tlBottom}, {taCenter, tlCenter}};
    for (const auto &c : cases) {
        item->setAlignment(c.alignment);
        item->setLayout(c.layout);
        const QRect box = darkBox(draw(), cell);
        SCOPED_TRACE(c.alignment);
        ASSERT_FALSE(box.isEmpty());
        switch (c.alignment) {
        // With 10-pixel margins, the text should start near x 32, end near 210 or centre on 121;
        // the tolerances allow for glyph side bearings.
        case taLeftJustify: EXPECT_NEAR(box.left(), 22 + 10, 3); break;
        case taRightJustify: EXPECT_NEAR(box.right(), 220 - 10, 3); break;
        case taCenter: EXPECT_NEAR(box.center().x(), (22 + 220) / 2, 2); break;
        }
        switch (c.layout) {
        case tlTop: EXPECT_NEAR(box.top(), 12 + 10, 5); break;
        case tlBottom: EXPECT_NEAR(box.bottom(), 100 - 10, 5); break;
        case tlCenter: EXPECT_NEAR(box.center().y(), (12 + 100) / 2, 3); break;
        }
    }

    // A long text is clipped at the cell's right edge; word wrap breaks it onto further lines.
    item->setAlignment(taLeftJustify);
    item->setLayout(tlTop);
    item->setText(QStringLiteral("■■■■■■■■■■ ■■■■■■■■■■ ■■■■■■■■■■"));
    // Without word wrap, the three words stay on one line under 25 pixels tall; with it they break
    // over several lines.
    QRect box = darkBox(draw(), QRect(0, 0, 300, 120));
    EXPECT_LE(box.right(), 220); // the cell's right edge less 1
    EXPECT_LT(box.height(), 25);
    item->setWordWrap(true);
    box = darkBox(draw(), QRect(0, 0, 300, 120));
    EXPECT_GT(box.height(), 40);
}

TEST_F(DrawTest, BackgroundIsFilledUnlessTransparent)
{
    auto *band = new TLRLayoutPanel(&rep);
    band->setBounds(0, 0, 296, 116);
    auto *item = new TLRItem(band);
    item->setBounds(20, 20, 50, 30);
    item->setColor(Qt::black);
    // An item is transparent by default, so setting black alone paints nothing at its centre.
    EXPECT_FALSE(dark(draw(), 40, 35));
    item->setTransparent(false);
    const QImage image = draw();
    // The fill covers (22, 22) through (70, 50), that is 49 × 29 for an item 50 × 30.
    EXPECT_EQ(darkBox(image, QRect(0, 0, 300, 120)), QRect(22, 22, 49, 29)); // right and bottom edge less 1
}

TEST_F(DrawTest, GridEventsRunPerCellInPrintDirection)
{
    auto *grid = new TLRGridPanel(&rep);
    grid->setLRAlign(laClient);
    grid->setColCount(2);
    grid->setRowCount(3);
    QStringList calls;
    grid->setBeforePrint([&](TCustomLRPanel *, const QRect &, int &) { calls.append(QStringLiteral("before")); });
    grid->setAfterPrint([&](TCustomLRPanel *) { calls.append(QStringLiteral("after")); });
    grid->setOnPrintPanel([&](TLRGridPanel *, int col, int row, const QRect &, int &status) {
        calls.append(QStringLiteral("%1%2").arg(col).arg(row));
        if (col == 1 && row == 1)
            status = LRStatus::Skip;
    });
    grid->setBeforePrintPanel([&](TCustomLRPanel *, const QRect &, int &status) {
        // calls.last() is the label OnPrintPanel has just added for this cell, so only cell 02 is
        // skipped here.
        if (calls.last() == QStringLiteral("02"))
            status = LRStatus::Skip;
    });
    grid->setAfterPrintPanel([&](TCustomLRPanel *) { calls.last() += QStringLiteral("."); });
    draw();
    // Horizontal order runs across the columns of each row. The "." marks AfterPrintPanel, which
    // skipped cells 11 and 02 never receive.
    EXPECT_EQ(calls.join(u' '), "before 00. 10. 01. 11 02 12. after");
    calls.clear();
    grid->setPrintDirection(pdVert);
    draw();
    // Vertical order runs down each column before moving to the next one.
    EXPECT_EQ(calls.join(u' '), "before 00. 01. 02 10. 11 12. after");
}

TEST_F(DrawTest, ListBandsRunInDefinitionOrder)
{
    // DemoListForm records its band events and the numbered records it draws; the events follow
    // the order the bands are defined in.
    RowSource rows = RowSource::numbered(3);
    DemoListForm list(&rows, 20);
    QImage image(794, 1123, QImage::Format_RGB32);
    QPainter painter(&image);
    list.report()->drawPage(painter, 1);
    EXPECT_EQ(list.events, (QStringList{"title", "cells", "header", "footer"}));
    EXPECT_EQ(list.drawnRecords, (QList<int>{1, 2, 3}));
}

TEST_F(DrawTest, ScaledDrawingStretchesThePageAndRefusesOtherScales)
{
    auto *band = new TLRLayoutPanel(&rep);
    band->setBounds(0, 0, 296, 116);
    QImage image(300, 120, QImage::Format_RGB32);
    for (int percent : {25, 50, 70, 100}) {
        image.fill(Qt::red);
        QPainter painter(&image);
        rep.drawPageScaled(painter, 0, 0, percent, 1);
        // For example, 70% gives 210 × 84 and 25% gives 75 × 30. The last pixel inside must be
        // white, and below 100% the next pixel beyond must still be red.
        const QSize size(lr::roundHalfEven(300 * percent / 100.0), lr::roundHalfEven(120 * percent / 100.0));
        SCOPED_TRACE(percent);
        EXPECT_EQ(image.pixel(size.width() - 1, size.height() - 1), qRgb(255, 255, 255));
        if (percent < 100) {
            EXPECT_EQ(image.pixel(size.width(), size.height()), qRgb(255, 0, 0));
        }
    }
    // Accepted scales run from 25 to 100, so 24, 101 and 0 must each throw.
    for (int percent : {24, 101, 0}) {
        QPainter painter(&image);
        try {
            rep.drawPageScaled(painter, 0, 0, percent, 1);
            ADD_FAILURE() << percent;
        } catch (const ELRError &e) {
            EXPECT_EQ(e.message(), "印刷スケールが無効です");
        }
    }
}

TEST_F(DrawTest, StatesRefuseWhatTheyCannotDo)
{
    // Returns the text of the ELRError that step throws, or an empty string when it throws
    // nothing.
    auto message = [](const std::function<void()> &step) {
        try {
            step();
        } catch (const ELRError &e) {
            return e.message();
        }
        return QString();
    };
    EXPECT_EQ(rep.state(), TLightRep::Idle);
    EXPECT_EQ(rep.pageNumber(), 0);
    EXPECT_EQ(message([&] { rep.printPage(); }), "BeginDocが呼び出されていません");
    draw(7); // any drawing begins a preview
    EXPECT_EQ(rep.state(), TLightRep::Previewing);
    EXPECT_EQ(rep.pageNumber(), 7);

    {
        // With a printer list that holds no printer, beginDoc fails while setting up the paper;
        // the list is uninstalled again straight after.
        LRSinglePrinter none(nullptr);
        lr::installPrinters(&none);
        EXPECT_EQ(message([&] { rep.beginDoc(); }), "用紙設定時にエラーが発生しました。");
        lr::installPrinters(nullptr);
    }

    // Printing goes to a PDF file in the test home, and a new job starts at page 1.
    PdfPrinterScope pdf(homePath(QStringLiteral("states.pdf")));
    rep.beginDoc();
    EXPECT_EQ(rep.state(), TLightRep::Printing);
    EXPECT_EQ(rep.pageNumber(), 1);
    EXPECT_EQ(message([&] { rep.beginDoc(); }), "プリンタは印刷中です");
    EXPECT_EQ(message([&] { rep.beginPreview(); }), "プリンタが印刷中のため、プレヴューを開始できません");
    // Drawing also begins a preview, so during a job it is refused with the preview message.
    EXPECT_EQ(message([&] { draw(); }), "プリンタが印刷中のため、プレヴューを開始できません");
    rep.printPage();
    rep.newPage();
    EXPECT_EQ(rep.pageNumber(), 2);
    rep.endDoc();
    EXPECT_EQ(rep.state(), TLightRep::Idle);
    // newPage and a second endDoc outside a job raise no error, and the page number stays at 0.
    rep.newPage(); // nothing outside a job
    rep.endDoc();
    EXPECT_EQ(rep.pageNumber(), 0);
}

TEST_F(DrawTest, AJobOnTheProgramsPrinterKeepsItUntilItEnds)
{
    // The destructor sets the current printer index back to -1 even when a failed assertion ends
    // the test early.
    struct IndexReset {
        ~IndexReset() { printers::setCurrentIndex(-1); }
    } reset;
    printers::setCurrentIndex(int(printers::all().size()) - 1); // the PDF printer
    rep.beginDoc();
    rep.printPage(); // the job runs
    QWidget otherForm;
    TLightRep other(&otherForm);
    other.setPaperSize(psNone);
    // While rep's job holds the program's printer, a second report's beginDoc is refused.
    try {
        other.beginDoc();
        ADD_FAILURE() << "a second job took the printer";
    } catch (const ELRError &e) {
        EXPECT_EQ(e.message(), "プリンタは印刷中です");
    }
    rep.endDoc();
    other.beginDoc();
    other.endDoc();
    const QStringList files = QDir(homePath(QStringLiteral("PDF"))).entryList({QStringLiteral("*.pdf")});
    EXPECT_EQ(files.size(), 1) << files.join(u' ').toStdString();
}

TEST_F(DrawTest, FontsMapToPointSizesAndInstalledFaces)
{
    const struct {
        int height;
        int points;
    } sizes[] = {{12, 9}, {13, 10}, {15, 11}, {16, 12}, {2, 2}};
    for (const auto &s : sizes)
        EXPECT_EQ(TLRFont(QStringLiteral("ＭＳ ゴシック"), s.height).pointSize(), s.points) << s.height;

    const struct {
        const char16_t *name;
        const char *family;
    } faces[] = {{u"ＭＳ ゴシック", "IPAGothic"}, {u"ＭＳ Ｐゴシック", "IPAPGothic"}, {u"ＭＳ 明朝", "IPAMincho"},
                 {u"ＭＳ Ｐ明朝", "IPAPMincho"}};
    // Each face name maps to an IPA font, which must be installed for QFontInfo to report that
    // family.
    for (const auto &f : faces) {
        const TLRFont font(QString::fromUtf16(f.name), 13);
        EXPECT_EQ(QFontInfo(font.qfont()).family(), QString::fromLatin1(f.family)) << f.family;
    }
}
