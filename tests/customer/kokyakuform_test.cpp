/*
 * Drives the customer card form through its own widgets, using Qt key, mouse, enter and
 * input-method events, and checks the results in the datasets, the status bar panels and the
 * recorded messages and beeps. The fixture inserts KOKYAKU rows by SQL and builds the form lazily
 * on the test module. It then shows the form either on an appended record, as the new-customer
 * command does, or on the existing rows. Some tests replace the vehicle card, interest flag and
 * picture window handlers with lambdas. The destructor resets those handlers to empty before
 * destroying the form.
 */
#include "bikemodule.h"
#include "windowregistry.h"
#include "datepicker.h"
#include "datatest.h"
#include "dbcontrols.h"
#include "dbgrid.h"
#include "dbnavigator.h"
#include "formsite.h"
#include "kokyakuform.h"
#include "statusbar.h"

#include "field.h"
#include "table.h"

#include <QApplication>
#include <QEnterEvent>
#include <QInputMethodEvent>
#include <QPushButton>
#include <QTest>

namespace {

// Text that panel 0 shows whenever a key or a date choice is refused because the customer record
// is still in browse state.
const QString kNotEditing = QStringLiteral("編集モードではありません，編集モードにするには Ｆ９を押してください");

class KokyakuFormTest : public DataTest {
protected:
    // The handlers are reset before the form goes, because several tests register lambdas that
    // capture their own locals by reference and must not outlive them.
    ~KokyakuFormTest() override
    {
        for (auto window : {windows::Window::VehicleCard, windows::Window::InterestFlags, windows::Window::Picture})
            windows::add(window, {});
        m_form.reset();
    }

    // The first call creates the form and every later call returns that same instance. Tests
    // insert their rows before calling show, so the form opens on data that already exists.
    KokyakuForm &form()
    {
        if (!m_form)
            m_form = std::make_unique<KokyakuForm>(module());
        return *m_form;
    }
    template <typename T>
    T *child(const char *name) { return form().findChild<T *>(QString::fromLatin1(name)); }
    db::Table *customers() { return module().KokyakuTable(); }
    db::Table *family() { return module().KazokuTable(); }
    // Panel 0 carries hints and refusals, panel 1 the edit state and panel 2 the record count, as
    // the assertions below read them.
    QString panel(int n) { return child<StatusBar>("StatusBar1")->panelText(n); }

    // Inserts IDs 1 to count, named 顧客1, 顧客2 and so on, all with one address, then refreshes so
    // the table sees the new rows; a count of 0 only refreshes.
    void addCustomers(int count)
    {
        for (int id = 1; id <= count; ++id)
            sql(QStringLiteral("INSERT INTO KOKYAKU (ID, NAME, ADDRESS1) VALUES (:ID, :N, '浜松市中区元城町1')"),
                {{QStringLiteral("ID"), id}, {QStringLiteral("N"), QStringLiteral("顧客%1").arg(id)}});
        customers()->refresh();
    }

    // As the main window does for "顧客入力(&U)".
    void openNewCustomer()
    {
        forms::setActiveFormName(QStringLiteral("KokyakuForm"));
        // The registration date is stamped before the form is shown, which is why the first test
        // finds the date edit already filled.
        customers()->append();
        customers()->fieldByName(QStringLiteral("RGIST_DATE"))->setAsDate(QDate::currentDate());
        show();
    }

    void show()
    {
        // This helper holds the order active-name, hide family panel, show, activate. An
        // ASSERT_TRUE inside a void helper returns only from the helper, so the calling test
        // carries on after a failed activation.
        forms::setActiveFormName(QStringLiteral("KokyakuForm"));
        form().hideFamilyPanel();
        form().show();
        form().activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&form()));
    }

    QWidget *focused() { return QApplication::focusWidget(); }
    // Keys go to whichever widget has focus now, so each result depends on the focus moves that
    // earlier keys caused.
    void key(Qt::Key k, Qt::KeyboardModifiers mods = Qt::NoModifier) { QTest::keyClick(focused(), k, mods); }
    // Each character becomes one key click through toLatin1, which yields 0 for characters outside
    // Latin-1, so only ASCII text is typed this way.
    void type(const QString &text)
    {
        for (QChar c : text)
            QTest::keyClick(focused(), c.toLatin1());
    }
    // Sends a commit string with no preedit, as an input method does when a word is confirmed; the
    // form reads these commits to build readings.
    void commitText(QWidget *target, const QString &text)
    {
        QInputMethodEvent commit;
        commit.setCommitString(text);
        QCoreApplication::sendEvent(target, &commit);
    }

private:
    std::unique_ptr<KokyakuForm> m_form;
};

TEST_F(KokyakuFormTest, NewCustomerOpensInInsertStateAndF9RefusesAnEmptyName)
{
    openNewCustomer();
    EXPECT_EQ(customers()->state(), db::DatasetState::Insert);
    EXPECT_EQ(panel(1), QStringLiteral("編集"));
    // The appended row is not posted yet, so the record count panel still shows zero.
    EXPECT_EQ(panel(2), QStringLiteral("0ﾚｺｰﾄﾞ"));
    EXPECT_EQ(focused(), child<QWidget>("NameDBEdit"));
    EXPECT_FALSE(child<DBEdit>("RgistDateDBEdit")->text().isEmpty());
    EXPECT_FALSE(child<DBEdit>("NameDBEdit")->isReadOnly());

    // With the name empty, F9 must show the missing-field message, beep, keep Insert state and
    // leave focus on the name edit.
    key(Qt::Key_F9);
    EXPECT_EQ(messages.lastText(),
              QStringLiteral("項目名 氏名 ： が未入力です。登録には必要な項目です、必ずご記入ください。"));
    EXPECT_FALSE(messages.beeps().isEmpty());
    EXPECT_EQ(customers()->state(), db::DatasetState::Insert);
    EXPECT_EQ(focused(), child<QWidget>("NameDBEdit"));

    // With a name but no address the check names the address and stops there.
    QTest::keyClicks(focused(), QStringLiteral("Yamada"));
    key(Qt::Key_F9);
    EXPECT_TRUE(messages.lastText().startsWith(QStringLiteral("項目名 住所１ ：")));
    EXPECT_EQ(focused(), child<QWidget>("Address1DBEdit"));
    QTest::keyClicks(focused(), QStringLiteral("Hamamatsu"));
    key(Qt::Key_F9);
    // The third F9 posts once both required fields hold text, and panel 1 empties on the return to
    // browse.
    EXPECT_EQ(customers()->state(), db::DatasetState::Browse);
    EXPECT_EQ(customers()->recordCount(), 1);
    EXPECT_EQ(customers()->fieldByName("NAME")->asString(), QStringLiteral("Yamada"));
    EXPECT_EQ(panel(1), QString());
}

TEST_F(KokyakuFormTest, TypingOutsideEditModeIsRefusedWhileEnterStillMoves)
{
    addCustomers(1);
    show();
    // Clearing first means only the beeps from the keys below are counted.
    messages.clear();
    auto *name = child<DBEdit>("NameDBEdit");
    ASSERT_EQ(focused(), name);
    // The two letters, Backspace and Delete make four refused keys, one beep each, and the stored
    // name stays 顧客1.
    QTest::keyClicks(name, QStringLiteral("ab"));
    key(Qt::Key_Backspace);
    key(Qt::Key_Delete);
    EXPECT_EQ(name->text(), QStringLiteral("顧客1"));
    EXPECT_EQ(messages.beeps().size(), 4);
    EXPECT_EQ(panel(0), kNotEditing);
    EXPECT_EQ(customers()->state(), db::DatasetState::Browse);
    EXPECT_TRUE(form().isVisible()); // the refused key is no Escape that closes the form

    // Moving between fields is still allowed in browse state, and it clears the refusal hint.
    key(Qt::Key_Return);
    EXPECT_EQ(focused(), child<QWidget>("KanaDBEdit"));
    EXPECT_EQ(panel(0), QString());

    // F9 starts editing; the same keys now reach the edit.
    key(Qt::Key_F9);
    EXPECT_EQ(panel(0), QStringLiteral("編集モード終了するには Ｆ９を押してください"));
    EXPECT_EQ(panel(1), QStringLiteral("編集"));
    QTest::keyClicks(focused(), QStringLiteral("YAMADA"));
    // The second F9 ends editing by posting, so the typed reading lands in KANA.
    key(Qt::Key_F9);
    EXPECT_EQ(customers()->state(), db::DatasetState::Browse);
    EXPECT_EQ(customers()->fieldByName("KANA")->asString(), QStringLiteral("YAMADA"));
}

TEST_F(KokyakuFormTest, ClosingANewCustomerAsksWhetherToSave)
{
    openNewCustomer();
    // Each queued answer is taken by the next message box; Cancel keeps the form open with the
    // record still in Insert.
    messages.queue(msg::Answer::Cancel);
    form().close();
    EXPECT_EQ(messages.lastText(), QStringLiteral("データを保存しますか？"));
    EXPECT_EQ(messages.messages().last().buttons, msg::Buttons::YesNoCancel);
    EXPECT_TRUE(form().isVisible());
    EXPECT_EQ(customers()->state(), db::DatasetState::Insert);

    // Escape does not close the card either.
    key(Qt::Key_Escape);
    EXPECT_TRUE(form().isVisible());

    // No discards the appended record, leaving zero rows, and the count of unanswered answers
    // confirms the queued answer was consumed.
    messages.queue(msg::Answer::No);
    form().close();
    EXPECT_FALSE(form().isVisible());
    EXPECT_EQ(customers()->state(), db::DatasetState::Browse);
    EXPECT_EQ(customers()->recordCount(), 0);
    EXPECT_EQ(messages.unanswered(), 0);
}

TEST_F(KokyakuFormTest, CommittedReadingsAppendToKanaInOrderAndAreCutAtItsSize)
{
    openNewCustomer();
    auto *name = child<DBEdit>("NameDBEdit");
    // Each committed hiragana word is appended to KANA in half-width katakana, e.g. やまだ then たろう
    // gives ﾔﾏﾀﾞﾀﾛｳ, seven characters.
    commitText(name, QStringLiteral("やまだ"));
    commitText(name, QStringLiteral("たろう"));
    EXPECT_EQ(name->text(), QStringLiteral("やまだたろう"));
    EXPECT_EQ(customers()->fieldByName("KANA")->asString(), QStringLiteral("ﾔﾏﾀﾞﾀﾛｳ"));
    EXPECT_EQ(child<DBEdit>("KanaDBEdit")->text(), QStringLiteral("ﾔﾏﾀﾞﾀﾛｳ"));

    // A kanji word has no reading here; the existing reading is continued up to 32 bytes.
    commitText(name, QStringLiteral("様"));
    // 29 half-width characters are 29 bytes in CP932. すずき becomes ｽｽﾞｷ, four more, and the cut at
    // 32 bytes drops the final ｷ.
    customers()->fieldByName("KANA")->setAsString(QString(29, QChar(0xFF71)));
    commitText(name, QStringLiteral("すずき"));
    EXPECT_EQ(customers()->fieldByName("KANA")->asString(), QString(29, QChar(0xFF71)) + QStringLiteral("ｽｽﾞ"));
}

TEST_F(KokyakuFormTest, FamilyPanelNumbersMembersAndDropsAnUntouchedRow)
{
    addCustomers(1);
    show();
    // Showing the family panel switches the form's current table to the family table, which is
    // empty for this customer.
    QTest::mouseClick(child<QPushButton>("KazokuButton"), Qt::LeftButton);
    ASSERT_TRUE(form().isFamilyPanelShown());
    auto *grid = child<TDBGridKana>("KazokuDBGrid");
    auto *navigator = child<DBNavigator>("DBNavigator1");
    EXPECT_EQ(form().currentTable(), family());
    EXPECT_EQ(grid->model()->rowCount(), 0);

    for (const QString &member : {QStringLiteral("Hanako"), QStringLiteral("Ichiro"), QStringLiteral("Jiro")}) {
        // Every Insert puts the grid cursor on column index 2, the name column, so the typed
        // member name goes there.
        navigator->click(DBNavigator::Insert);
        ASSERT_EQ(family()->state(), db::DatasetState::Insert);
        EXPECT_EQ(grid->selectedIndex(), 2);
        EXPECT_EQ(panel(1), QStringLiteral("編集"));
        type(member);
        key(Qt::Key_F9);
        ASSERT_EQ(family()->state(), db::DatasetState::Browse) << messages.lastText().toStdString();
    }
    QList<int> numbers;
    for (family()->first(); !family()->eof(); family()->next())
        numbers.append(family()->fieldByName("KAZOKU_NO")->asInteger());
    // KAZOKU_NO is numbered 1, 2, 3 in the order the members were posted.
    EXPECT_EQ(numbers, (QList<int>{1, 2, 3}));

    // A fourth Insert adds an empty row to the model. F9 with nothing typed drops that row rather
    // than posting it, so three rows remain.
    navigator->click(DBNavigator::Insert);
    EXPECT_EQ(grid->model()->rowCount(), 4);
    key(Qt::Key_F9);
    EXPECT_EQ(family()->state(), db::DatasetState::Browse);
    EXPECT_EQ(family()->recordCount(), 3);
    EXPECT_EQ(grid->model()->rowCount(), 3);

    // Leaving the panel without an edit asks nothing and returns to the card.
    QTest::mouseClick(child<QPushButton>("KazokuCloseButton"), Qt::LeftButton);
    EXPECT_FALSE(form().isFamilyPanelShown());
    EXPECT_EQ(messages.unanswered(), 0);
    EXPECT_EQ(form().currentTable(), customers());
}

TEST_F(KokyakuFormTest, FamilyGridReadingsFillKanaOnlyInTheNameColumn)
{
    addCustomers(1);
    show();
    QTest::mouseClick(child<QPushButton>("KazokuButton"), Qt::LeftButton);
    auto *grid = child<TDBGridKana>("KazokuDBGrid");
    child<DBNavigator>("DBNavigator1")->click(DBNavigator::Insert);
    ASSERT_EQ(grid->selectedIndex(), 2);
    // A commit in the name column fills the row's KANA with its half-width reading.
    commitText(grid, QStringLiteral("はなこ"));
    EXPECT_EQ(family()->fieldByName("KANA")->asString(), QStringLiteral("ﾊﾅｺ"));
    // In column 3 the same commit leaves KANA unchanged, not doubled.
    grid->setSelectedIndex(3);
    commitText(grid, QStringLiteral("はなこ"));
    EXPECT_EQ(family()->fieldByName("KANA")->asString(), QStringLiteral("ﾊﾅｺ"));
}

TEST_F(KokyakuFormTest, CancelAfterABadDateInTheFamilyGridCancelsAtOnce)
{
    addCustomers(1);
    show();
    QTest::mouseClick(child<QPushButton>("KazokuButton"), Qt::LeftButton);
    auto *grid = child<TDBGridKana>("KazokuDBGrid");
    auto *navigator = child<DBNavigator>("DBNavigator1");
    navigator->click(DBNavigator::Insert);
    type(QStringLiteral("Hanako"));
    // Return moves one cell to the right, so it is pressed once for each column between the name
    // column and BIRTHDAY.
    for (int column = 2; column < grid->columnOfField(QStringLiteral("BIRTHDAY")); ++column)
        key(Qt::Key_Return);
    ASSERT_EQ(grid->selectedFieldName(), QStringLiteral("BIRTHDAY"));
    // An impossible era date is rejected with exactly one date error when Return leaves the cell.
    type(QStringLiteral("H99/99/99"));
    key(Qt::Key_Return);
    ASSERT_EQ(messages.texts().size(), 1);
    EXPECT_TRUE(messages.lastText().contains(QStringLiteral("日付ではありません"))) << messages.lastText().toStdString();

    // Cancel must not raise the date error a second time; the message count stays at one and no
    // row is left.
    navigator->click(DBNavigator::Cancel);
    EXPECT_EQ(messages.texts().size(), 1) << messages.lastText().toStdString();
    EXPECT_EQ(family()->state(), db::DatasetState::Browse);
    EXPECT_EQ(family()->recordCount(), 0);
}

TEST_F(KokyakuFormTest, RecordKeysMoveThroughTheCustomers)
{
    addCustomers(3);
    show();
    // Starting at record 2, the steps trace 2 to 3 (Ctrl+F12), 1 (Ctrl+F11), 2 (F12), 3
    // (PageDown), 2 (Shift+F11) and 1 (PageUp).
    customers()->setRecNo(2);
    const struct {
        Qt::Key key;
        Qt::KeyboardModifiers mods;
        int recNo;
    } steps[] = {
        {Qt::Key_F12, Qt::ControlModifier, 3},
        {Qt::Key_F11, Qt::ControlModifier, 1},
        {Qt::Key_F12, Qt::NoModifier, 2},
        {Qt::Key_PageDown, Qt::NoModifier, 3},
        {Qt::Key_F11, Qt::ShiftModifier, 2},
        {Qt::Key_PageUp, Qt::NoModifier, 1},
    };
    for (const auto &step : steps) {
        key(step.key, step.mods);
        EXPECT_EQ(customers()->recNo(), step.recNo) << step.key;
    }
    // The bound edit follows the cursor, so after the last step it shows record 1's name.
    EXPECT_EQ(child<DBEdit>("NameDBEdit")->text(), QStringLiteral("顧客1"));
}

TEST_F(KokyakuFormTest, NavigatorChecksRequiredFieldsAndConfirmsDeletion)
{
    addCustomers(2);
    show();
    auto *navigator = child<DBNavigator>("DBNavigator1");
    navigator->click(DBNavigator::Edit);
    // With the name cleared, moving to the next record fails the required check, and the cursor
    // stays on record 1 in Edit.
    child<DBEdit>("NameDBEdit")->clear();
    navigator->click(DBNavigator::Next);
    EXPECT_TRUE(messages.lastText().startsWith(QStringLiteral("項目名 氏名 ：")));
    EXPECT_EQ(customers()->recNo(), 1);
    EXPECT_EQ(customers()->state(), db::DatasetState::Edit);
    // Leaving Edit here lets the Delete button below reach its confirmation.
    navigator->click(DBNavigator::Cancel);

    // Cancel at the delete confirmation keeps both rows; Ok then deletes one.
    messages.queue(msg::Answer::Cancel);
    navigator->click(DBNavigator::Delete);
    EXPECT_EQ(messages.lastText(), QStringLiteral("ﾚｺｰﾄﾞを削除してもよいですか？"));
    EXPECT_EQ(customers()->recordCount(), 2);
    messages.queue(msg::Answer::Ok);
    navigator->click(DBNavigator::Delete);
    EXPECT_EQ(customers()->recordCount(), 1);
}

TEST_F(KokyakuFormTest, VehicleCommandPostsTheNewCustomerFirst)
{
    openNewCustomer();
    QTest::keyClicks(focused(), QStringLiteral("Sato"));
    child<DBEdit>("Address1DBEdit")->setFocus();
    QTest::keyClicks(focused(), QStringLiteral("Nagoya"));

    // Without the card the command says so after posting the customer, and appends no vehicle.
    QTest::mouseClick(child<QPushButton>("GenButton"), Qt::LeftButton);
    EXPECT_EQ(customers()->state(), db::DatasetState::Browse);
    EXPECT_TRUE(messages.lastText().contains(QStringLiteral("登録カード")));
    EXPECT_FALSE(module().BikeTable()->isEditing());

    QList<std::pair<windows::VehiclePage, qint32>> shown;
    // The handler records the page and the new bicycle's ID, then cancels that record so it is not
    // left in Insert.
    windows::add(windows::Window::VehicleCard, [&](const windows::Request &request) {
        shown.append({request.page, module().BICYCLETable()->fieldByName("ID")->asInteger()});
        EXPECT_EQ(forms::activeFormName(), QStringLiteral("KokyakuForm"));
        module().BICYCLETable()->cancel();
        return true;
    });
    QTest::mouseClick(child<QPushButton>("JitenButton"), Qt::LeftButton);
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(shown[0].first, windows::VehiclePage::Jiten);
    // The bicycle record was given the ID of the customer posted just before.
    EXPECT_EQ(shown[0].second, customers()->fieldByName("ID")->asInteger());
}

TEST_F(KokyakuFormTest, FlagsAndPictureReachTheirWindowsOnceTheyExist)
{
    addCustomers(2);
    show();
    customers()->last();
    // Before the handlers exist, each button yields one message and InfoTable is not left editing.
    QTest::mouseClick(child<QPushButton>("InfoButton"), Qt::LeftButton);
    QTest::mouseClick(child<QPushButton>("ImageButton"), Qt::LeftButton);
    EXPECT_EQ(messages.texts().size(), 2);
    EXPECT_FALSE(module().InfoTable()->isEditing());

    QStringList shown;
    windows::add(windows::Window::InterestFlags, [&](const windows::Request &request) {
        db::Table *info = module().InfoTable();
        shown.append(request.customerName);
        // First a new record, which takes the ID through its link to the customer; then that record.
        EXPECT_EQ(info->state(), shown.size() == 1 ? db::DatasetState::Insert : db::DatasetState::Edit);
        EXPECT_EQ(info->fieldByName("ID")->asInteger(), 2);
        info->fieldByName("Nenga")->setAsString(QStringLiteral("Y"));
        info->post();
        return true;
    });
    windows::add(windows::Window::Picture, [&](const windows::Request &request) {
        db::Table *pictures = module().IDImageTable();
        shown.append(request.customerName);
        EXPECT_TRUE(pictures->isOpen());
        EXPECT_EQ(pictures->state(), db::DatasetState::Insert);
        return true;
    });
    QTest::mouseClick(child<QPushButton>("InfoButton"), Qt::LeftButton);
    QTest::mouseClick(child<QPushButton>("InfoButton"), Qt::LeftButton); // the second time it edits the record
    QTest::mouseClick(child<QPushButton>("ImageButton"), Qt::LeftButton);
    EXPECT_EQ(shown, (QStringList{QStringLiteral("顧客2"), QStringLiteral("顧客2"), QStringLiteral("顧客2")}));
    // The picture table is closed again once its window returns. After one insert and one edit,
    // InfoTable holds a single record.
    EXPECT_FALSE(module().IDImageTable()->isOpen());
    EXPECT_EQ(module().InfoTable()->recordCount(), 1);
}

TEST_F(KokyakuFormTest, CalendarWritesTheRegistrationDateOnlyWhileEditing)
{
    addCustomers(1);
    show();
    messages.clear();
    auto *calendar = child<DatePicker>("CalendarButton");
    // In browse state a chosen date is refused with a beep and the refusal hint, and RGIST_DATE
    // stays null.
    calendar->choose(QDate(2020, 1, 15));
    EXPECT_EQ(messages.beeps().size(), 1);
    EXPECT_EQ(panel(0), kNotEditing);
    EXPECT_TRUE(customers()->fieldByName("RGIST_DATE")->isNull());

    // After F9 the same choice is written to the field, and the edit shows the field's display
    // text.
    key(Qt::Key_F9);
    calendar->choose(QDate(2020, 1, 15));
    EXPECT_EQ(customers()->fieldByName("RGIST_DATE")->asDate(), QDate(2020, 1, 15));
    EXPECT_EQ(child<DBEdit>("RgistDateDBEdit")->text(), customers()->fieldByName("RGIST_DATE")->displayText());
}

TEST_F(KokyakuFormTest, StatusTextsOfTheControlUnderTheMouseShowInPanelZero)
{
    addCustomers(1);
    show();
    const struct {
        const char *control;
        const char *text;
    } cases[] = {
        {"NameDBEdit", "お客様の名前を入力して下さい"},
        {"KanaDBEdit", "半角カタカナで入力して下さい"},
        {"GenButton", "新規の原付登録をします"},
    };
    for (const auto &c : cases) {
        QWidget *control = child<QWidget>(c.control);
        // An enter event at (2, 2) puts the control's hint in panel 0, and the leave event below
        // clears it again.
        QEnterEvent enter(QPointF(2, 2), QPointF(2, 2), QPointF(2, 2));
        QCoreApplication::sendEvent(control, &enter);
        EXPECT_EQ(panel(0), QString::fromUtf8(c.text)) << c.control;
        QEvent leave(QEvent::Leave);
        QCoreApplication::sendEvent(control, &leave);
        EXPECT_EQ(panel(0), QString());
    }
    // The name edit's hint goes only to the status bar, while the birthday edit also carries a
    // tooltip.
    EXPECT_FALSE(child<QWidget>("BirthdayDBEdit")->toolTip().isEmpty());
    EXPECT_TRUE(child<QWidget>("NameDBEdit")->toolTip().isEmpty());
}

} // namespace
