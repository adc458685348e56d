/*
 * Tests the paged preview of a 20-row list: a table-driven check of LRPageModel's page arithmetic,
 * then a PreviewTest fixture that opens a DemoListForm on numbered rows and drives its actions by
 * object name. drawnAfter clears the form's drawnRecords, runs one step, and returns the records
 * the grid callback drew, so each move can be checked by the exact records it put on the page.
 * Other tests cover scaling, the confirmation before printing, printer menus, and failures, which
 * must leave no hourglass and no running job.
 */
#include "biketest.h"
#include "errors.h"
#include "lrprinters.h"
#include "printers.h"
#include "reportfixtures.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QRegularExpression>
#include <QTimer>

TEST(PageModelTest, MovesBetweenPagesOfNRecords)
{
    // Each case builds a model with count records and perPage rows, applies the move letters in
    // order, and then checks the first record, the page number and both move flags.
    const struct {
        int count, perPage;
        const char *moves; // F first, N next, P prior, L last
        int first, page;
        bool prior, next;
    } cases[] = {
        {45, 20, "", 1, 1, false, true},
        {45, 20, "N", 21, 2, true, true},
        {45, 20, "NN", 41, 3, true, false},
        {45, 20, "NNN", 41, 3, true, false},   // no records follow: stays
        {45, 20, "L", 26, 3, true, false},     // the last page is full
        {45, 20, "LP", 6, 2, true, true},
        {45, 20, "LPP", 1, 1, false, true},   // not below 1
        {45, 20, "LF", 1, 1, false, true},
        {20, 20, "", 1, 1, false, false},     // exactly N: one page
        {20, 20, "L", 1, 1, false, false},
        {21, 20, "L", 2, 2, true, false},
        {0, 20, "NL", 1, 1, false, false},    // empty table: one page of empty cells
        {10, 20, "L", 1, 1, false, false},
    };
    // In the 45/20 cases Last starts at 45 - 20 + 1 = 26 so the last page is full. Prior from
    // there goes to 6, and a second Prior stops at 1.
    for (const auto &c : cases) {
        LRPageModel model(c.count, c.perPage);
        for (const char *m = c.moves; *m; ++m) {
            switch (*m) {
            case 'F': model.toFirst(); break;
            case 'N': model.toNext(); break;
            case 'P': model.toPrior(); break;
            case 'L': model.toLast(); break;
            }
        }
        // The trace puts count, page size and moves into any failure, so a failing row of the
        // table can be found.
        SCOPED_TRACE(::testing::Message() << c.count << "/" << c.perPage << " " << c.moves);
        EXPECT_EQ(model.firstRecord(), c.first);
        EXPECT_EQ(model.pageNumber(), c.page);
        EXPECT_EQ(model.hasPrior(), c.prior);
        EXPECT_EQ(model.hasNext(), c.next);
    }
    // pageCount is 45 / 20 rounded up, which is 3. An empty table counts 0 pages, yet the cases
    // above show the model still sits on page 1.
    EXPECT_EQ(LRPageModel(45, 20).pageCount(), 3);
    EXPECT_EQ(LRPageModel(0, 20).pageCount(), 0);
}

// The preview window on a list of 20 rows a page.
class PreviewTest : public BikeTest {
protected:
    // Looks a child up by object name under the current form. A miss is recorded as a test
    // failure, and the null pointer is still returned.
    template <typename T = QAction>
    T *find(const char *name) const
    {
        T *child = list->findChild<T *>(QString::fromLatin1(name));
        EXPECT_NE(child, nullptr) << name;
        return child;
    }
    // Replaces rows and form together. The new form draws its first page when the preview opens,
    // so the caller's drawnAfter sees those records.
    void open(int records)
    {
        rows = RowSource::numbered(records);
        list = std::make_unique<DemoListForm>(&rows, 20);
        list->openPreview();
        list->show();
    }
    void trigger(const char *name) { find(name)->trigger(); }
    bool enabled(const char *name) const { return find(name)->isEnabled(); }
    // Clearing happens only when a form already exists, because the step may be what creates it.
    // The list is read from whichever form exists after the step.
    QList<int> drawnAfter(const std::function<void()> &step)
    {
        if (list)
            list->drawnRecords.clear();
        step();
        return list->drawnRecords;
    }
    // Inclusive on both ends: range(26, 45) has 20 entries.
    static QList<int> range(int from, int to)
    {
        QList<int> r;
        for (int i = from; i <= to; ++i)
            r.append(i);
        return r;
    }

    RowSource rows;
    std::unique_ptr<DemoListForm> list;
};

TEST_F(PreviewTest, MovesShowTheirRecordsAndEnableTheRightCommands)
{
    // Opening on 45 records draws exactly records 1 to 20, the first page.
    EXPECT_EQ(drawnAfter([&] { open(45); }), range(1, 20));
    // A nonzero busy count shows the hourglass was raised. A depth of 0 shows every raise was
    // matched by a lowering.
    EXPECT_GT(messages.busyCount(), 0); // the first page is drawn under the hourglass
    EXPECT_EQ(messages.busyDepth(), 0);
    EXPECT_EQ(list->pageImage().size(), QSize(794, 1123));
    for (const char *name : {"FirstItem", "PriorItem", "FirstButton", "PriorButton", "Size100Item"})
        EXPECT_FALSE(enabled(name)) << name;
    for (const char *name : {"NextItem", "LastItem", "NextButton", "LastButton"})
        EXPECT_TRUE(enabled(name)) << name;

    // The menu items and the toolbar buttons are separate actions, so the test mixes them to cover
    // both.
    EXPECT_EQ(drawnAfter([&] { trigger("NextButton"); }), range(21, 40));
    EXPECT_EQ(list->pageItem->displayText(), "- 2 -");
    // Last draws the full last page 26..45, not just the 5 records after 40.
    EXPECT_EQ(drawnAfter([&] { trigger("LastItem"); }), range(26, 45));
    EXPECT_EQ(list->pageItem->displayText(), "- 3 -"); // the page on display
    EXPECT_FALSE(enabled("NextItem"));
    EXPECT_FALSE(enabled("LastButton"));
    EXPECT_TRUE(enabled("PriorButton"));
    // Prior from 26 steps back 20 records to 6, so the pages now overlap the ones Next produced.
    EXPECT_EQ(drawnAfter([&] { trigger("PriorItem"); }), range(6, 25));
    EXPECT_EQ(drawnAfter([&] { trigger("FirstButton"); }), range(1, 20));
    EXPECT_EQ(list->pageItem->displayText(), "- 1 -");
}

TEST_F(PreviewTest, ExactlyOnePageOfRecordsAndAnEmptyTable)
{
    // Exactly 20 records make one page, so every move action is disabled.
    open(20);
    for (const char *name : {"NextItem", "LastItem", "NextButton", "LastButton", "PriorItem", "FirstItem"})
        EXPECT_FALSE(enabled(name)) << name;
    EXPECT_EQ(list->pages().pageNumber(), 1);

    // No records: one page of empty rows, drawn with their lines and no text.
    EXPECT_EQ(drawnAfter([&] { open(0); }), QList<int>());
    EXPECT_FALSE(enabled("NextItem"));
    const QImage &image = list->pageImage();
    // Rows are 920 / 20 = 46 pixels high, so the top line of row 6 lies five rows below the first
    // row. A dark pixel there shows that empty rows still get their lines.
    EXPECT_LT(qGray(image.pixel(400, 91 + 46 * 5)), 128); // the top line of row 6
    EXPECT_EQ(list->pageItem->displayText(), "- 1 -");
}

TEST_F(PreviewTest, ScaleChangesStartFromTheFirstPageAndMovesKeepTheScale)
{
    // Moving to the last page first shows that a scale change resets the position to record 1.
    open(45);
    trigger("LastItem");
    list->drawnRecords.clear();
    trigger("Size50Item");
    EXPECT_EQ(list->percent(), 50);
    EXPECT_EQ(list->pages().firstRecord(), 1);
    EXPECT_EQ(list->drawnRecords, range(1, 20));
    EXPECT_TRUE(enabled("Size100Item"));
    const QImage &image = list->pageImage();
    // At 100 % the image was 794 × 1123. A half-size page covers about 397 × 561 of it, so (300,
    // 500) lies on white paper and (500, 700) lies outside it.
    EXPECT_EQ(image.pixel(300, 500), qRgb(255, 255, 255)); // inside the half-size page
    EXPECT_NE(image.pixel(500, 700), qRgb(255, 255, 255)); // the emptied rest of the image
    // A move after scaling keeps the 50 % scale and only changes the records.
    trigger("NextItem");
    EXPECT_EQ(list->percent(), 50);
    EXPECT_EQ(list->pages().firstRecord(), 21);

    // Opening the size submenu acts as 100 %.
    Q_EMIT find<QMenu>("SizeMenu")->aboutToShow();
    EXPECT_EQ(list->percent(), 100);
    EXPECT_EQ(list->pages().firstRecord(), 1);
    EXPECT_FALSE(enabled("Size100Item"));
    // Going to 25 % and back through Size100Item shows that the item works again once another size
    // is chosen.
    trigger("Size25Item");
    trigger("Size100Item");
    EXPECT_EQ(list->percent(), 100);
}

TEST_F(PreviewTest, PrintButtonAsksFirstAndPrintingKeepsThePage)
{
    const QString pdf = homePath(QStringLiteral("list.pdf"));
    // The scope directs printing into this PDF for the length of the test.
    PdfPrinterScope printer(pdf);
    open(45);
    trigger("NextItem");

    // The queued No answers the confirmation, so no PDF may be written.
    messages.queue(msg::Answer::No);
    trigger("PrintButton");
    EXPECT_EQ(messages.lastText(), "印刷を実行します、よろしいでしょうか？");
    EXPECT_EQ(messages.messages().last().buttons, msg::Buttons::YesNo);
    EXPECT_FALSE(QFile::exists(pdf));

    messages.queue(msg::Answer::Yes);
    trigger("PrintButton");
    // Zero unanswered means the queued Yes was used by the confirmation.
    EXPECT_EQ(messages.unanswered(), 0);
    // 45 records at 20 a page print as 3 pages, so printing covers all pages and not just the one
    // on display.
    EXPECT_TRUE(runTool(QStringLiteral("pdfinfo"), {pdf}).contains(QRegularExpression(QStringLiteral("Pages: +3\n"))));
    // Printing leaves the preview on the page it showed before, starting at record 21.
    EXPECT_EQ(list->pages().firstRecord(), 21);
    EXPECT_EQ(list->report()->state(), TLightRep::Idle);
}

TEST_F(PreviewTest, FailuresAreShownAndTheWindowStaysOpen)
{
    // A printer list that yields no printer. It lives on the stack, so it is uninstalled right
    // after the only call that needs it.
    LRSinglePrinter none(nullptr);
    lr::installPrinters(&none);
    open(5);
    trigger("PrintAllItem");
    lr::installPrinters(nullptr);
    EXPECT_EQ(messages.lastText(), "用紙設定時にエラーが発生しました。");
    EXPECT_EQ(messages.messages().last().kind, msg::Kind::Error);
    EXPECT_TRUE(list->isVisible());
    EXPECT_EQ(list->report()->state(), TLightRep::Idle);
}

TEST_F(PreviewTest, DrawingFailuresLeaveNoHourglassAndNoJobRunning)
{
    const QString pdf = homePath(QStringLiteral("failing.pdf"));
    PdfPrinterScope printer(pdf);
    rows = RowSource::numbered(5);
    list = std::make_unique<DemoListForm>(&rows, 20);
    // Every cell call throws, so the first page can never be drawn.
    list->grid->setOnPrintPanel([](TLRGridPanel *, int, int, const QRect &, int &) {
        throw AppError(QStringLiteral("Print.DB の項目 'NAME' が見つかりません"));
    });
    // execPreview reports the error and returns without showing the window.
    list->execPreview(); // the window does not open
    EXPECT_FALSE(list->isVisible());
    EXPECT_EQ(messages.lastText(), "Print.DB の項目 'NAME' が見つかりません");
    EXPECT_EQ(messages.busyDepth(), 0);

    // A second failing job adds exactly one more message.
    list->findChild<QAction *>(QStringLiteral("PrintAllItem"))->trigger();
    EXPECT_EQ(messages.messages().size(), 2);
    EXPECT_EQ(list->report()->state(), TLightRep::Idle); // the job was ended
    // A job can begin again, which shows the failed ones were ended.
    list->report()->beginDoc(); // and another can start
    list->report()->endDoc();
}

namespace {

// A fixed list of three printer names that stores the chosen index in current. It hands out no
// real printer.
class ThreePrinters : public LRPrinterList {
public:
    QStringList printerNames() const override { return {"LBP-1", "LBP-2", "PDF"}; }
    int currentIndex() const override { return current; }
    void setCurrentIndex(int index) override { current = index; }
    QPrinter *currentPrinter(const QString &) override { return nullptr; }
    int current = 0;
};

} // namespace

TEST_F(PreviewTest, PrinterMenuListsEveryPrinterAndChangesTheCurrentOne)
{
    ThreePrinters printers;
    lr::installPrinters(&printers);
    open(5);
    const QList<QAction *> actions = find<QMenu>("PrinterMenu")->actions();
    ASSERT_EQ(actions.size(), 3);
    EXPECT_EQ(actions[1]->text(), "LBP-2");
    // The checked action follows currentIndex, which starts at 0.
    EXPECT_TRUE(actions[0]->isChecked());
    actions[2]->trigger();
    EXPECT_EQ(printers.current, 2);
    EXPECT_TRUE(actions[2]->isChecked());
    // Choosing a printer unchecks the previous one, so only one entry is checked at a time.
    EXPECT_FALSE(actions[0]->isChecked());
    lr::installPrinters(nullptr);
}

TEST_F(PreviewTest, BuiltInPrintersAreTheProgramsPrintersAndShareItsIndex)
{
    // The destructor resets the shared index even when an ASSERT ends the test early.
    struct IndexReset {
        ~IndexReset() { printers::setCurrentIndex(-1); }
    } reset;
    // With index -1 the menu should check the entry that defaultIndex picks.
    printers::setCurrentIndex(-1);
    open(5);
    const QList<printers::Printer> program = printers::all();
    const QList<QAction *> actions = find<QMenu>("PrinterMenu")->actions();
    ASSERT_EQ(actions.size(), program.size());
    for (int i = 0; i < actions.size(); ++i)
        EXPECT_EQ(actions[i]->text(), program[i].name);
    EXPECT_TRUE(actions[printers::defaultIndex(program)]->isChecked());

    // The PDF printer chosen in the menu is the program's printer, and prints into the PDF folder.
    const int pdfIndex = int(program.size()) - 1;
    actions[pdfIndex]->trigger();
    EXPECT_EQ(printers::currentIndex(), pdfIndex);
    EXPECT_TRUE(actions[pdfIndex]->isChecked());
    list->report()->setTitle(QStringLiteral("顧客一覧"));
    messages.queue(msg::Answer::Yes);
    trigger("PrintButton");
    const QStringList files = QDir(homePath(QStringLiteral("PDF"))).entryList({QStringLiteral("*.pdf")});
    ASSERT_EQ(files.size(), 1);
    // The PDF file is named after the report title followed by a dash.
    EXPECT_TRUE(files[0].startsWith(QStringLiteral("顧客一覧-"))) << files[0].toStdString();
    // 5 records fit on a single page.
    EXPECT_TRUE(runTool(QStringLiteral("pdfinfo"), {homePath(QStringLiteral("PDF/") + files[0])})
                    .contains(QRegularExpression(QStringLiteral("Pages: +1\n"))));
}

TEST_F(PreviewTest, VersionExitAndModalMaximisedWindow)
{
    open(5);
    trigger("VersionItem");
    EXPECT_EQ(messages.lastText(), "2.2.2");
    trigger("ExitItem");
    EXPECT_FALSE(list->isVisible());

    bool modalAndMaximised = false;
    // The zero-delay timer fires inside execPreview's modal loop. It records the window state
    // there and closes the window so that execPreview returns.
    QTimer::singleShot(0, list.get(), [&] {
        modalAndMaximised = list->isVisible() && list->isMaximized() && list->windowModality() == Qt::ApplicationModal;
        list->close();
    });
    list->execPreview();
    EXPECT_TRUE(modalAndMaximised);
    EXPECT_EQ(list->report()->state(), TLightRep::Idle);
}
