/*
 * Prints customer address labels through LabelForm onto each label sheet from labelSheets(), then
 * reads the words and their boxes back from the PDF to check which page and cell each record lands
 * in. customers() fills the print table with makePrintTable before a PrintTable and LabelForm are
 * built over it. print() runs printAll() while a PdfPrinterScope directs output to a named PDF,
 * which keep() then retains. Other tests cover start-position blanks being removed on close, a
 * record without a postal code leaving its cell empty, a missing ADDRESS2 field raising AppError,
 * and the BlankForm start-position dialog.
 */
#include "quillettest.h"

#include "labelforms.h"
#include "lrtypes.h"
#include "printtable.h"
#include "reportfixtures.h"

#include <QAction>
#include <QLabel>
#include <QTest>

namespace {

// Where cell (col, row) of a sheet starts on the page.
QPoint cellOrigin(const LabelSheet &s, int col, int row)
{
    // The frame starts one unit inside the page edge, the same inset LayoutTest expects of
    // contentRect, plus the sheet's own margins.
    const int left = 1 + s.marginLeft, top = 1 + s.marginTop;
    // 794 × 1123 is the portrait A4 page size asserted in LayoutTest. The width loses both
    // margins, the sheet's emptyRight strip, and 2 for the frame on both sides.
    const int width = 794 - 2 - s.marginLeft - s.marginRight - s.emptyRight;
    const int height = 1123 - 2 - s.marginTop - s.marginBottom;
    // Each boundary is computed from the cell index times the whole span, divided by the count, so
    // rounding never accumulates across cells. The product is widened to qint64 first. With width
    // 759 and 3 columns, columns start at left + 0, + 253 and + 506.
    return {left + int(lr::divRoundHalfEven(qint64(col) * width, s.columns)),
            top + int(lr::divRoundHalfEven(qint64(row) * height, s.rows))};
}

} // namespace

// Fixture whose helpers build the print table and print a form to a PDF that is kept for
// inspection.
class LabelsTest : public QuilletTest {
protected:
    // Customers 名前1 … 名前n; customer 1 has no address line 1.
    void customers(int n, bool family = false)
    {
        QList<QVariantList> rows;
        // Row i holds ID i, name 名前i, a postal code of 430- plus i padded to four digits, an
        // ADDRESS1 that is null only for i == 1, ADDRESS2 and a family name. For example, i = 12
        // gives 430-0012.
        for (int i = 1; i <= n; ++i)
            rows.append({i, QStringLiteral("名前%1").arg(i), QStringLiteral("430-%1").arg(i, 4, 10, QLatin1Char('0')),
                         i == 1 ? QVariant() : QVariant(QStringLiteral("浜松市%1").arg(i)), QStringLiteral("ビル%1").arg(i),
                         QStringLiteral("家族%1").arg(i)});
        // NAME_1 and each row's last value are dropped together unless family is set, so fields
        // and rows keep the same width.
        QStringList fields{"ID", "NAME", "POST_CODE", "ADDRESS1", "ADDRESS2", "NAME_1"};
        if (!family) {
            fields.removeLast();
            for (QVariantList &r : rows)
                r.removeLast();
        }
        makePrintTable(fields, rows);
    }
    QString print(LabelForm &form, const QString &name)
    {
        const QString pdf = pdfPath(name);
        // printAll() runs while this scope is alive, so the whole job goes to pdf.
        PdfPrinterScope scope(pdf);
        form.printAll();
        keep(pdf);
        return pdf;
    }
};

TEST_F(LabelsTest, LabelsFromTheStartPositionLandInTheirCells)
{
    // Each sheet is tried twice: with a start at the second cell of the second row, and with the
    // last cell of the sheet, which pushes records 2 to 4 onto page 2.
    for (const LabelSheet &sheet : labelSheets()) {
        const int perSheet = sheet.columns * sheet.rows;
        for (int start : {sheet.columns + 2, perSheet}) {
            // The table is rebuilt for every case because applyStartPosition adds blank records to
            // it, as the closing test shows.
            customers(4);
            PrintTable table(QStringLiteral("Vova"));
            LabelForm form(sheet, table);
            form.applyStartPosition(start);
            const QString pdf = print(form, QStringLiteral("%1-%2").arg(QString::fromLatin1(sheet.objectName)).arg(start));
            const QList<PdfWord> words = pdfWords(pdf);
            for (int i = 1; i <= 4; ++i) {
                // Record i (1-based) lands in zero-based cell start − 1 + i − 1. On a 2-column
                // sheet with start 4, record 3 is cell 5: column index 1, row index 2.
                const int cell = start - 1 + i - 1;
                // The cell is taken modulo the sheet size, so labels on later pages use the same
                // grid.
                const QPoint origin = cellOrigin(sheet, cell % perSheet % sheet.columns, cell % perSheet / sheet.columns);
                const QString name = QStringLiteral("名前%1").arg(i);
                const auto found = std::find_if(words.begin(), words.end(), [&](const PdfWord &w) { return w.text == name; });
                ASSERT_NE(found, words.end()) << sheet.objectName << " start " << start << ' ' << name.toStdString();
                SCOPED_TRACE(testing::Message() << sheet.objectName << " start " << start << " record " << i);
                EXPECT_EQ(found->page, cell / perSheet + 1);
                // The name's text starts 2 units inside the name box, within a tolerance of 2.
                // Vertically it must stay inside the box, with 2 units of slack at the bottom.
                EXPECT_NEAR(found->box.left(), origin.x() + sheet.name.left() + 2, 2.0);
                EXPECT_GE(found->box.top(), origin.y() + sheet.name.top());
                EXPECT_LE(found->box.bottom(), origin.y() + sheet.name.bottom() + 2);
                // The honorific keeps its own place right of the name.
                const QPointF sama(origin.x() + sheet.honorific.left() + 2, origin.y() + sheet.honorific.top());
                // 様 must be on the name's page, within 2 units of its box's left plus 2, and start
                // inside the honorific box's height.
                EXPECT_TRUE(std::any_of(words.begin(), words.end(), [&](const PdfWord &w) {
                    return w.text == u"様" && w.page == found->page && std::abs(w.box.left() - sama.x()) < 2 &&
                           w.box.top() >= sama.y() && w.box.top() < sama.y() + sheet.honorific.height();
                }));
            }
            // Exactly one 様 per record: the blank cells before the start position print none.
            EXPECT_EQ(std::count_if(words.begin(), words.end(), [](const PdfWord &w) { return w.text == u"様"; }), 4);
        }
    }
}

TEST_F(LabelsTest, FamilyLabelsAddressTheFamilyMemberAtTheCustomersAddress)
{
    customers(2, true);
    PrintTable table(QStringLiteral("Vova"));
    LabelForm form(labelSheets()[2], table);
    const QString text = pdfPageText(print(form, QStringLiteral("family")), 1);
    EXPECT_TRUE(text.contains(QStringLiteral("家族2"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("浜松市2")));
    // 名前 must not appear at all, so the family label prints the family name in place of the
    // customer's name, not beside it.
    EXPECT_FALSE(text.contains(QStringLiteral("名前")));
}

TEST_F(LabelsTest, ClosingRemovesTheBlanksAndCustomerOneKeepsItsLabel)
{
    customers(3);
    PrintTable table(QStringLiteral("Vova"));
    {
        LabelForm form(labelSheets()[0], table);
        // Applying 5 then 3 leaves two blank records ahead of the three customers, so the second
        // call replaces the first call's blanks instead of adding to them.
        form.applyStartPosition(5);
        form.applyStartPosition(3);
        EXPECT_EQ(table.recordCount(), 5);
        form.close();
        EXPECT_EQ(table.recordCount(), 3);
    }
    // A new form over the same table must again put customer 1, the one with the null ADDRESS1, in
    // the first cell once the blanks are gone.
    LabelForm again(labelSheets()[0], table);
    const QList<PdfWord> words = pdfWords(print(again, QStringLiteral("customer1")));
    const auto first = std::find_if(words.begin(), words.end(), [](const PdfWord &w) { return w.text == u"名前1"; });
    ASSERT_NE(first, words.end());
    EXPECT_NEAR(first->box.left(), cellOrigin(labelSheets()[0], 0, 0).x() + labelSheets()[0].name.left() + 2, 2.0);
}

TEST_F(LabelsTest, ARecordWithoutPostalCodeUsesUpAnEmptyLabel)
{
    // Record 2 has a null POST_CODE.
    makePrintTable({"ID", "NAME", "POST_CODE", "ADDRESS1", "ADDRESS2"},
                   {{1, "名前1", "430-0001", "浜松市", ""}, {2, "名前2", QVariant(), "浜松市", ""}, {3, "名前3", "430-0003", "浜松市", ""}});
    PrintTable table(QStringLiteral("Vova"));
    const LabelSheet &sheet = labelSheets()[3];
    LabelForm form(sheet, table);
    const QList<PdfWord> words = pdfWords(print(form, QStringLiteral("nopost")));
    // 名前2 is printed nowhere, yet its cell stays used: record 3's top is measured against row
    // index 1, column 0.
    EXPECT_EQ(std::count_if(words.begin(), words.end(), [](const PdfWord &w) { return w.text == u"名前2"; }), 0);
    const auto third = std::find_if(words.begin(), words.end(), [](const PdfWord &w) { return w.text == u"名前3"; });
    ASSERT_NE(third, words.end());
    EXPECT_NEAR(third->box.top(), cellOrigin(sheet, 0, 1).y() + sheet.name.top() + 2, 4.0); // cell 3: row 2 of 2 columns
}

TEST_F(LabelsTest, APrintTableWithoutAnAddressFieldOpensNoWindow)
{
    // ADDRESS2 is left out of the fields. The constructor must throw AppError naming it, so
    // reaching FAIL() means a form opened.
    makePrintTable({"ID", "NAME", "POST_CODE", "ADDRESS1"}, {});
    PrintTable table(QStringLiteral("Vova"));
    try {
        LabelForm form(labelSheets()[0], table);
        FAIL() << "opened";
    } catch (const AppError &e) {
        EXPECT_EQ(e.message(), "Print.DB の項目 'ADDRESS2' が見つかりません");
    }
}

TEST_F(LabelsTest, StartPositionDialog)
{
    // The grid has 24 cells numbered from 1. cells()[4] shows (5) at column index 1, row index 1,
    // with cells of 64 × 33.
    BlankForm dialog(3, 8);
    dialog.show();
    dialog.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
    ASSERT_EQ(dialog.cells().size(), 24);
    EXPECT_EQ(dialog.cells()[4]->text(), "(5)");
    EXPECT_EQ(dialog.cells()[4]->geometry(), QRect(64, 33, 64, 33));
    // Update is disabled while the chosen position is 1, as it is again after the cancel below.
    EXPECT_FALSE(dialog.updateButton()->isEnabled());

    QTest::mouseClick(dialog.cells()[4], Qt::LeftButton);
    EXPECT_EQ(dialog.chosenPosition(), 5);
    EXPECT_TRUE(dialog.updateButton()->isEnabled());
    EXPECT_TRUE(dialog.cancelButton()->isEnabled());

    // The answer is queued before the button fires, because the confirmation is asked while
    // trigger() runs.
    messages.queue(msg::Answer::Cancel); // stays open
    dialog.updateButton()->trigger();
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(messages.lastText(), "選択した位置から印刷の設定をします。宜しいでしょうか？");

    dialog.cancelButton()->trigger(); // back to the first label, nothing to apply
    EXPECT_EQ(dialog.chosenPosition(), 1);
    EXPECT_FALSE(dialog.updateButton()->isEnabled());

    // Index 7 is position 8. Answering Yes closes the dialog with 8 applied, and unanswered() == 0
    // shows both queued answers were consumed.
    QTest::mouseClick(dialog.cells()[7], Qt::LeftButton);
    messages.queue(msg::Answer::Yes);
    dialog.updateButton()->trigger();
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.appliedPosition(), 8);
    EXPECT_EQ(messages.unanswered(), 0);
}
