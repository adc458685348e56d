/*
 * Tests the data-aware controls against a real database created in the test's home folder, with
 * the fixture's customers table bound to one shared data source. Each test binds controls to a
 * field through setDataSource and setDataField, drives them with QTest key and mouse events or
 * direct calls, then checks both the widget and the field value. A rule many tests share: a
 * control writes to its field only while the dataset is editing, appending or inserting, and
 * otherwise keeps showing the stored value. Controls are stacked into one window by add(), and
 * showWindow() must run before any focus or key test so the events reach an active window.
 */
#include "biketest.h"
#include "datalink.h"
#include "datepicker.h"
#include "dbcontrols.h"
#include "dbgrid.h"
#include "dbnavigator.h"
#include "editmask.h"
#include "focusmanager.h"

#include "catalogue.h"
#include "database.h"
#include "datasource.h"
#include "field.h"
#include "table.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QMenu>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The shop's empty tables in the test's home folder, with the customer table open.
class DataAwareTest : public BikeTest {
protected:
    // Each test gets the same setup: a database opened on a newly created folder, the customers
    // table opened through it, and the shared source bound to that table so every control added
    // later reads through it.
    DataAwareTest()
    {
        db::catalogue::createDatabaseFolder(homePath(QStringLiteral("data")));
        database.setFolder(homePath(QStringLiteral("data")));
        database.open();
        customers.setTableName(QStringLiteral("KOKYAKU.DB"));
        customers.open();
        source.setDataset(&customers);
    }
    // Deleting the window deletes every control add() placed in it, before the table and database
    // close; for a test that added nothing, window is null and the delete does nothing.
    ~DataAwareTest() override
    {
        delete window;
        customers.close();
        database.close();
    }

    // Rows are inserted by SQL behind the table's back, so refresh() is what lets the table and
    // its bound controls see them. For example, addCustomers(3) gives IDs 1 to 3 named 顧客1 to 顧客3;
    // a count below 1 inserts nothing but still refreshes.
    void addCustomers(int count)
    {
        for (int id = 1; id <= count; ++id)
            database.execute(QStringLiteral("INSERT INTO KOKYAKU (ID, NAME) VALUES (:ID, :N)"),
                             {{QStringLiteral("ID"), id}, {QStringLiteral("N"), QStringLiteral("顧客%1").arg(id)}});
        customers.refresh();
    }

    // Creates the window and its vertical layout on first use only, then stacks each control under
    // the previous one. The Tab and Enter tests reach controls in the order they were added.
    // Returning the argument keeps its own type, so a control can be created, added and bound in
    // one statement.
    template <typename T>
    T *add(T *control)
    {
        if (!window) {
            window = new QWidget;
            new QVBoxLayout(window);
        }
        window->layout()->addWidget(control);
        return control;
    }
    // Precondition: add() has been called at least once, since window is null before that.
    void showWindow()
    {
        window->show();
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    }

    db::Database database;
    // Declared after database, so it is constructed after it and destroyed before it.
    db::Table customers{&database};
    db::DataSource source;
    // Null until the first add().
    QWidget *window = nullptr;
};

// The cases show the conversion: digits 0 become 9 and 9 become 0, L becomes A, and an escaped
// hyphen stays a literal. The middle part of the field mask decides whether literals are stored:
// with 1, "430-0946" is stored as shown; with 0, it becomes "4300946". A half-filled "430-____"
// stores "430-" and puts typing at 3, right after the last digit.
TEST(EditMask, TurnsFieldMasksIntoQtMasksAndStoresTheEnteredText)
{
    const struct {
        const char *fieldMask;
        const char *qtMask;
        const char *display;
        const char *stored;
        int typingPosition;
    } cases[] = {
        {"000\\-9999;1;_", "999-0000;_", "430-0946", "430-0946", 8},
        {"000\\-9999;1;_", "999-0000;_", "430-____", "430-", 3},
        {"000\\-9999;1;_", "999-0000;_", "___-____", "", 0},
        {"000\\-9999;0;_", "999-0000;_", "430-0946", "4300946", 8},
        {"LL/00;1; ", "AA/99; ", "AB/12", "AB/12", 5},
    };
    for (const auto &c : cases) {
        const EditMask mask(QString::fromUtf8(c.fieldMask));
        EXPECT_EQ(mask.qtMask(), QString::fromUtf8(c.qtMask)) << c.fieldMask;
        EXPECT_EQ(mask.storedText(QString::fromUtf8(c.display)), QString::fromUtf8(c.stored)) << c.display;
        EXPECT_EQ(mask.typingPosition(QString::fromUtf8(c.display)), c.typingPosition) << c.display;
    }
    // A null mask string makes a mask that reports itself empty.
    EXPECT_TRUE(EditMask(QString()).isEmpty());
}

TEST_F(DataAwareTest, EditWritesThroughTheFieldOnlyWhileEditingAndWithinItsRules)
{
    addCustomers(1);
    auto *name = add(new DBEdit);
    name->setDataSource(&source);
    name->setDataField(QStringLiteral("NAME"));
    auto *post = add(new DBEdit);
    post->setDataSource(&source);
    post->setDataField(QStringLiteral("POST_CODE"));
    auto *tel = add(new DBEdit);
    tel->setDataSource(&source);
    tel->setDataField(QStringLiteral("TEL"));
    // The mask and the valid characters are set on the fields after the edits were bound; only
    // name and post are reloaded, and tel's character rule still holds when typing below.
    customers.fieldByName(QStringLiteral("POST_CODE"))->setEditMask(QStringLiteral("000\\-9999;1;_"));
    customers.fieldByName(QStringLiteral("TEL"))->setValidChars(QStringLiteral("0123456789-"));
    name->dataLink()->reload();
    post->dataLink()->reload();
    showWindow();

    EXPECT_EQ(name->text(), QStringLiteral("顧客1"));
    // Outside edit mode the edit is read-only, so the typed "x" is dropped and the text stays the
    // stored name.
    EXPECT_TRUE(name->isReadOnly());
    name->setFocus();
    QTest::keyClicks(name, QStringLiteral("x"));
    EXPECT_EQ(name->text(), QStringLiteral("顧客1"));

    // edit() alone makes the bound edit writable; no call on the control is needed.
    customers.edit();
    EXPECT_FALSE(name->isReadOnly());
    name->clear();
    // 32 bytes: fifteen full-width characters and two Latin letters fit, the third letter does not.
    name->insert(QString(15, QChar(0x5C71)));
    QTest::keyClicks(name, QStringLiteral("abc"));
    EXPECT_EQ(name->text(), QString(15, QChar(0x5C71)) + QStringLiteral("ab"));

    // A click behind the mask of an empty masked edit leaves the caret at the mask's start, so the digits
    // land in it.
    QTest::mouseClick(post, Qt::LeftButton, {}, QPoint(post->width() - 3, post->height() / 2));
    QTest::keyClicks(post, QStringLiteral("4300946"));
    tel->setFocus();
    // Cleared so that the beep count below only counts what typing into tel produces.
    messages.clear();
    // The "x" is not among the field's valid characters, so it is dropped with one beep and the
    // rest gives "053-45".
    QTest::keyClicks(tel, QStringLiteral("053-4x5"));
    EXPECT_EQ(tel->text(), QStringLiteral("053-45"));
    EXPECT_EQ(messages.beeps().size(), 1);

    // Leaving an edit wrote its text; the edit still holding the focus writes when the record posts.
    EXPECT_EQ(customers.fieldByName(QStringLiteral("POST_CODE"))->asString(), QStringLiteral("430-0946"));
    // Still empty because tel keeps the focus and has not written yet.
    EXPECT_EQ(customers.fieldByName(QStringLiteral("TEL"))->asString(), QString());
    customers.post();
    EXPECT_EQ(customers.fieldByName(QStringLiteral("NAME"))->asString(), QString(15, QChar(0x5C71)) + QStringLiteral("ab"));
    EXPECT_EQ(customers.fieldByName(QStringLiteral("TEL"))->asString(), QStringLiteral("053-45"));
    // post() ends edit mode, so the edit turns read-only again.
    EXPECT_TRUE(name->isReadOnly());
}

TEST_F(DataAwareTest, EscapeRestoresTheStoredTextAndCancelShowsItAgain)
{
    addCustomers(1);
    auto *name = add(new DBEdit);
    name->setDataSource(&source);
    name->setDataField(QStringLiteral("NAME"));
    showWindow();
    customers.edit();
    name->setFocus();
    QTest::keyClicks(name, QStringLiteral("Z"));
    // Escape drops the typed "Z" and shows the stored text while the record stays in edit mode.
    QTest::keyClick(name, Qt::Key_Escape);
    EXPECT_EQ(name->text(), QStringLiteral("顧客1"));
    QTest::keyClicks(name, QStringLiteral("Q"));
    // cancel() leaves edit mode and the edit shows the stored name again, dropping the unposted
    // "Q".
    customers.cancel();
    EXPECT_EQ(name->text(), QStringLiteral("顧客1"));
}

// Entered by Tab or Shift+Tab, an edit selects its whole text unless it is told not to (then the caret
// goes to the end); a masked edit puts the caret where typing works.
TEST_F(DataAwareTest, EditEnteredByKeySelectsItsTextOrPutsTheCaret)
{
    addCustomers(1);
    database.execute(QStringLiteral("UPDATE KOKYAKU SET POST_CODE = '4300946' WHERE ID = 1"));
    customers.refresh();
    // With the middle part 0 the stored value has no hyphen; the masked edit still shows it
    // through the mask.
    customers.fieldByName(QStringLiteral("POST_CODE"))->setEditMask(QStringLiteral("000\\-9999;0;_"));
    auto *start = add(new DBEdit);
    auto *selecting = add(new DBEdit);
    auto *placing = add(new DBEdit);
    auto *masked = add(new DBEdit);
    // start only holds the first focus; the cases Tab forward from it and back again.
    for (DBEdit *edit : {start, selecting, placing}) {
        edit->setDataSource(&source);
        edit->setDataField(QStringLiteral("NAME"));
    }
    masked->setDataSource(&source);
    masked->setDataField(QStringLiteral("POST_CODE"));
    placing->setSelectOnEntry(false);
    showWindow();

    const struct {
        const char *name;
        DBEdit *edit;
        Qt::Key key;
        QString selected;
        int caret;
    } cases[] = {
        {"selecting", selecting, Qt::Key_Tab, QStringLiteral("顧客1"), 3},
        {"placing", placing, Qt::Key_Tab, QString(), 3},
        {"masked", masked, Qt::Key_Tab, QString(), 0},
        {"placing again", placing, Qt::Key_Backtab, QString(), 3},
        {"selecting again", selecting, Qt::Key_Backtab, QStringLiteral("顧客1"), 3},
    };
    start->setFocus();
    for (const auto &c : cases) {
        // Each case presses the key on whatever holds the focus after the previous case, so the
        // order of the cases is the order of the focus chain; Backtab is sent with Shift as a real
        // Shift+Tab would be.
        QTest::keyClick(QApplication::focusWidget(), c.key, c.key == Qt::Key_Backtab ? Qt::ShiftModifier : Qt::NoModifier);
        // ASSERT rather than EXPECT, because every later case starts from this focus.
        ASSERT_EQ(QApplication::focusWidget(), c.edit) << c.name;
        EXPECT_EQ(c.edit->selectedText(), c.selected) << c.name;
        // 3 is the length of "顧客1", so the caret sits at the end whether or not the text is
        // selected; the masked edit puts it at 0.
        EXPECT_EQ(c.edit->cursorPosition(), c.caret) << c.name;
    }
}

// A window that lives hidden between uses lets its controls wait while it is hidden; they show the
// current record when the window is shown, or when it loads them before it shows. Other windows load at
// once, and so does a hidden part of a shown window.
TEST_F(DataAwareTest, ControlsOfAHiddenWaitingWindowLoadWhenShown)
{
    addCustomers(3);
    auto *name = add(new DBEdit);
    name->setDataSource(&source);
    name->setDataField(QStringLiteral("NAME"));
    auto *panel = add(new QWidget);
    auto *label = new DBText(panel);
    label->setDataSource(&source);
    label->setDataField(QStringLiteral("NAME"));
    QWidget other;
    auto *elsewhere = new DBEdit(&other);
    elsewhere->setDataSource(&source);
    elsewhere->setDataField(QStringLiteral("NAME"));
    // Only window waits; other is never marked, so elsewhere follows the dataset at once even
    // though it is never shown.
    FieldDataLink::loadOnlyWhenShown(window);

    customers.next(); // never shown yet: it waits too
    EXPECT_EQ(name->text(), QStringLiteral("顧客1"));
    EXPECT_EQ(elsewhere->text(), QStringLiteral("顧客2")); // not a waiting window
    showWindow();
    EXPECT_EQ(name->text(), QStringLiteral("顧客2"));
    EXPECT_EQ(label->text(), QStringLiteral("顧客2"));

    panel->hide(); // a hidden part of a shown window follows at once
    customers.next();
    EXPECT_EQ(label->text(), QStringLiteral("顧客3"));

    window->hide(); // a move and a change of the data while hidden, loaded before the window shows
    customers.first();
    database.execute(QStringLiteral("UPDATE KOKYAKU SET NAME = 'あ' WHERE ID = 1"));
    customers.refresh();
    EXPECT_EQ(name->text(), QStringLiteral("顧客3"));
    // Loads every waiting control of the window at once, hidden panel included, while the window
    // itself stays hidden.
    FieldDataLink::loadWaiting(window);
    EXPECT_EQ(name->text(), QStringLiteral("あ"));
    EXPECT_EQ(label->text(), QStringLiteral("あ")); // in a hidden panel too

    // Loading on demand still loads at once.
    customers.next();
    // Reloading one link loads only that control: after first() and next() it shows record 2,
    // while the label waits until the window is shown.
    name->dataLink()->reload();
    EXPECT_EQ(name->text(), QStringLiteral("顧客2"));
    EXPECT_EQ(label->text(), QStringLiteral("あ"));
    window->show();
    EXPECT_EQ(label->text(), QStringLiteral("顧客2"));
}

TEST_F(DataAwareTest, RadioGroupStoresValuesThatDifferFromItsItems)
{
    db::Table bicycles(&database);
    bicycles.setTableName(QStringLiteral("BICYCLE.DB"));
    bicycles.open();
    db::DataSource bicycleSource(&bicycles);
    auto *kind = add(new DBRadioGroup);
    kind->setDataSource(&bicycleSource);
    kind->setDataField(QStringLiteral("SYASHUBETU"));
    // The second item shows a half-width spelling but stores a full-width one, which is what the
    // field is checked against below.
    kind->setItems({QStringLiteral("実用"), QStringLiteral("ｽﾎﾟｰﾂ"), QStringLiteral("ミ ニ")},
                   {QStringLiteral("実用"), QStringLiteral("スポーツ"), QStringLiteral("ミ ニ")}, 3);

    bicycles.append();
    bicycles.fieldByName(QStringLiteral("TOUROKU_NO"))->setAsString(QStringLiteral("A1"));
    // The table is appending, so choosing an item writes the item's stored value into the field at
    // once.
    kind->setItemIndex(1);
    EXPECT_EQ(bicycles.fieldByName(QStringLiteral("SYASHUBETU"))->asString(), QStringLiteral("スポーツ"));
    bicycles.post();
    EXPECT_EQ(kind->itemIndex(), 1);
    EXPECT_EQ(kind->value(), QStringLiteral("スポーツ"));

    // Outside edit mode a click changes nothing.
    kind->setItemIndex(0);
    EXPECT_EQ(kind->itemIndex(), 1);
    EXPECT_EQ(bicycles.fieldByName(QStringLiteral("SYASHUBETU"))->asString(), QStringLiteral("スポーツ"));

    // A stored value that no item has checks none; another spelling of an item's value checks the item,
    // and a click still stores the item's own value.
    database.execute(QStringLiteral("UPDATE BICYCLE SET SYASHUBETU = 'ｽﾎﾟｰﾂ'"));
    bicycles.refresh();
    EXPECT_EQ(kind->itemIndex(), -1);
    // Gives item 1 a second stored spelling to match, so the half-width value now checks it.
    kind->addSpelling(1, QStringLiteral("ｽﾎﾟｰﾂ"));
    EXPECT_EQ(kind->itemIndex(), 1);
    bicycles.edit();
    // Moving to item 2 and back shows that a click stores the item's own value, not the spelling
    // that matched.
    kind->setItemIndex(2);
    kind->setItemIndex(1);
    EXPECT_EQ(bicycles.fieldByName(QStringLiteral("SYASHUBETU"))->asString(), QStringLiteral("スポーツ"));
    // cancel() brings back the half-width stored value, which still checks item 1 through its
    // spelling.
    bicycles.cancel();
    EXPECT_EQ(kind->itemIndex(), 1);
    bicycles.close();
}

TEST_F(DataAwareTest, CheckBoxStoresYAndN)
{
    db::Table info(&database);
    info.setTableName(QStringLiteral("INFO.DB"));
    info.open();
    db::DataSource infoSource(&info);
    auto *box = add(new DBCheckBox);
    box->setDataSource(&infoSource);
    box->setDataField(QStringLiteral("Nenga"));
    // Not editing, so the click is undone and the box stays unchecked.
    box->click();
    EXPECT_FALSE(box->isChecked()); // not editing
    // In append mode a check stores "Y" and an uncheck stores "N".
    info.append();
    box->click();
    EXPECT_EQ(info.fieldByName(QStringLiteral("Nenga"))->asString(), QStringLiteral("Y"));
    box->click();
    EXPECT_EQ(info.fieldByName(QStringLiteral("Nenga"))->asString(), QStringLiteral("N"));
    EXPECT_FALSE(box->isChecked());
    info.cancel();
    info.close();
}

TEST_F(DataAwareTest, LookupComboShowsOneFieldAndStoresAnother)
{
    // Code 7 is inserted before code 3, which lets the combo's order be compared with the list
    // dataset's order.
    database.execute(QStringLiteral("INSERT INTO HOKEN_CONP (HC_CODE, H_CONPANY) VALUES (7, '東海損保'), (3, '浜松火災')"));
    db::Table companies(&database);
    companies.setTableName(QStringLiteral("HOKEN_CONP.DB"));
    companies.open();
    // Moved to the last record so the check below shows the combo fills its list without moving
    // this cursor.
    companies.last();
    db::DataSource companySource(&companies);
    db::Table policies(&database);
    policies.setTableName(QStringLiteral("HOKEN.DB"));
    policies.open();
    db::DataSource policySource(&policies);

    auto *company = add(new DBLookupComboBox);
    company->setDataSource(&policySource);
    company->setDataField(QStringLiteral("HC_CODE"));
    company->setListSource(&companySource, QStringLiteral("HC_CODE"), QStringLiteral("H_CONPANY"));
    ASSERT_EQ(company->count(), 2);
    EXPECT_EQ(company->itemText(0), QStringLiteral("浜松火災")); // the list dataset's order, its cursor untouched
    EXPECT_EQ(companies.recNo(), 2);
    // No policy record exists yet, so no item is current.
    EXPECT_EQ(company->currentIndex(), -1);

    policies.append();
    // Qt emits activated only for a user's choice, not for setCurrentIndex, so the test emits it
    // to make the combo store the code of item 1, which is 7.
    company->setCurrentIndex(1);
    Q_EMIT company->activated(1);
    EXPECT_EQ(policies.fieldByName(QStringLiteral("HC_CODE"))->asInteger(), 7);
    // A change of the field goes the other way: code 3 makes the combo show its company.
    policies.fieldByName(QStringLiteral("HC_CODE"))->setAsInteger(3);
    EXPECT_EQ(company->currentText(), QStringLiteral("浜松火災"));
    policies.cancel();
    policies.close();
    companies.close();
}

TEST_F(DataAwareTest, NavigatorButtonsFollowTheDatasetAndDeletionIsConfirmed)
{
    auto *navigator = add(new DBNavigator);
    navigator->setDataSource(&source);
    // One character per button, in enum order from First to Cancel, "1" meaning enabled.
    auto enabled = [&] {
        QString states;
        for (int b = DBNavigator::First; b <= DBNavigator::Cancel; ++b)
            states += navigator->button(DBNavigator::Button(b))->isEnabled() ? QLatin1Char('1') : QLatin1Char('0');
        return states;
    };
    //                 first prior next last insert delete edit post cancel
    EXPECT_EQ(enabled(), QStringLiteral("000010100"));
    addCustomers(3);
    // On the first of three records, first and prior are off, post and cancel stay off until
    // editing.
    EXPECT_EQ(enabled(), QStringLiteral("001111100"));
    navigator->click(DBNavigator::Last);
    EXPECT_EQ(customers.recNo(), 3);
    EXPECT_EQ(enabled(), QStringLiteral("110011100"));
    navigator->click(DBNavigator::Edit);
    // While editing, edit is off and post and cancel are on; every move button is on too.
    EXPECT_EQ(enabled(), QStringLiteral("111111011"));

    QList<DBNavigator::Button> asked;
    // Returning false keeps the button from acting, so the first Cancel is vetoed and the record
    // stays in edit mode.
    navigator->setBeforeAction([&](DBNavigator::Button button) {
        asked.append(button);
        return button != DBNavigator::Cancel;
    });
    navigator->click(DBNavigator::Cancel);
    EXPECT_TRUE(customers.isEditing());
    // With the callback cleared the second Cancel acts and is not recorded, so only one button was
    // asked about.
    navigator->setBeforeAction({});
    navigator->click(DBNavigator::Cancel);
    EXPECT_EQ(asked, QList<DBNavigator::Button>{DBNavigator::Cancel});

    // The queued answer replies to the confirmation; Cancel keeps all three records and Ok deletes
    // one.
    messages.queue(msg::Answer::Cancel);
    navigator->click(DBNavigator::Delete);
    EXPECT_EQ(messages.lastText(), QStringLiteral("ﾚｺｰﾄﾞを削除してもよいですか？"));
    EXPECT_EQ(customers.recordCount(), 3);
    messages.queue(msg::Answer::Ok);
    navigator->click(DBNavigator::Delete);
    EXPECT_EQ(customers.recordCount(), 2);

    // Re-bound to another data source, the buttons follow that one.
    db::Table family(&database);
    family.setTableName(QStringLiteral("Kazoku.db"));
    family.open();
    db::DataSource familySource(&family);
    navigator->setDataSource(&familySource);
    EXPECT_EQ(enabled(), QStringLiteral("000010100"));
    // familySource and family are locals that go before the navigator, which lives until the
    // fixture deletes the window, so the navigator is unbound first.
    navigator->setDataSource(nullptr);
    family.close();
}

TEST_F(DataAwareTest, GridFollowsTheDatasetAndEditsTheCurrentRow)
{
    addCustomers(5);
    auto *grid = add(new DBGrid);
    grid->setColumns({{QStringLiteral("ID"), QStringLiteral("顧客ｺｰﾄﾞ"), {}, true, InputMode::Off, 0},
                      {QStringLiteral("NAME"), QStringLiteral("氏名"), {}, false, InputMode::Hiragana, 0},
                      {QStringLiteral("KANA"), QStringLiteral("フリガナ"), {QStringLiteral("ｱ"), QStringLiteral("ｲ")}, false,
                       InputMode::HalfKatakana, 0}});
    grid->setDataSource(&source);
    // Record 3, at row 2, is painted yellow and record 4 white, so odd records take the first
    // colour.
    grid->setRowBackgrounds(QColor(Qt::yellow), QColor(Qt::white));
    grid->setSelectedCellColors(Qt::white, QColor(Qt::darkBlue));
    showWindow();
    QAbstractItemModel *model = grid->model();
    EXPECT_EQ(model->rowCount(), 5);
    EXPECT_EQ(model->index(3, 1).data().toString(), QStringLiteral("顧客4"));
    EXPECT_EQ(model->headerData(1, Qt::Horizontal).toString(), QStringLiteral("氏名"));
    // The colours as painted: the rows by record number, the selected cell in its own colours.
    auto painted = [&](int row, int column) {
        const QRect cell = grid->visualRect(model->index(row, column));
        const QImage image = grid->viewport()->grab().toImage();
        // Cells wider than the viewport are sampled 4 pixels inside the image's right edge.
        return image.pixelColor(std::min(cell.center().x(), image.width() - 4), cell.center().y()); // beside the text
    };
    EXPECT_EQ(painted(2, 1), QColor(Qt::yellow)); // record 3
    EXPECT_EQ(painted(3, 1), QColor(Qt::white));  // record 4
    // The selected cell, under the style's faint focus tint.
    const QColor selected = painted(0, 0);
    // The sum of the distances from (0, 0, 128) may be at most 32, leaving room for the focus
    // tint.
    EXPECT_LE(std::abs(selected.red()) + std::abs(selected.green()) + std::abs(selected.blue() - 128), 32) << selected.name().toStdString();

    // Rows count from 0 and records from 1: record 4 is row 3, and choosing row 1 moves the
    // dataset to record 2.
    customers.setRecNo(4);
    EXPECT_EQ(grid->currentIndex().row(), 3);
    grid->setCurrentIndex(model->index(1, 1));
    EXPECT_EQ(customers.recNo(), 2);
    EXPECT_EQ(grid->selectedFieldName(), QStringLiteral("NAME"));
    // The cell chosen with another row and column is the current one, and a move keeps its column.
    EXPECT_EQ(grid->currentIndex(), model->index(1, 1));
    // Down then Up move the record while the column stays 1.
    for (const auto &[key, row] : {std::pair{Qt::Key_Down, 2}, std::pair{Qt::Key_Up, 1}}) {
        QTest::keyClick(grid, key);
        EXPECT_EQ(grid->currentIndex(), model->index(row, 1));
        EXPECT_EQ(grid->selectedIndex(), 1);
    }

    // Not editing: F2 and typing open no editor.
    grid->setFocus();
    // F2 opens no editor until the dataset is editing.
    QTest::keyClick(grid, Qt::Key_F2);
    EXPECT_FALSE(grid->isEditorOpen());
    customers.edit();
    QTest::keyClick(grid, Qt::Key_F2);
    ASSERT_TRUE(grid->isEditorOpen());
    // The editor takes the focus, so the typed "X" is appended to "顧客2".
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("X"));
    // Moving to the next cell writes the editor's text into NAME and goes to column 2, the KANA
    // column with its pick list.
    grid->moveToNextCell(); // Enter as Tab
    EXPECT_EQ(grid->selectedIndex(), 2);
    EXPECT_EQ(customers.fieldByName(QStringLiteral("NAME"))->asString(), QStringLiteral("顧客2X"));
    ASSERT_TRUE(grid->dropDownPickList());
    customers.post();
    EXPECT_FALSE(grid->isEditorOpen());

    // An inserted record shows as an extra row at the current position until it is cancelled.
    customers.insert();
    EXPECT_EQ(model->rowCount(), 6);
    EXPECT_EQ(grid->currentIndex().row(), 1);
    EXPECT_EQ(model->index(2, 1).data().toString(), QStringLiteral("顧客2X"));
    customers.cancel();
    EXPECT_EQ(model->rowCount(), 5);
    EXPECT_GE(grid->visibleRowCount(), 1);

    // Titles are given in column order, so two titles rename only the first two columns.
    grid->setColumnTitles({QStringLiteral("コード"), QStringLiteral("名前")});
    EXPECT_EQ(model->headerData(1, Qt::Horizontal).toString(), QStringLiteral("名前"));
}

TEST_F(DataAwareTest, CalendarOpensOnTheDateOfItsFieldElseOnTodayAfterTheFocus)
{
    addCustomers(3);
    // Records 1 and 2 get dates; record 3 has none, which is the case that opens on today.
    database.execute(QStringLiteral("UPDATE KOKYAKU SET RGIST_DATE = '2020-01-15' WHERE ID = 1"));
    database.execute(QStringLiteral("UPDATE KOKYAKU SET RGIST_DATE = '1999-11-30' WHERE ID = 2"));
    customers.refresh();
    auto *picker = add(new DatePicker);
    picker->setField(&source, QStringLiteral("RGIST_DATE"));
    // The button's own date is set first so the focus below visibly replaces it with today.
    picker->setDate(QDate(2001, 2, 3));
    showWindow();
    picker->setFocus(); // the focus sets the button's own date to today
    const QDate today = QDate::currentDate();
    const struct {
        int recNo;
        QDate shown;
    } cases[] = {{1, QDate(2020, 1, 15)}, {2, QDate(1999, 11, 30)}, {3, today}};
    for (const auto &c : cases) {
        customers.setRecNo(c.recNo);
        // Opens the menu under the picker, the way the button would.
        picker->menu()->popup(picker->mapToGlobal(QPoint(0, picker->height())));
        QCalendarWidget *calendar = picker->calendar();
        EXPECT_EQ(calendar->yearShown(), c.shown.year()) << c.recNo;
        EXPECT_EQ(calendar->monthShown(), c.shown.month()) << c.recNo;
        EXPECT_EQ(calendar->selectedDate(), c.shown) << c.recNo;
        // Paging to 1990 here must not show in the next case, which opens on its own record's
        // date.
        calendar->setCurrentPage(1990, 6); // paging away is forgotten when the calendar closes
        picker->menu()->hide();
    }
}

TEST_F(DataAwareTest, FocusManagerMovesByEnterSkipsControlsAndHandsKeysToTheWindowFirst)
{
    auto *first = add(new QLineEdit);
    auto *skipped = add(new QLineEdit);
    auto *last = add(new QLineEdit);
    // Marked before the manager is created, so Enter moves from first straight to last.
    FocusManager::skip(skipped);
    FocusManager focus(window);
    int seen = 0;
    // Shift and Control presses are not counted, so seen counts only the four Return presses;
    // returning true for F9 would keep that key from the control, and F9 is never pressed.
    focus.setKeyHandler([&](QKeyEvent *event, QWidget *) {
        if (event->key() != Qt::Key_Shift && event->key() != Qt::Key_Control)
            ++seen;
        return event->key() == Qt::Key_F9;
    });
    showWindow();
    first->setFocus();
    QTest::keyClick(first, Qt::Key_Return);
    EXPECT_EQ(QApplication::focusWidget(), last);
    // By default Shift+Enter moves forward like Enter, wrapping from last to first.
    QTest::keyClick(last, Qt::Key_Return, Qt::ShiftModifier);
    EXPECT_EQ(QApplication::focusWidget(), first); // Shift+Enter acts as Enter by default (wraps)
    // From now on Shift+Enter moves back, wrapping from first to last.
    focus.setShiftEnterMovesBack(true);
    QTest::keyClick(first, Qt::Key_Return, Qt::ShiftModifier);
    EXPECT_EQ(QApplication::focusWidget(), last);
    // Ctrl+Enter does not move the focus.
    QTest::keyClick(last, Qt::Key_Return, Qt::ControlModifier);
    EXPECT_EQ(QApplication::focusWidget(), last);
    EXPECT_EQ(seen, 4);
    // The window's handler sees every key first and may keep it from the control or replace it.
    focus.setKeyHandler([&](QKeyEvent *event, QWidget *target) {
        if (event->key() == Qt::Key_B)
            return true;
        if (event->text() == QLatin1String("c")) {
            FocusManager::sendKey(target, Qt::Key_C, QStringLiteral("C"));
            return true;
        }
        return false;
    });
    QTest::keyClicks(last, QStringLiteral("abc"));
    EXPECT_EQ(last->text(), QStringLiteral("aC"));
}

} // namespace
