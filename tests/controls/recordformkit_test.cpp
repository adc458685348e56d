/*
 * Exercises RecordFormKit on a small record form with two DBEdits for NAME and ADDRESS1, a grid
 * with ID and NAME columns, and a three-panel status bar. All of them share one DataSource over
 * KOKYAKU.DB. The kit gets the current table through a callback. That callback returns the table,
 * a check that counts its calls in `checks` and answers `checkPasses`, and the
 * `postOnlyWhenModified` flag. Tests steer the kit by changing these fields between keys. They
 * cover the F9 edit toggle, blocked typing, F11/F12 moves, the save question in `settle`, field
 * focusing and the background record count.
 */
#include "biketest.h"
#include "dbcontrols.h"
#include "dbgrid.h"
#include "recordformkit.h"
#include "statusbar.h"

#include "catalogue.h"
#include "database.h"
#include "datasource.h"
#include "field.h"
#include "table.h"
#include "valuefilter.h"

#include <QApplication>
#include <QTest>
#include <QVBoxLayout>

namespace {

// The prompt that panel 0 is expected to show when typing is refused outside edit mode.
const QString kNotEditing = QStringLiteral("編集モードではありません，編集モードにするには Ｆ９を押してください");

// A small record form: a name edit, a family-style grid and a three-panel status bar, driven by a kit.
class RecordFormKitTest : public BikeTest {
protected:
    RecordFormKitTest()
    {
        db::catalogue::createDatabaseFolder(homePath(QStringLiteral("data")));
        database.setFolder(homePath(QStringLiteral("data")));
        database.open();
        customers.setTableName(QStringLiteral("KOKYAKU.DB"));
        customers.open();
        source.setDataset(&customers);

        // The form owns every control through Qt parenting. Deleting it in the destructor removes
        // the bound widgets before the table and database close.
        form = new QWidget;
        auto *layout = new QVBoxLayout(form);
        name = new DBEdit(form);
        name->setDataSource(&source);
        name->setDataField(QStringLiteral("NAME"));
        address = new DBEdit(form);
        address->setDataSource(&source);
        address->setDataField(QStringLiteral("ADDRESS1"));
        grid = new DBGrid(form);
        grid->setDataSource(&source);
        grid->setColumns({{QStringLiteral("ID"), QStringLiteral("ID")}, {QStringLiteral("NAME"), QStringLiteral("氏名")}});
        bar = new StatusBar(form);
        bar->setPanelWidths({200, 50, -1});
        // The casts give the initializer list one element type.
        for (QWidget *w : {static_cast<QWidget *>(name), static_cast<QWidget *>(address), static_cast<QWidget *>(grid),
                           static_cast<QWidget *>(bar)})
            layout->addWidget(w);
        kit = new RecordFormKit(form, bar);
        kit->setCurrentTable([this] {
            // The comma operator counts the call, then returns `checkPasses`. Capturing `this`
            // means each call reads the flag's current value.
            return RecordFormKit::Table{&customers, [this] { return ++checks, checkPasses; }, postOnlyWhenModified};
        });
    }
    ~RecordFormKitTest() override
    {
        delete form;
        customers.close();
        database.close();
    }

    void addCustomers(int count)
    {
        // Row N gets ID N and a name ending in N. Two customers, for example, give IDs 1 and 2.
        for (int id = 1; id <= count; ++id)
            database.execute(QStringLiteral("INSERT INTO KOKYAKU (ID, NAME) VALUES (:ID, :N)"),
                             {{QStringLiteral("ID"), id}, {QStringLiteral("N"), QStringLiteral("顧客%1").arg(id)}});
        // The refresh makes the open table see the inserted rows.
        customers.refresh();
    }
    void showForm()
    {
        form->show();
        form->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(form));
        // Focus goes to the name edit, so `key()` and typing land in a data-aware control.
        name->setFocus();
    }
    void key(Qt::Key k, Qt::KeyboardModifiers mods = Qt::NoModifier) { QTest::keyClick(QApplication::focusWidget(), k, mods); }

    db::Database database;
    db::Table customers{&database};
    db::DataSource source;
    QWidget *form = nullptr;
    DBEdit *name = nullptr;
    DBEdit *address = nullptr;
    DBGrid *grid = nullptr;
    StatusBar *bar = nullptr;
    RecordFormKit *kit = nullptr;
    int checks = 0;
    bool checkPasses = true;
    bool postOnlyWhenModified = false;
};

TEST_F(RecordFormKitTest, F9EditsThenPostsThroughTheCheckAndARefusedCheckKeepsEditing)
{
    addCustomers(2);
    showForm();
    key(Qt::Key_F9);
    EXPECT_EQ(customers.state(), db::DatasetState::Edit);
    EXPECT_EQ(bar->panelText(0), QStringLiteral("編集モード終了するには Ｆ９を押してください"));
    EXPECT_EQ(bar->panelText(1), QStringLiteral("編集"));

    // The X is appended, so the posted name is the original name plus X.
    QTest::keyClicks(name, QStringLiteral("X"));
    checkPasses = false;
    // The refused check must run exactly once, leaving the record in edit state with the edit
    // status unchanged.
    key(Qt::Key_F9);
    EXPECT_EQ(checks, 1);
    EXPECT_EQ(customers.state(), db::DatasetState::Edit) << "a failed check keeps the record in edit state";
    EXPECT_EQ(bar->panelText(1), QStringLiteral("編集"));

    checkPasses = true;
    key(Qt::Key_F9);
    EXPECT_EQ(checks, 2);
    EXPECT_EQ(customers.state(), db::DatasetState::Browse);
    EXPECT_EQ(customers.fieldByName("NAME")->asString(), QStringLiteral("顧客1X"));
    EXPECT_EQ(bar->panelText(0), QString());
    EXPECT_EQ(bar->panelText(1), QString());
}

TEST_F(RecordFormKitTest, TypingOrDeleteOutsideEditModeBeepsShowsThePromptAndIsDiscarded)
{
    addCustomers(1);
    showForm();
    // "ab" plus Delete is three refused keys: three beeps, and the text unchanged.
    QTest::keyClicks(name, QStringLiteral("ab"));
    key(Qt::Key_Delete);
    EXPECT_EQ(name->text(), QStringLiteral("顧客1"));
    EXPECT_EQ(customers.state(), db::DatasetState::Browse);
    EXPECT_EQ(bar->panelText(0), kNotEditing);
    EXPECT_EQ(messages.beeps().size(), 3);
}

TEST_F(RecordFormKitTest, RecordKeysWithExactlyCtrlOrShift)
{
    addCustomers(30);
    showForm();
    const struct {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        // From record 10 of 30: F12 and F11 step one record, and Ctrl jumps to the last or first.
        // Shift pages, which is one record without a page size. Ctrl+Shift falls back to a single
        // step.
        int recNo; // after the key, from record 10
    } cases[] = {
        {Qt::Key_F12, Qt::NoModifier, 11},
        {Qt::Key_F11, Qt::NoModifier, 9},
        {Qt::Key_F12, Qt::ControlModifier, 30},
        {Qt::Key_F11, Qt::ControlModifier, 1},
        {Qt::Key_F12, Qt::ShiftModifier, 11},                       // no page size: one record
        {Qt::Key_F12, Qt::ControlModifier | Qt::ShiftModifier, 11}, // neither exactly Ctrl nor exactly Shift
    };
    for (const auto &c : cases) {
        customers.setRecNo(10);
        key(c.key, c.modifiers);
        EXPECT_EQ(customers.recNo(), c.recNo) << int(c.key) << " " << int(c.modifiers);
    }
    // With a page size of 7, Shift+F12 goes from 10 to 17 and Shift+F11 back to 10.
    kit->setPageSize([] { return 7; });
    customers.setRecNo(10);
    key(Qt::Key_F12, Qt::ShiftModifier);
    EXPECT_EQ(customers.recNo(), 17);
    key(Qt::Key_F11, Qt::ShiftModifier);
    EXPECT_EQ(customers.recNo(), 10);
}

TEST_F(RecordFormKitTest, SettleAsksAndCarriesOutTheAnswer)
{
    addCustomers(1);
    const struct {
        msg::Answer answer;
        bool checkPasses;
        bool goesOn;
        db::DatasetState state;
        const char *name;
    } cases[] = {
        {msg::Answer::Yes, true, true, db::DatasetState::Browse, "顧客1X"},
        {msg::Answer::Yes, false, false, db::DatasetState::Edit, "顧客1XX"}, // the check refused: stay
        {msg::Answer::No, true, true, db::DatasetState::Browse, "顧客1X"},
        {msg::Answer::Cancel, true, false, db::DatasetState::Edit, "顧客1XX"},
    };
    // Trace: Yes with a passing check posts 顧客1X. A refused check leaves 顧客1XX in edit. No
    // discards the change, back to 顧客1X. Cancel stays in edit with 顧客1XX.
    for (const auto &c : cases) {
        customers.first();
        customers.edit();
        customers.fieldByName("NAME")->setAsString(customers.fieldByName("NAME")->asString() + "X");
        checkPasses = c.checkPasses;
        // The queued answer replies to the next question asked.
        messages.queue(c.answer);
        EXPECT_EQ(kit->settle(kit->currentTable()), c.goesOn) << int(c.answer);
        EXPECT_EQ(messages.lastText(), QStringLiteral("データを保存しますか？"));
        EXPECT_EQ(customers.state(), c.state);
        EXPECT_EQ(customers.fieldByName("NAME")->asString(), QString::fromUtf8(c.name));
        // The clean-up restores the stored name to 顧客1X with a direct post, which bypasses the
        // kit's check and does not change `checks`.
        if (customers.isEditing()) {
            customers.cancel();
            customers.edit();
            customers.fieldByName("NAME")->setAsString(QStringLiteral("顧客1X"));
            customers.post();
        }
    }
    // Nothing to ask when the record is not being edited.
    const int asked = int(messages.messages().size());
    EXPECT_TRUE(kit->settle(kit->currentTable()));
    EXPECT_EQ(int(messages.messages().size()), asked);
}

TEST_F(RecordFormKitTest, AnUntouchedRowIsCancelledInsteadOfPosted)
{
    postOnlyWhenModified = true;
    addCustomers(1);
    // The appended row is untouched. Saving with `postOnlyWhenModified` cancels it: the count
    // stays 1 and the check never runs.
    customers.append();
    EXPECT_TRUE(kit->save(kit->currentTable()));
    EXPECT_EQ(customers.recordCount(), 1);
    EXPECT_EQ(checks, 0);
}

TEST_F(RecordFormKitTest, FocusFieldFindsTheEditOrTheGridColumnThatShowsIt)
{
    addCustomers(1);
    showForm();
    // Lowercase "address1" is expected to find the ADDRESS1 edit.
    EXPECT_TRUE(RecordFormKit::focusField(form, customers, QStringLiteral("address1")));
    EXPECT_EQ(QApplication::focusWidget(), address);
    // NAME: the edit comes first in creation order.
    EXPECT_TRUE(RecordFormKit::focusField(form, customers, QStringLiteral("NAME")));
    EXPECT_EQ(QApplication::focusWidget(), name);
    // ID is shown only by the grid: its column is selected and the cell editor opened.
    customers.edit();
    EXPECT_TRUE(RecordFormKit::focusField(form, customers, QStringLiteral("ID")));
    EXPECT_EQ(grid->selectedFieldName(), QStringLiteral("ID"));
    // No control shows MEMO, so nothing is focused and false comes back.
    EXPECT_FALSE(RecordFormKit::focusField(form, customers, QStringLiteral("MEMO")));
    RecordFormKit::moveToColumn(form, customers, 1);
    EXPECT_EQ(grid->selectedIndex(), 1);
    // The record is put back in browse state for the tear-down.
    customers.cancel();
}

} // namespace

// A position whose records are counted in another thread shows when the count ends; a text written into
// the panel meanwhile is not overwritten by it.
TEST_F(RecordFormKitTest, APositionCountedAheadFollowsAndNeverOverwritesANewerText)
{
    addCustomers(300);
    // Moving 4 from the first record lands on record 5, which the panel text shows out of 300.
    customers.moveBy(4);
    customers.countAhead();
    kit->showPosition(customers);
    // `qWaitFor` processes events while polling, for up to 5000 ms.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !bar->panelText(2).isEmpty(); }, 5000));
    EXPECT_EQ(bar->panelText(2), QStringLiteral("300ﾚｺｰﾄﾞ中,第 5ﾚｺｰﾄﾞ"));

    db::filterByValue(customers, QStringLiteral("NAME"), QStringLiteral("顧客1"), db::ValueMatch::Prefix);
    customers.countAhead();
    kit->showPosition(customers);
    // This text is written while the count runs. A count result arriving later must not replace
    // it.
    kit->showStatus(2, QStringLiteral("newer"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !customers.isCountingAhead(); }, 5000));
    // Events still queued after the count ends are handled here, before the panel is checked.
    QCoreApplication::processEvents();
    EXPECT_EQ(bar->panelText(2), QStringLiteral("newer"));
}
