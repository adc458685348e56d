/*
 * Tests for the customer browser KokJyoForm: F9 editing, refusal of typing outside edit mode,
 * moving by screens of rows, selections shown in place of the customer grid, closing with filters
 * and unposted rows, printing, vehicle and selection windows. A second fixture covers search,
 * filters and Ctrl+D. The fixture builds the form lazily, reads status-bar panels and fills
 * KOKYAKU and KAZOKU so that customer n has n % 3 family members. Tests record what the form asks
 * of other windows by registering handlers with windows::add.
 */
#include "bikemodule.h"
#include "datatest.h"
#include "dbgrid.h"
#include "dbnavigator.h"
#include "formsite.h"
#include "kokjyoform.h"
#include "statusbar.h"
#include "windowregistry.h"

#include "field.h"
#include "query.h"
#include "table.h"

#include <QAction>
#include <QApplication>
#include <QHeaderView>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>

namespace {

// Panel 0's prompt for typing outside edit mode in the family grid; the customer grid's version
// below also mentions the Edit button.
const QString kNotEditing = QStringLiteral("編集モードではありません，編集モードにするには Ｆ９を押してください");
const QString kNotEditingCustomers =
    QStringLiteral("編集モードではありません，編集モードにするには Editボタンか Ｆ９を押してください");
// Panel 0 shows this while the current table is in edit mode.
const QString kEndEdit = QStringLiteral("編集モード終了するには Ｆ９を押してください");

class KokJyoFormTest : public DataTest {
protected:
    // Every window handler a test may have registered is replaced with an empty one before the
    // form is destroyed. Closing the form cannot then reach lambdas that captured locals of a
    // finished test body.
    ~KokJyoFormTest() override
    {
        for (auto window : {windows::Window::CustomerEntry, windows::Window::VehicleBrowser, windows::Window::InterestFlags,
                            windows::Window::PredefinedSelection, windows::Window::FlagSelection})
            windows::add(window, {});
        m_form.reset();
    }

    // Built on first use, so a test can add rows or set the report call before the form exists.
    KokJyoForm &form()
    {
        if (!m_form)
            m_form = std::make_unique<KokJyoForm>(module());
        return *m_form;
    }
    template <typename T>
    T *child(const char *name) { return form().findChild<T *>(QString::fromLatin1(name)); }
    QAction *item(const char *name) { return child<QAction>(name); }
    // DBGrid3 is the customer grid, DBGrid1 the selection grid and DBGrid2 the family grid.
    DBGrid *customerGrid() { return child<DBGrid>("DBGrid3"); }
    DBGrid *selectionGrid() { return child<DBGrid>("DBGrid1"); }
    DBGrid *familyGrid() { return child<DBGrid>("DBGrid2"); }
    db::Table *customers() { return module().KokyakuTable(); }
    db::Table *family() { return module().KazokuTable(); }
    db::Query *selection() { return module().KokJyoQuery(); }
    // As the tests read them, panel 0 holds prompts, panel 1 the mode and panel 2 the record count
    // and position.
    QString panel(int n) { return child<StatusBar>("StatusBar1")->panelText(n); }

    // Customers 1..count named 顧客<n>; customer n has n % 3 family members.
    void addCustomers(int count)
    {
        for (int id = 1; id <= count; ++id) {
            sql(QStringLiteral("INSERT INTO KOKYAKU (ID, NAME, ADDRESS1) VALUES (:ID, :N, '浜松市中区元城町1')"),
                {{QStringLiteral("ID"), id}, {QStringLiteral("N"), QStringLiteral("顧客%1").arg(id)}});
            // id % 3 gives 1, 2 and 0 members for customers 1, 2 and 3, and so on.
            for (int member = 1; member <= id % 3; ++member)
                sql(QStringLiteral("INSERT INTO KAZOKU (ID, KAZOKU_NO, NAME) VALUES (:ID, :K, :N)"),
                    {{QStringLiteral("ID"), id}, {QStringLiteral("K"), member},
                     {QStringLiteral("N"), QStringLiteral("家族%1-%2").arg(id).arg(member)}});
        }
        // Both tables are refreshed so rows inserted through sql() are seen.
        customers()->refresh();
        family()->refresh();
    }

    void show()
    {
        form().resize(900, 600);
        form().show();
        form().activateWindow();
        // The window must be active because key() sends to QApplication::focusWidget.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&form()));
        // The customers are counted in another thread while the window is built; the position follows.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !panel(2).isEmpty(); }, 5000));
    }

    // As a selection window does: the query holds its result and the browser shows it.
    void showSelection(const QString &where)
    {
        // The query is closed before its SQL changes and reopened. The form is then asked to show
        // it under the given title.
        selection()->close();
        selection()->setSql(QStringLiteral("SELECT ID, NAME, KANA, ADDRESS1 FROM KOKYAKU WHERE ") + where);
        selection()->open();
        form().showSelection(QStringLiteral("誕生日の選択"));
    }

    // The "家族" button: shows or hides the family grid.
    void toggleFamily() { QTest::mouseClick(child<QToolButton>("KazokuButton"), Qt::LeftButton); }

    QWidget *focused() { return QApplication::focusWidget(); }
    // Keys go to whatever has focus, so tests call focus() first to pin it on a grid.
    void key(Qt::Key k, Qt::KeyboardModifiers mods = Qt::NoModifier) { QTest::keyClick(focused(), k, mods); }
    // Focus is set with a mouse reason and the event loop is run so it takes effect. The test
    // fails if the grid did not get it.
    void focus(DBGrid *grid)
    {
        grid->setFocus(Qt::MouseFocusReason);
        QCoreApplication::processEvents();
        ASSERT_EQ(focused(), grid);
    }

private:
    std::unique_ptr<KokJyoForm> m_form;
};

TEST_F(KokJyoFormTest, TheFirstShowingTellsTheCountAndPosition)
{
    addCustomers(3);
    // moveBy(1) from the first record makes customer 2 current before the form exists.
    customers()->moveBy(1);
    show();
    // The customer grid has had the focus since the window was built; the position is told all the same.
    EXPECT_EQ(panel(2), QStringLiteral("3ﾚｺｰﾄﾞ中,第 2ﾚｺｰﾄﾞ"));
}

TEST_F(KokJyoFormTest, F9StartsEditingAndARefusedPostKeepsTheRecordInEditMode)
{
    addCustomers(3);
    show();
    focus(customerGrid());
    EXPECT_TRUE(item("ViewItem")->isChecked());

    // F9 on the customer grid starts Edit: panel 0 shows the end-edit prompt, panel 1 the mode,
    // and EditItem replaces ViewItem as the checked item.
    key(Qt::Key_F9);
    EXPECT_EQ(customers()->state(), db::DatasetState::Edit);
    EXPECT_EQ(panel(0), kEndEdit);
    EXPECT_EQ(panel(1), QStringLiteral("編集"));
    EXPECT_TRUE(item("EditItem")->isChecked());
    EXPECT_FALSE(item("ViewItem")->isChecked());

    // The name emptied in its cell: the data module refuses the post, and edit mode stays.
    customerGrid()->setSelectedIndex(1);
    // F2 opens the cell editor on column 1, the name; Ctrl+A and Backspace empty it.
    key(Qt::Key_F2);
    ASSERT_TRUE(customerGrid()->isEditorOpen());
    key(Qt::Key_A, Qt::ControlModifier);
    key(Qt::Key_Backspace);
    // F9 tries to post. The refusal message shows, and the table state, panels and menu item stay
    // as in edit mode.
    key(Qt::Key_F9);
    EXPECT_EQ(messages.lastText(), QStringLiteral("氏名が未入力です"));
    EXPECT_EQ(customers()->state(), db::DatasetState::Edit);
    EXPECT_EQ(panel(0), kEndEdit);
    EXPECT_EQ(panel(1), QStringLiteral("編集"));
    EXPECT_TRUE(item("EditItem")->isChecked());

    // With a name set directly on the field, F9 posts: panels 0 and 1 empty and ViewItem is
    // checked again.
    customers()->fieldByName("NAME")->setAsString(QStringLiteral("新しい名前"));
    key(Qt::Key_F9);
    EXPECT_EQ(customers()->state(), db::DatasetState::Browse);
    EXPECT_EQ(panel(0), QString());
    EXPECT_EQ(panel(1), QString());
    EXPECT_TRUE(item("ViewItem")->isChecked());
    // A refresh followed by locate shows the new name reached the database.
    customers()->refresh();
    EXPECT_TRUE(customers()->locate("NAME", QStringLiteral("新しい名前")));
}

TEST_F(KokJyoFormTest, TypingOutsideEditModeIsRefusedInBothGridsWithTheirPrompts)
{
    addCustomers(2);
    show();
    focus(customerGrid());
    customerGrid()->setSelectedIndex(1);
    messages.clear();
    // One typed character in browse mode beeps once, shows the customer prompt and opens no
    // editor; the name is unchanged.
    QTest::keyClicks(focused(), QStringLiteral("x"));
    EXPECT_EQ(panel(0), kNotEditingCustomers);
    EXPECT_EQ(messages.beeps().size(), 1);
    EXPECT_FALSE(customerGrid()->isEditorOpen());
    EXPECT_EQ(customers()->fieldByName("NAME")->asString(), QStringLiteral("顧客1"));

    toggleFamily();
    ASSERT_TRUE(form().isFamilyShown());
    focus(familyGrid());
    // With the family grid focused, the form's current table is KAZOKU. Customer 1 has one member,
    // so panel 2 reads one of one, in a format without the comma and blank used for customers.
    EXPECT_EQ(form().currentTable(), family());
    EXPECT_EQ(panel(2), QStringLiteral("1ﾚｺｰﾄﾞ中第1ﾚｺｰﾄﾞ"));
    // A typed 'y' and Delete each beep, bringing the total to 3, and neither the name nor the
    // member count changes.
    QTest::keyClicks(focused(), QStringLiteral("y"));
    key(Qt::Key_Delete);
    EXPECT_EQ(panel(0), kNotEditing);
    EXPECT_EQ(messages.beeps().size(), 3);
    EXPECT_EQ(family()->fieldByName("NAME")->asString(), QStringLiteral("家族1-1"));
    EXPECT_EQ(family()->recordCount(), 1);

    // In edit mode the same key reaches the family member's name.
    key(Qt::Key_F9);
    ASSERT_EQ(family()->state(), db::DatasetState::Edit);
    // F2 on column 2 edits the member's name, and End puts the cursor after 家族1-1, so 'z' is
    // appended and F9 posts 家族1-1z.
    familyGrid()->setSelectedIndex(2);
    key(Qt::Key_F2);
    key(Qt::Key_End);
    QTest::keyClicks(focused(), QStringLiteral("z"));
    key(Qt::Key_F9);
    EXPECT_EQ(family()->state(), db::DatasetState::Browse);
    EXPECT_EQ(family()->fieldByName("NAME")->asString(), QStringLiteral("家族1-1z"));
}

TEST_F(KokJyoFormTest, SetKeysMoveByTheVisibleRows)
{
    addCustomers(120);
    show();
    focus(customerGrid());
    // The step size for the set keys below is the number of whole rows the grid shows.
    const int rows = customerGrid()->visibleRowCount();
    ASSERT_GT(rows, 5);
    // Every visible row is a whole row of the grid.
    EXPECT_LE(rows * customerGrid()->verticalHeader()->defaultSectionSize(), customerGrid()->viewport()->height());

    // Shift+F12 and NextSetItem go forward one screen of rows and Shift+F11 goes back one. With 20
    // visible rows, record 1 becomes 21, then 41, then 21.
    key(Qt::Key_F12, Qt::ShiftModifier);
    EXPECT_EQ(customers()->recNo(), 1 + rows);
    item("NextSetItem")->trigger();
    EXPECT_EQ(customers()->recNo(), 1 + 2 * rows);
    key(Qt::Key_F11, Qt::ShiftModifier);
    EXPECT_EQ(customers()->recNo(), 1 + rows);
    // Ctrl+F12 goes to the last record, 120, and panel 2 reports it.
    key(Qt::Key_F12, Qt::ControlModifier);
    EXPECT_EQ(customers()->recNo(), 120);
    EXPECT_EQ(panel(2), QStringLiteral("120ﾚｺｰﾄﾞ中,第 120ﾚｺｰﾄﾞ"));
    key(Qt::Key_F11, Qt::ControlModifier | Qt::AltModifier); // not exactly Ctrl: one record back
    EXPECT_EQ(customers()->recNo(), 119);
    // FirstItem returns to record 1.
    item("FirstItem")->trigger();
    EXPECT_EQ(customers()->recNo(), 1);
}

TEST_F(KokJyoFormTest, WhileASelectionIsShownTheCommandsActOnTheSelectedCustomer)
{
    addCustomers(6);
    show();
    // The customer table stands elsewhere: the user sees only the selection.
    customers()->last();
    // The selection holds customers 2, 4 and 5 while KOKYAKU stays on record 6. The title, the
    // visible grid and the working dataset all switch to the selection.
    showSelection(QStringLiteral("ID IN (2, 4, 5)"));
    EXPECT_EQ(form().windowTitle(), QStringLiteral("誕生日の選択"));
    EXPECT_TRUE(customerGrid()->isHidden());
    EXPECT_EQ(form().currentGrid(), KokJyoForm::Grid::Selection);
    EXPECT_EQ(form().workingDataset(), selection());

    toggleFamily();
    ASSERT_TRUE(form().isFamilyShown());
    // The family grid follows the selected customer, 2, who has two members.
    EXPECT_EQ(familyGrid()->model()->rowCount(), 2); // customer 2's family
    key(Qt::Key_F12);                                 // the selection moves, not the customer table
    EXPECT_EQ(selection()->fieldByName("ID")->asInteger(), 4);
    // KOKYAKU still stands on 6, while the family grid shows customer 4's single member.
    EXPECT_EQ(customers()->fieldByName("ID")->asInteger(), 6);
    EXPECT_EQ(familyGrid()->model()->rowCount(), 1);
    EXPECT_EQ(family()->fieldByName("NAME")->asString(), QStringLiteral("家族4-1"));

    // Its rows are not edited here: nothing unseen changes.
    focus(selectionGrid());
    // F9 on the selection grid is refused with a message, and both datasets stay in Browse.
    key(Qt::Key_F9);
    EXPECT_TRUE(messages.lastText().startsWith(QStringLiteral("選択結果は編集できません")));
    EXPECT_EQ(customers()->state(), db::DatasetState::Browse);
    EXPECT_EQ(selection()->state(), db::DatasetState::Browse);

    // The card opens on the selected customer.
    qint32 onCard = 0;
    // The card handler records KOKYAKU's ID at the moment it is called. The form must have moved
    // KOKYAKU to the selected customer and made KokyakuForm the active form name for the call,
    // then restored KokJyoForm.
    windows::add(windows::Window::CustomerEntry, [&](const windows::Request &) {
        onCard = customers()->fieldByName("ID")->asInteger();
        EXPECT_EQ(forms::activeFormName(), QStringLiteral("KokyakuForm"));
        return true;
    });
    item("PopKokyakuItem")->trigger();
    EXPECT_EQ(onCard, 4);
    EXPECT_EQ(forms::activeFormName(), QStringLiteral("KokJyoForm"));

    // Hiding the family puts its link back on the customer table.
    toggleFamily();
    ASSERT_FALSE(form().isFamilyShown());
    EXPECT_EQ(item("PopKazokuItem")->text(), QStringLiteral("家族ﾃﾞｰﾀを表示(&K)"));
    // Hiding the family grid links KAZOKU to KokyakuDataSource again, so locating customer 5 shows
    // its two members.
    EXPECT_EQ(family()->masterSource(), module().KokyakuDataSource());
    customers()->locate("ID", 5);
    EXPECT_EQ(family()->recordCount(), 2);

    // releaseSelection brings back the 顧客情報 title, the customer grid and customer currency.
    form().releaseSelection();
    EXPECT_EQ(form().windowTitle(), QStringLiteral("顧客情報"));
    EXPECT_FALSE(customerGrid()->isHidden());
    EXPECT_EQ(form().currentGrid(), KokJyoForm::Grid::Customer);
}

TEST_F(KokJyoFormTest, ClosingSwitchesEveryFilterOffAndAsksAboutAFamilyMemberBeingTyped)
{
    addCustomers(5);
    show();
    // Only customer 3 passes the customer filter, and the family filter is on as well.
    customers()->setFilter(QStringLiteral("NAME='顧客3'"));
    customers()->setFiltered(true);
    family()->setFilter(QStringLiteral("KAZOKU_NO='2'"));
    family()->setFiltered(true);
    ASSERT_EQ(customers()->recordCount(), 1);

    // A family member typed but not posted: the close question covers it.
    toggleFamily();
    ASSERT_TRUE(form().isFamilyShown());
    focus(familyGrid());
    // Customer 3 has no family members, so F9 on the family grid starts an insert and the typed
    // name sits in an unposted new row.
    key(Qt::Key_F9);
    family()->fieldByName("NAME")->setAsString(QStringLiteral("変更"));
    // Cancel to the close question keeps the form open with the row still in Insert.
    messages.queue(msg::Answer::Cancel);
    form().close();
    EXPECT_EQ(messages.lastText(), QStringLiteral("データを保存しますか？"));
    EXPECT_TRUE(form().isVisible());
    EXPECT_EQ(family()->state(), db::DatasetState::Insert); // customer 3 had no family

    // No discards the row and closes without a further question; unanswered 0 shows every queued
    // answer was used.
    messages.queue(msg::Answer::No);
    form().close();
    EXPECT_FALSE(form().isVisible());
    EXPECT_EQ(messages.unanswered(), 0);
    EXPECT_EQ(family()->state(), db::DatasetState::Browse);
    // A separate query confirms the typed name never reached KAZOKU.
    db::Query typed(module().Database1());
    typed.setSql(QStringLiteral("SELECT ID FROM KAZOKU WHERE NAME = '変更'"));
    typed.open();
    EXPECT_TRUE(typed.isEmpty());
    // Closing switches both filters off, clears the customer filter text, resets the filter menu
    // items and leaves no active form name.
    EXPECT_FALSE(customers()->isFiltered());
    EXPECT_FALSE(family()->isFiltered());
    EXPECT_EQ(customers()->filter(), QString());
    EXPECT_EQ(forms::activeFormName(), QString());
    EXPECT_FALSE(item("FilterItem")->isChecked());
    EXPECT_TRUE(item("FieldFilterItem")->isEnabled());

    // Shown again, the form sees all five customers in both the table and the grid.
    show();
    EXPECT_EQ(customers()->recordCount(), 5);
    EXPECT_EQ(customerGrid()->model()->rowCount(), 5);
    EXPECT_EQ(forms::activeFormName(), QStringLiteral("KokJyoForm"));
}

TEST_F(KokJyoFormTest, PrintCopiesTheRowsOnScreenAndCallsTheReportModule)
{
    addCustomers(4);
    struct Call {
        int kind;
        QString alias, form, caption;
        int printer;
    };
    QList<Call> calls;
    QList<int> printed;
    // The report call opens the Prn table when it is called, so its row count is the number of
    // rows copied for that print.
    form().setReportCall([&](std::int16_t kind, const QString &alias, const QString &caller, const QString &caption, int printer) {
        calls.append({kind, alias, caller, caption, printer});
        db::Table *prn = module().PrnTable();
        prn->close();
        prn->open();
        printed.append(prn->recordCount());
        prn->close();
    });
    show();
    // The first print, from the customer grid, copies all four customers.
    QTest::mouseClick(child<QToolButton>("PrnButton"), Qt::LeftButton);
    // The second print copies the two customers of the selection ID >= 3, even with the family
    // grid focused.
    showSelection(QStringLiteral("ID >= 3"));
    // The family grid current: still the selection the user sees.
    toggleFamily();
    ASSERT_TRUE(form().isFamilyShown());
    focus(familyGrid());
    item("PrintItem")->trigger();

    ASSERT_EQ(calls.size(), 2);
    EXPECT_EQ(printed, (QList<int>{4, 2}));
    // Each call passes kind 0, alias Vova, the form's name, the window title as caption and
    // printer -1.
    EXPECT_EQ(calls[0].kind, 0);
    EXPECT_EQ(calls[0].alias, QStringLiteral("Vova"));
    EXPECT_EQ(calls[0].form, QStringLiteral("KokJyoForm"));
    EXPECT_EQ(calls[0].caption, QStringLiteral("顧客情報"));
    EXPECT_EQ(calls[0].printer, -1);
    EXPECT_EQ(calls[1].caption, QStringLiteral("誕生日の選択"));
    EXPECT_TRUE(messages.texts().isEmpty());
}

TEST_F(KokJyoFormTest, TheCustomerNumberCannotBeTypedOver)
{
    addCustomers(2);
    show();
    focus(customerGrid());
    key(Qt::Key_F9);
    customerGrid()->setSelectedIndex(0);
    key(Qt::Key_F2);
    // Typing 9 after F2 on the ID column leaves no editor open, and F9 keeps ID 1; the model does
    // not flag column 0 as editable.
    QTest::keyClicks(focused(), QStringLiteral("9"));
    EXPECT_FALSE(customerGrid()->isEditorOpen());
    key(Qt::Key_F9);
    EXPECT_EQ(customers()->fieldByName("ID")->asInteger(), 1);
    EXPECT_EQ(customerGrid()->model()->flags(customerGrid()->model()->index(0, 0)) & Qt::ItemIsEditable, Qt::NoItemFlags);
}

TEST_F(KokJyoFormTest, AddressColumnsOpenTheirEditorUnlessTheUserComesBackFromTheNextColumn)
{
    addCustomers(1);
    show();
    focus(customerGrid());
    key(Qt::Key_F9);
    customerGrid()->setSelectedIndex(4); // POST_CODE
    // Tab from POST_CODE moves to ADDRESS1, and its editor opens once the event loop has run.
    key(Qt::Key_Tab);
    QCoreApplication::processEvents();
    EXPECT_EQ(customerGrid()->selectedFieldName(), QStringLiteral("ADDRESS1"));
    EXPECT_TRUE(customerGrid()->isEditorOpen());

    customerGrid()->setSelectedIndex(6); // ADDRESS2, then back
    // Coming back to ADDRESS1 from ADDRESS2 on its right leaves the editor closed.
    customerGrid()->setSelectedIndex(5);
    QCoreApplication::processEvents();
    EXPECT_FALSE(customerGrid()->isEditorOpen());
    key(Qt::Key_Escape);
}

TEST_F(KokJyoFormTest, CommittedReadingsGoIntoKanaFromTheNameColumnOfBothGrids)
{
    addCustomers(2);
    show();
    toggleFamily();
    ASSERT_TRUE(form().isFamilyShown());
    const struct {
        DBGrid *grid;
        db::Table *table;
    } grids[] = {{customerGrid(), customers()}, {familyGrid(), family()}};
    for (const auto &g : grids) {
        focus(g.grid);
        key(Qt::Key_F9);
        ASSERT_TRUE(g.table->isEditing());
        // KANA starts as ｱ so the test can see that readings are appended rather than written over
        // it.
        g.table->fieldByName("KANA")->setAsString(QStringLiteral("ｱ"));
        g.grid->setSelectedIndex(g.grid->columnOfField(QStringLiteral("NAME")));
        // Two committed input-method strings on the name column add their half-width readings in
        // order: ｱ + ﾔﾏﾀﾞ + ﾊﾅｺ.
        for (const QString &word : {QStringLiteral("やまだ"), QStringLiteral("はなこ")}) {
            QInputMethodEvent commit;
            commit.setCommitString(word);
            QCoreApplication::sendEvent(g.grid, &commit);
        }
        EXPECT_EQ(g.table->fieldByName("KANA")->asString(), QStringLiteral("ｱﾔﾏﾀﾞﾊﾅｺ")) << g.grid->objectName().toStdString();
        // Outside the name column a reading goes nowhere.
        g.grid->setSelectedIndex(g.grid->columnOfField(QStringLiteral("KANA")));
        QInputMethodEvent other;
        other.setCommitString(QStringLiteral("き"));
        QCoreApplication::sendEvent(g.grid, &other);
        EXPECT_TRUE(g.table->fieldByName("KANA")->asString().startsWith(QStringLiteral("ｱﾔﾏﾀﾞﾊﾅｺ")));
        EXPECT_FALSE(g.table->fieldByName("KANA")->asString().contains(QStringLiteral("ｷ")));
        // Escape and cancel drop the edits before the next grid is tried.
        key(Qt::Key_Escape);
        g.table->cancel();
    }

    // The two numbers of a family row are skipped: the selection moves on to the name.
    focus(familyGrid());
    // Selecting column 1 of the family grid lands on NAME.
    familyGrid()->setSelectedIndex(1);
    EXPECT_EQ(familyGrid()->selectedFieldName(), QStringLiteral("NAME"));
}

TEST_F(KokJyoFormTest, VehiclesOpenOnTheFirstKindTheCustomerHas)
{
    addCustomers(3);
    // Customer 2 has a BICYCLE and a VOVA row, customer 3 a BIGBIKE row, and customer 1 no
    // vehicle.
    sql(QStringLiteral("INSERT INTO BICYCLE (TOUROKU_NO, ID) VALUES ('B-1', 2)"));
    sql(QStringLiteral("INSERT INTO VOVA (SYASEKI_NO, TOUROKU_DATE, ID) VALUES ('G-1', '2020-01-01', 2)"));
    sql(QStringLiteral("INSERT INTO BIGBIKE (SYATAI_NO, SYARYOU_NO, TOUROKU_DATE, ID) VALUES ('K-1', 'K', '2020-01-01', 3)"));
    for (db::Table *t : {module().BikeTable(), module().BICYCLETable(), module().BigBikeTable()})
        t->refresh();
    QList<windows::Request> opened;
    windows::add(windows::Window::VehicleBrowser, [&](const windows::Request &r) {
        opened.append(r);
        return true;
    });
    show();
    for (int id : {1, 2, 3}) {
        customers()->locate("ID", id);
        QTest::mouseClick(child<QToolButton>("SyasekiButton"), Qt::LeftButton);
    }
    // Customer 1 gets only the no-vehicle message and no window request, so two requests are
    // recorded.
    EXPECT_EQ(messages.texts(), QStringList{QStringLiteral("車両の登録はありません")});
    ASSERT_EQ(opened.size(), 2);
    // For customer 2, who has both VOVA and BICYCLE rows, the page chosen is Gen. Customer 3's
    // request carries Kentuki and the customer's name.
    EXPECT_EQ(opened[0].page, windows::VehiclePage::Gen);
    EXPECT_EQ(opened[0].customerId, 2);
    EXPECT_EQ(opened[1].page, windows::VehiclePage::Kentuki);
    EXPECT_EQ(opened[1].customerName, QStringLiteral("顧客3"));
}

TEST_F(KokJyoFormTest, OnlyOneSelectionWindowIsOpenAtATime)
{
    int predefined = 0, flags = 0, predefinedClosed = 0, flagsClosed = 0;
    // Each open handler counts openings. Each close handler counts closings, and the predefined
    // one also checks the request is for customers.
    windows::add(windows::Window::PredefinedSelection, [&](const windows::Request &) { return ++predefined, true; },
                 [&](const windows::Request &request) {
                     EXPECT_EQ(request.selectionFor, windows::SelectionFor::Customers);
                     ++predefinedClosed;
                 });
    windows::add(windows::Window::FlagSelection, [&](const windows::Request &) { return ++flags, true; },
                 [&](const windows::Request &) { ++flagsClosed; });
    show();
    // Opening the flag selection checks its item and disables the predefined selection's item.
    item("InfoSelectItem")->trigger();
    EXPECT_TRUE(item("PopInfoSelectItem")->isChecked());
    EXPECT_FALSE(item("SelectItem")->isEnabled());
    // "選択" brings the open flag selection to the front instead.
    QTest::mouseClick(child<QToolButton>("SelectButton"), Qt::LeftButton);
    // flags 2 means the flag window's handler ran again, while predefined stays 0.
    EXPECT_EQ(predefined, 0);
    EXPECT_EQ(flags, 2);

    // Reporting the flag window closed unchecks its item and re-enables the predefined items.
    form().selectionWindowClosed(SelectionHost::SelectionWindow::Flags);
    EXPECT_FALSE(item("InfoSelectItem")->isChecked());
    EXPECT_TRUE(item("PopSelectItem")->isEnabled());
    item("PopSelectItem")->trigger();
    EXPECT_EQ(predefined, 1);
    EXPECT_TRUE(item("SelectItem")->isChecked());
    EXPECT_FALSE(item("PopInfoSelectItem")->isEnabled());
    item("InfoSelectItem")->trigger(); // ignored while the other one is open
    EXPECT_EQ(flags, 2);

    // Closing the browser closes the selection windows and lets go of both.
    EXPECT_EQ(predefinedClosed + flagsClosed, 0);
    // Closing the browser calls each close handler once and leaves all four items unchecked and
    // enabled.
    form().close();
    EXPECT_EQ(predefinedClosed, 1);
    EXPECT_EQ(flagsClosed, 1);
    for (const char *name : {"SelectItem", "PopSelectItem", "InfoSelectItem", "PopInfoSelectItem"}) {
        EXPECT_FALSE(item(name)->isChecked()) << name;
        EXPECT_TRUE(item(name)->isEnabled()) << name;
    }
}

} // namespace

// ------------------------------------------------------------------------------- search and filters

namespace {

class KokJyoSearchTest : public KokJyoFormTest {
protected:
    // The names hold quotes, %, _, " and *, which search and filter must treat as plain text. Odd
    // IDs get postal code 430-0946, and only customer 4 has a 2000-03-04 birthday.
    void SetUp() override
    {
        const std::pair<int, const char *> people[] = {{1, "O'Brien"}, {2, "山'田一郎"}, {3, "山田花子"},
                                                       {4, "山'田次郎"}, {5, "100%_\"*x"}, {6, "100%_\"*y"}};
        for (const auto &[id, name] : people)
            sql(QStringLiteral("INSERT INTO KOKYAKU (ID, NAME, ADDRESS1, POST_CODE, BIRTHDAY) VALUES (:ID, :N, '浜松市', :P, :B)"),
                {{QStringLiteral("ID"), id}, {QStringLiteral("N"), QString::fromUtf8(name)},
                 {QStringLiteral("P"), id % 2 ? QStringLiteral("430-0946") : QStringLiteral("460-0008")},
                 {QStringLiteral("B"), id == 4 ? QStringLiteral("2000-03-04") : QStringLiteral("1970-01-01")}});
        customers()->refresh();
        show();
        focus(customerGrid());
    }

    // Answers the next modal dialog: `fill` gets it once it is shown.
    void answer(std::function<void(QWidget *)> fill)
    {
        // The zero-delay timer runs the fill from inside the modal dialog's own event loop, once
        // the dialog is the active modal widget.
        QTimer::singleShot(0, [fill] {
            QWidget *dialog = QApplication::activeModalWidget();
            ASSERT_NE(dialog, nullptr);
            fill(dialog);
        });
    }
    // Ctrl+Z on the selected column of the customer grid with the value and the match.
    void search(const QString &value, bool partial)
    {
        // Edit1 takes the value and RadioButton2 or RadioButton1 picks partial or exact matching
        // before Find is clicked.
        answer([value, partial](QWidget *dialog) {
            dialog->findChild<QLineEdit *>(QStringLiteral("Edit1"))->setText(value);
            dialog->findChild<QRadioButton *>(partial ? QStringLiteral("RadioButton2") : QStringLiteral("RadioButton1"))->setChecked(true);
            QTest::mouseClick(dialog->findChild<QPushButton *>(QStringLiteral("FindButton")), Qt::LeftButton);
        });
        key(Qt::Key_Z, Qt::ControlModifier);
        regainFocus();
    }
    // After a modal dialog the browser is active again with the focus where it was.
    void regainFocus()
    {
        // If nothing has focus after reactivation, the customer grid takes it so key() has a
        // target.
        form().activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&form()));
        if (!focused())
            customerGrid()->setFocus(Qt::ActiveWindowFocusReason);
    }
    QString name() { return customers()->fieldByName("NAME")->asString(); }
};

TEST_F(KokJyoSearchTest, SearchFindsValuesWithQuotesAndWildcardsAndF3WalksTheMatches)
{
    customerGrid()->setSelectedIndex(1); // 氏名
    // A partial search for 山'田 lands on 山'田一郎 and enables find-next without filtering the table.
    search(QStringLiteral("山'田"), true);
    EXPECT_EQ(name(), QStringLiteral("山'田一郎"));
    EXPECT_TRUE(item("FindNextItem")->isEnabled());
    EXPECT_TRUE(item("PopFindNextItem")->isEnabled());
    EXPECT_EQ(panel(0), QStringLiteral("次を検索なら[Ｆ３]を押して下さい"));
    EXPECT_FALSE(customers()->isFiltered());
    EXPECT_EQ(customers()->recordCount(), 6);

    // F3 moves to the next match, 山'田次郎. Another F3 finds none: it shows a message, disables
    // find-next and stays on the record.
    key(Qt::Key_F3);
    EXPECT_EQ(name(), QStringLiteral("山'田次郎"));
    key(Qt::Key_F3);
    EXPECT_EQ(messages.lastText(), QStringLiteral("検索の結果ありませんでした."));
    EXPECT_FALSE(item("FindNextItem")->isEnabled());
    EXPECT_EQ(name(), QStringLiteral("山'田次郎"));

    // Exact values: a quote, and %, _, " and * inside are plain characters.
    const struct {
        const char *value;
        const char *found; // nullptr: not found
    } cases[] = {{"O'Brien", "O'Brien"}, {"100%_\"*y", "100%_\"*y"}, {"O'B", nullptr}, {"100%", nullptr}};
    for (const auto &c : cases) {
        messages.clear();
        // Each search starts from the first record.
        customers()->first();
        search(QString::fromUtf8(c.value), false);
        if (c.found) {
            EXPECT_EQ(name(), QString::fromUtf8(c.found)) << c.value;
            EXPECT_TRUE(messages.texts().isEmpty()) << c.value;
        } else {
            EXPECT_EQ(messages.lastText(), QStringLiteral("該当するデータが無いか、検索ができませんでした。")) << c.value;
            EXPECT_FALSE(item("FindNextItem")->isEnabled());
        }
    }

    // A date typed in era notation.
    customers()->first();
    customerGrid()->setSelectedIndex(3); // 誕生日
    // H12/3/4 must match customer 4, the only birthday that is not 1970-01-01.
    search(QStringLiteral("H12/3/4"), false);
    EXPECT_EQ(customers()->fieldByName("ID")->asInteger(), 4);
}

TEST_F(KokJyoSearchTest, FilterOnTheCellShowsItsValueAndRemovingItKeepsTheRecord)
{
    customers()->locate("ID", 3);
    customerGrid()->setSelectedIndex(4); // 郵便番号 430-0946
    item("PopFilterItem")->trigger();
    EXPECT_TRUE(customers()->isFiltered());
    // Customer 3's postal code 430-0946 is shared by IDs 1, 3 and 5, so the filter keeps three
    // rows with customer 3 second.
    EXPECT_EQ(customers()->recordCount(), 3);
    EXPECT_EQ(customerGrid()->model()->rowCount(), 3);
    EXPECT_EQ(item("FilterItem")->text(), QStringLiteral("ﾌｨﾙﾀ解除(&F)"));
    EXPECT_TRUE(item("FilterItem")->isChecked());
    EXPECT_FALSE(item("FieldFilterItem")->isEnabled());
    EXPECT_FALSE(item("PopFieldFilterItem")->isEnabled());
    EXPECT_EQ(panel(2), QStringLiteral("3ﾚｺｰﾄﾞ中,第 2ﾚｺｰﾄﾞ"));

    // Removing the filter restores six rows and keeps customer 3 current.
    item("FilterItem")->trigger();
    EXPECT_FALSE(customers()->isFiltered());
    EXPECT_EQ(customers()->recordCount(), 6);
    EXPECT_EQ(customers()->fieldByName("ID")->asInteger(), 3);
    EXPECT_EQ(item("PopFilterItem")->text(), QStringLiteral("ﾌｨﾙﾀ(&F).."));
    EXPECT_TRUE(item("FieldFilterItem")->isEnabled());

    // A name with a quote filters on itself.
    customers()->locate("ID", 1);
    customerGrid()->setSelectedIndex(1);
    // FilterItem filters on the selected cell's value, and O'Brien's quote must not break it.
    item("FilterItem")->trigger();
    EXPECT_EQ(customers()->recordCount(), 1);
    EXPECT_EQ(name(), QStringLiteral("O'Brien"));
}

TEST_F(KokJyoSearchTest, FieldFilterOffersFuzzyForTextOnlyAndRefusesABadDate)
{
    bool fuzzyEnabled = true;
    customerGrid()->setSelectedIndex(3); // 誕生日
    answer([&](QWidget *dialog) {
        EXPECT_EQ(dialog->findChild<QLabel *>(QStringLiteral("Label1"))->text(), QStringLiteral("誕生日 に対するﾌｨﾙﾀの条件"));
        fuzzyEnabled = dialog->findChild<QRadioButton *>(QStringLiteral("RadioButton2"))->isEnabled();
        dialog->findChild<QLineEdit *>(QStringLiteral("Edit1"))->setText(QStringLiteral("いつか"));
        QTest::mouseClick(dialog->findChild<QPushButton *>(QStringLiteral("OKButton")), Qt::LeftButton);
    });
    // On the birthday column the fuzzy option is disabled. いつか is not a date, so the filter is
    // refused and stays off.
    item("FieldFilterItem")->trigger();
    regainFocus();
    EXPECT_FALSE(fuzzyEnabled);
    EXPECT_EQ(messages.lastText(), QStringLiteral("項目に記入した内容がﾌｨﾙﾀの条件に適していません,\n選択した内容ではﾌｨﾙﾀを実行できませんでした。"));
    EXPECT_FALSE(customers()->isFiltered());
    EXPECT_FALSE(item("FilterItem")->isChecked());

    customerGrid()->setSelectedIndex(1); // 氏名, fuzzy
    answer([&](QWidget *dialog) {
        fuzzyEnabled = dialog->findChild<QRadioButton *>(QStringLiteral("RadioButton2"))->isEnabled();
        dialog->findChild<QRadioButton *>(QStringLiteral("RadioButton2"))->setChecked(true);
        dialog->findChild<QLineEdit *>(QStringLiteral("Edit1"))->setText(QStringLiteral("100%_\""));
        QTest::mouseClick(dialog->findChild<QPushButton *>(QStringLiteral("OKButton")), Qt::LeftButton);
    });
    // On the name column fuzzy is enabled, and a fuzzy 100%_" matches both 100%_"*x and 100%_"*y.
    item("PopFieldFilterItem")->trigger();
    EXPECT_TRUE(fuzzyEnabled);
    EXPECT_TRUE(customers()->isFiltered());
    EXPECT_EQ(customers()->recordCount(), 2);
    EXPECT_TRUE(item("PopFilterItem")->isChecked());

    // A filter on is removed by closing; the customer chooser of a new vehicle sees everybody again.
    form().close();
    EXPECT_FALSE(customers()->isFiltered());
    EXPECT_EQ(customers()->recordCount(), 6);
}

TEST_F(KokJyoSearchTest, CtrlDCopiesTheValueOfTheRecordAbove)
{
    customerGrid()->setSelectedIndex(4); // 郵便番号
    // Ctrl+D outside edit mode shows the edit-mode message and beeps.
    key(Qt::Key_D, Qt::ControlModifier);
    EXPECT_EQ(messages.lastText(), QStringLiteral("編集モードではありません、編集モード[F9を押す]にしてから始めてください"));
    EXPECT_FALSE(messages.beeps().isEmpty());

    key(Qt::Key_F9);
    // On the first record there is no record above to copy from.
    key(Qt::Key_D, Qt::ControlModifier);
    EXPECT_EQ(messages.lastText(), QStringLiteral("手前のレコードがありません"));
    key(Qt::Key_F9);

    // On record 2, whose postal code is 460-0008, Ctrl+D copies 430-0946 from record 1, and F9
    // posts it.
    key(Qt::Key_F12);
    key(Qt::Key_F9);
    key(Qt::Key_D, Qt::ControlModifier);
    EXPECT_EQ(customers()->fieldByName("POST_CODE")->asString(), QStringLiteral("430-0946"));
    key(Qt::Key_F9);
    EXPECT_EQ(customers()->state(), db::DatasetState::Browse);
    EXPECT_EQ(customers()->fieldByName("POST_CODE")->asString(), QStringLiteral("430-0946"));
}

} // namespace
