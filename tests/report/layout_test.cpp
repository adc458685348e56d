/*
 * Checks TLightRep's page geometry without printing: paper sizes per orientation, margin limits,
 * how bands dock inside the content rectangle, how a grid band splits into cells, and which
 * parents each component accepts. The fixture owns a QWidget and a TLightRep placed on it. Panels
 * and items are created with the report or a panel as parent. Failures come back as ELRError,
 * whose Japanese message the tests compare exactly.
 */
#include "biketest.h"
#include "lightrep.h"
#include "lrerror.h"

#include <QWidget>

// Page geometry: paper sizes, margins, docking of bands and the cells of a grid band.
class LayoutTest : public BikeTest {
protected:
    // form is declared before rep, so it is constructed before rep takes it as parent and
    // destroyed after rep.
    QWidget form;
    TLightRep rep{&form};
};

TEST_F(LayoutTest, PaperSizesFollowPaperAndOrientation)
{
    const struct {
        TLRPaperSize paper;
        QSize portrait;
    } cases[] = {{psA4, {794, 1123}}, {psB4, {945, 1338}}, {psB5, {688, 971}}, {psA3, {1123, 1587}}, {psA5, {559, 794}}};
    for (const auto &c : cases) {
        rep.setPaperSize(c.paper);
        rep.setOrientation(poPortrait);
        EXPECT_EQ(rep.pageSize(), c.portrait) << c.paper;
        rep.setOrientation(poLandscape);
        // Landscape is the portrait size transposed.
        EXPECT_EQ(rep.pageSize(), c.portrait.transposed()) << c.paper;
    }
    // With psNone, pageSize() returns the custom size as given.
    rep.setPaperSize(psNone);
    rep.setOrientation(poPortrait);
    rep.setCustomPageSize({500, 300});
    EXPECT_EQ(rep.pageSize(), QSize(500, 300));
}

TEST_F(LayoutTest, MarginsAcceptOnlyValuesBetweenZeroAndHalfThePageWidth)
{
    // contentRect starts at 1 + margin and loses 2 plus both margins from each page dimension: 37
    // = 1 + 36.
    EXPECT_EQ(rep.contentRect(), QRect(37, 37, 794 - 2 - 72, 1123 - 2 - 72)); // default 36 each
    const struct {
        int value;
        int expected;
    } cases[] = {{10, 10}, {0, 10}, {-5, 10}, {396, 396}, {397, 396}, {800, 396}, {1, 1}};
    // The accepted range is 1 to 396, half of 794 − 2. Values of 0 or below leave the previous
    // value (10) in place, while values above 396 become 396.
    for (const auto &c : cases) {
        rep.setMarginLeft(c.value);
        rep.setMarginBottom(c.value); // the width rules the bottom margin too
        EXPECT_EQ(rep.marginLeft(), c.expected) << c.value;
        EXPECT_EQ(rep.marginBottom(), c.expected) << c.value;
    }
    // The label sheet 28383: the grid lies inside the frame less the margins.
    rep.setMargins(55, 32, 1, 55);
    // Reading the arguments as top, left, right, bottom: x = 1 + 32, y = 1 + 55, width 794 − 2 −
    // 32 − 1 = 759, height 1123 − 2 − 55 − 55 = 1011.
    EXPECT_EQ(rep.contentRect(), QRect(33, 56, 759, 1011));
}

TEST_F(LayoutTest, BandsDockInTheMarginRectangleByAlignmentThenPosition)
{
    rep.setMargins(36, 54, 54, 68); // content 684 × 1017 at (55, 37)
    auto *title = new TLRLayoutPanel(&rep);
    // Unaligned bands dock at the top by their position. title at y 0 and header at y 32 go one
    // under the other, even though header is created after the grid.
    title->setBounds(0, 0, 10, 32);
    auto *grid = new TLRGridPanel(&rep);
    grid->setLRAlign(laClient);
    auto *header = new TLRLayoutPanel(&rep); // defined after the grid, docked below the title
    header->setBounds(0, 32, 10, 23);
    auto *footer = new TLRLayoutPanel(&rep);
    footer->setLRAlign(laBottom);
    footer->setBounds(0, 0, 10, 42);
    auto *side = new TLRLayoutPanel(&rep);
    side->setLRAlign(laRight);
    side->setBounds(0, 0, 61, 10);

    // bands() keeps creation order, while bandRects() lays the bands out by alignment.
    ASSERT_EQ(rep.bands(), (QList<TCustomLRPanel *>{title, grid, header, footer, side}));
    const QList<QRect> rects = rep.bandRects();
    EXPECT_EQ(rects[0], QRect(55, 37, 684, 32));
    EXPECT_EQ(rects[2], QRect(55, 69, 684, 23));
    // The bottom band sits at the content's bottom: 37 + 1017 − 42 = 1012.
    EXPECT_EQ(rects[3], QRect(55, 37 + 1017 - 42, 684, 42));
    // The right band fills the height between the top bands and the bottom band, 1017 − 32 − 23 −
    // 42 = 920, starting at y 37 + 32 + 23 = 92.
    EXPECT_EQ(rects[4], QRect(55 + 684 - 61, 92, 61, 1017 - 32 - 23 - 42));
    // The client grid takes what remains: a width of 684 − 61 = 623 beside the right band.
    EXPECT_EQ(rects[1], QRect(55, 92, 684 - 61, 1017 - 32 - 23 - 42));
}

TEST_F(LayoutTest, GridCellsRoundHalvesToEven)
{
    auto *grid = new TLRGridPanel(&rep);
    grid->setBounds(0, 0, 759, 1011);
    grid->setColCount(3);
    grid->setRowCount(7);
    const QRect band(33, 56, 759, 1011); // sheet 28383
    // The cell size is the band divided by the counts: 1011 / 7 ≈ 144.4, giving 144.
    EXPECT_EQ(grid->cellSize(band.size()), QSize(253, 144));
    const int lefts[] = {33, 286, 539};
    const int tops[] = {56, 200, 345, 489, 634, 778, 923}; // 56 + r × 1011 / 7 to the nearest unit
    for (int c = 0; c < 3; ++c) {
        for (int r = 0; r < 7; ++r)
            EXPECT_EQ(grid->cellRect(band, c, r), QRect(lefts[c], tops[r], 253, 144)) << c << "," << r;
    }

    // Halves: 3 × 949 / 6 = 474.5; the coordinate goes to the even unit.
    grid->setBounds(0, 0, 642, 949);
    grid->setColCount(2);
    grid->setRowCount(6);
    // Rounding the absolute coordinate, not the offset, is what separates these two cases.
    // Rounding 474.5 to 474 first would give 563 and 562.
    EXPECT_EQ(grid->cellRect(QRect(89, 89, 642, 949), 0, 3).top(), 564);  // 563.5
    EXPECT_EQ(grid->cellRect(QRect(89, 88, 642, 949), 0, 3).top(), 562);  // 562.5
    // Column 1 starts at 89 + 642 / 2 = 410, and row 1 at 89 + 949 / 6 ≈ 247.2, giving 247. The
    // size is 321 × 158.
    EXPECT_EQ(grid->cellRect(QRect(89, 89, 642, 949), 1, 1), QRect(410, 247, 321, 158));
}

TEST_F(LayoutTest, ColumnAndRowCountsOutOfRangeAreRefused)
{
    auto *grid = new TLRGridPanel(&rep);
    grid->setBounds(0, 0, 100, 50);
    const struct {
        int count;
        bool columns;
        bool accepted;
    } cases[] = {{0, true, false}, {-1, true, false}, {10, true, true}, {11, true, false},
                 {0, false, false}, {5, false, true},  {6, false, false}};
    // Columns are accepted from 1 to 10 and rows from 1 to 5. A refused count throws and leaves
    // the previous one, so the last accepted values, 10 and 5, remain.
    for (const auto &c : cases) {
        try {
            c.columns ? grid->setColCount(c.count) : grid->setRowCount(c.count);
            EXPECT_TRUE(c.accepted) << c.count;
        } catch (const ELRError &e) {
            EXPECT_FALSE(c.accepted) << c.count;
            EXPECT_EQ(e.message(), c.columns ? "列数が有効範囲を超えています" : "行数が有効範囲を超えています");
        }
    }
    EXPECT_EQ(grid->colCount(), 10);
    EXPECT_EQ(grid->rowCount(), 5);
}

TEST_F(LayoutTest, CompositionRules)
{
    QObject notAForm;
    // Returns the ELRError message a construction throws, or an empty string if it succeeds.
    auto message = [](const std::function<void()> &make) {
        try {
            make();
        } catch (const ELRError &e) {
            return e.message();
        }
        return QString();
    };
    // A plain QObject is refused as parent of a report or a band. A grid cannot be placed on
    // another grid, and an item must sit on a panel, not on the report.
    EXPECT_EQ(message([&] { TLightRep page(&notAForm); }), "フォーム上にのみ配置できます。");
    EXPECT_EQ(message([&] { TLRLayoutPanel band(&notAForm); }), "TLightRep上かTLRLayoutPanelにのみ配置できます。");
    auto *grid = new TLRGridPanel(&rep);
    EXPECT_EQ(message([&] { new TLRGridPanel(grid); }), "TLightRep上かTLRLayoutPanelにのみ配置できます。");
    EXPECT_EQ(message([&] { TLRItem item(&rep); }), "パネル上にのみ配置できます。");

    auto *layout = new TLRLayoutPanel(&rep);
    auto *nested = new TLRGridPanel(layout);
    EXPECT_EQ(nested->parent(), layout);
    auto *onGrid = new TLRItem(grid); // goes to the cell template
    EXPECT_EQ(onGrid->parent(), grid->cellTemplate());
    // Items given a grid as parent end up in its cell template, so the grid's own item list stays
    // empty.
    EXPECT_TRUE(grid->items().isEmpty());
    EXPECT_EQ(grid->cellTemplate()->items(), QList<TCustomLRItem *>{onGrid});
}

TEST_F(LayoutTest, ItemDefaultsAndMarginRange)
{
    auto *band = new TLRLayoutPanel(&rep);
    TLRItem item(band);
    // A new item is 65 × 17 at its panel's origin, with a horizontal margin of 2, transparent over
    // white.
    EXPECT_EQ(item.bounds(), QRect(0, 0, 65, 17));
    EXPECT_EQ(item.hMargin(), 2);
    EXPECT_TRUE(item.transparent());
    EXPECT_EQ(item.color(), QColor(Qt::white));
    for (int value : {-255, 255, 0}) {
        item.setHMargin(value);
        item.setVMargin(value);
        EXPECT_EQ(item.hMargin(), value);
        EXPECT_EQ(item.vMargin(), value);
    }
    // The loop left both margins at 0. 256 and −256 leave that 0 rather than clamping to ±255.
    item.setHMargin(256);
    item.setVMargin(-256);
    EXPECT_EQ(item.hMargin(), 0);
    EXPECT_EQ(item.vMargin(), 0);
    EXPECT_EQ(TLightRep::version(), "2.2.2");
}
