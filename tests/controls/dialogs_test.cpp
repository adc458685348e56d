/*
 * Drives the find and filter dialogs through real input and checks what they show and hand back.
 * Each test shows a dialog, makes it the active window and types text: plain keys for ASCII, and
 * input-method commits for other characters. It clicks child widgets found by object name, then
 * checks visibility, focus, the entries in the `messages` log and the dialog's result. The find
 * tests share a fixture that opens KOKYAKU.DB in a data folder under the test home and binds it to
 * a three-column grid, whose titles fill the dialog's column list. The filter tests walk a table
 * of caller layouts.
 */
#include "biketest.h"
#include "dbgrid.h"
#include "filterform.h"
#include "finddlgform.h"

#include "catalogue.h"
#include "database.h"
#include "datasource.h"
#include "table.h"

#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

namespace {

// Keys go to whichever widget holds focus, so the tests follow the dialog's own focus moves
// instead of aiming at a fixed widget.
QWidget *focused() { return QApplication::focusWidget(); }

// Latin text as keys; other text committed by the input method, as a Japanese user enters it.
void typeText(const QString &text)
{
    for (const QChar c : text) {
        // ASCII is sent as key clicks, where `toLatin1` is exact. Any other character is committed
        // by its own input-method event, one per character, because a key click cannot carry it.
        if (c.unicode() < 0x80) {
            QTest::keyClick(focused(), c.toLatin1());
        } else {
            QInputMethodEvent commit;
            commit.setCommitString(c);
            QCoreApplication::sendEvent(focused(), &commit);
        }
    }
}

template <typename T>
T *child(QWidget *dialog, const char *name)
{
    // `findChild` searches recursively by object name and returns null when nothing matches. A
    // renamed widget therefore crashes the test where the result is dereferenced.
    return dialog->findChild<T *>(QString::fromLatin1(name));
}

void click(QWidget *dialog, const char *name)
{
    QTest::mouseClick(child<QAbstractButton>(dialog, name), Qt::LeftButton);
}

void showActive(QDialog &dialog)
{
    dialog.show();
    dialog.activateWindow();
    // A fatal assertion inside a void helper leaves only this helper, not the calling test, which
    // then goes on against an inactive window.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
}

class FindDlgFormTest : public BikeTest {
protected:
    FindDlgFormTest()
    {
        // The folder must exist before the database is pointed at it and opened.
        db::catalogue::createDatabaseFolder(homePath(QStringLiteral("data")));
        database.setFolder(homePath(QStringLiteral("data")));
        database.open();
        customers.setTableName(QStringLiteral("KOKYAKU.DB"));
        customers.open();
        source.setDataset(&customers);
        grid.setDataSource(&source);
        QList<DBGridColumn> columns;
        for (const char *field : {"ID", "NAME", "TEL"})
            columns.append({QString::fromLatin1(field), QString::fromLatin1(field), {}});
        // The second column gets a title that differs from its field NAME. The tests then check
        // that the dialog maps a chosen title back to its field.
        columns[1].title = QStringLiteral("氏　名");
        grid.setColumns(columns);
    }
    // Tear-down is in the reverse order of opening: the table is closed before its database.
    ~FindDlgFormTest() override
    {
        customers.close();
        database.close();
    }

    // Declaration order matters: `customers` is built with `&database`, so the database must be
    // constructed first and destroyed last.
    db::Database database;
    db::Table customers{&database};
    db::DataSource source;
    DBGrid grid;
};

TEST_F(FindDlgFormTest, PreselectsTheColumnAndHandsBackTheChosenOne)
{
    FindDlgForm dialog;
    dialog.setGrid(&grid, QStringLiteral("氏　名"));
    showActive(dialog);
    auto *combo = child<QComboBox>(&dialog, "ComboBox1");
    EXPECT_EQ(dialog.windowTitle(), "検索");
    // One entry per grid column.
    EXPECT_EQ(combo->count(), 3);
    EXPECT_EQ(combo->currentText(), "氏　名");
    EXPECT_EQ(focused(), child<QLineEdit>(&dialog, "Edit1"));
    EXPECT_TRUE(child<QRadioButton>(&dialog, "RadioButton2")->isChecked());

    // The value is required first.
    click(&dialog, "FindButton");
    EXPECT_TRUE(dialog.isVisible());
    // The dialog stays open and reports through the log instead of returning.
    EXPECT_EQ(messages.lastText(), "[検索する値] 項目に文字列がありません。値を入力してから検索してください。");
    EXPECT_EQ(messages.messages().last().kind, msg::Kind::Confirmation);

    // Another column, an exact match.
    typeText(QStringLiteral("053-1234"));
    // Index 2 is the TEL column, so the result must carry field name TEL, not its title.
    combo->setCurrentIndex(2);
    click(&dialog, "RadioButton1");
    QTest::keyClick(focused(), Qt::Key_Return); // the search button is the default
    EXPECT_FALSE(dialog.isVisible());
    const TFindData &find = dialog.result();
    EXPECT_TRUE(find.done);
    EXPECT_EQ(find.columnIndex, 2);
    EXPECT_EQ(find.fieldName, "TEL");
    EXPECT_EQ(find.value, "053-1234");
    // RadioButton1 was checked here, and it gives match kind 0. RadioButton2 was the preset.
    EXPECT_EQ(find.matchKind, 0);
    // `lastFind` is static and keeps the finished search after the dialog is gone.
    EXPECT_EQ(FindDlgForm::lastFind().value, "053-1234");
}

TEST_F(FindDlgFormTest, ATypedTitleThatIsNoColumnIsRefusedAndEscapeCancels)
{
    FindDlgForm dialog;
    dialog.setGrid(&grid, QStringLiteral("TEL"));
    showActive(dialog);
    // The apostrophe and the non-ASCII characters exercise both branches of `typeText`.
    typeText(QStringLiteral("山'田"));
    auto *combo = child<QComboBox>(&dialog, "ComboBox1");
    combo->setFocus();
    // The combo is editable. Selecting all makes the typed title replace its text.
    combo->lineEdit()->selectAll();
    typeText(QStringLiteral("住所"));
    click(&dialog, "FindButton");
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(messages.lastText(), "「住所」という項目はありません。項目名は一覧から選んでください。");
    EXPECT_FALSE(dialog.result().done);

    QTest::keyClick(focused(), Qt::Key_Escape);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_FALSE(dialog.result().done);
    EXPECT_FALSE(FindDlgForm::lastFind().done);
}

class FilterFormTest : public BikeTest {};

TEST_F(FilterFormTest, EachCallerLayoutShowsItsLines)
{
    // `group` and `lastDay` are the visibility of GroupBox1 and Edit2. `fuzzyEnabled` is both
    // RadioButton2's enabled state and the starting `fuzzy()` value.
    struct Case {
        const char *what;
        std::function<void(FilterForm &)> use;
        const char *caption, *label;
        bool group, lastDay, fuzzyEnabled;
        const char *exact, *fuzzy;
    };
    // Only the date field disables the fuzzy choice, and only the period shows Edit2. Add item,
    // rename item and period hide the group box.
    const Case cases[] = {
        {"text field", [](FilterForm &f) { f.useFieldFilter(QStringLiteral("氏　名"), true); }, "項目ﾌｨﾙﾀ",
         "氏　名 に対するﾌｨﾙﾀの条件", true, false, true, "完全一致(&E)", "あいまい(&P)"},
        {"date field", [](FilterForm &f) { f.useFieldFilter(QStringLiteral("誕生日"), false); }, "項目ﾌｨﾙﾀ",
         "誕生日 に対するﾌｨﾙﾀの条件", true, false, false, "完全一致(&E)", "あいまい(&P)"},
        {"add item", [](FilterForm &f) { f.useAddInterestItem(); }, "情報項目の追加", "文字数は８字以内にしてください。", false,
         false, true, "完全一致(&E)", "あいまい(&P)"},
        {"rename item", [](FilterForm &f) { f.useRenameInterestItem(); }, "情報項目の変更", "文字数は８字以内にしてください。",
         false, false, true, "完全一致(&E)", "あいまい(&P)"},
        {"years", [](FilterForm &f) { f.useYearsOrMonths(QStringLiteral("入学")); }, "入学", "注意：半角数字で入力して下さい.",
         true, false, true, "何年目(&E)", "何ヶ月(&P)"},
        {"text", [](FilterForm &f) { f.useText(QStringLiteral("住所")); }, "住所", "全角・半角に気を付けて入力して下さい.", true,
         false, true, "完全一致(&E)", "あいまい(&P)"},
        {"period", [](FilterForm &f) { f.usePeriod(QStringLiteral("登録日")); }, "登録日",
         "「期間設定」初日を記入して下さい. 注意：半角入力", false, true, true, "完全一致(&E)", "あいまい(&P)"},
    };
    for (const Case &c : cases) {
        // A fresh dialog per case, so settings from one `use` call cannot leak into the next.
        FilterForm dialog;
        c.use(dialog);
        // Plain `show` is enough: these checks need visible widgets but no active window.
        dialog.show();
        EXPECT_EQ(dialog.windowTitle(), QString::fromUtf8(c.caption)) << c.what;
        EXPECT_EQ(child<QLabel>(&dialog, "Label1")->text(), QString::fromUtf8(c.label)) << c.what;
        EXPECT_EQ(child<QGroupBox>(&dialog, "GroupBox1")->isVisible(), c.group) << c.what;
        EXPECT_EQ(child<QLineEdit>(&dialog, "Edit2")->isVisible(), c.lastDay) << c.what;
        EXPECT_EQ(child<QRadioButton>(&dialog, "RadioButton2")->isEnabled(), c.fuzzyEnabled) << c.what;
        EXPECT_EQ(dialog.fuzzy(), c.fuzzyEnabled) << c.what; // fuzzy at start, exact where fuzzy is not offered
        EXPECT_EQ(child<QRadioButton>(&dialog, "RadioButton1")->text(), QString::fromUtf8(c.exact)) << c.what;
        EXPECT_EQ(child<QRadioButton>(&dialog, "RadioButton2")->text(), QString::fromUtf8(c.fuzzy)) << c.what;
    }
}

TEST_F(FilterFormTest, PeriodWithoutALastDayKeepsTheFocusOnTheLastDay)
{
    FilterForm dialog;
    dialog.usePeriod(QStringLiteral("登録日"));
    showActive(dialog);
    EXPECT_EQ(focused(), child<QLineEdit>(&dialog, "Edit1"));
    // With Edit1 empty, Return is refused and focus is expected to stay on the first day.
    QTest::keyClick(focused(), Qt::Key_Return); // OK is the default button
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(messages.lastText(), "入力項目が未入力です.");
    EXPECT_EQ(focused(), child<QLineEdit>(&dialog, "Edit1"));

    typeText(QStringLiteral("2024/04/01"));
    QTest::keyClick(focused(), Qt::Key_Return);
    EXPECT_TRUE(dialog.isVisible());
    // Exactly one new message, a warning, whose text is not checked. Focus then moves on to the
    // last-day edit.
    EXPECT_EQ(messages.texts().size(), 2);
    EXPECT_EQ(messages.messages().last().kind, msg::Kind::Warning);
    EXPECT_EQ(focused(), child<QLineEdit>(&dialog, "Edit2"));

    typeText(QStringLiteral("2024/04/30"));
    QTest::keyClick(focused(), Qt::Key_Return);
    EXPECT_FALSE(dialog.isVisible());
    // The dialog accepts only once both days are filled. It hands them back separately through
    // `text` and `lastDay`.
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.text(), "2024/04/01");
    EXPECT_EQ(dialog.lastDay(), "2024/04/30");
}

TEST_F(FilterFormTest, AnEmptyNewInterestItemIsRefusedAndCancelClosesWithoutChecks)
{
    FilterForm dialog;
    dialog.useAddInterestItem();
    showActive(dialog);
    QTest::keyClick(focused(), Qt::Key_Return);
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(messages.texts(), QStringList{"未入力です"});
    EXPECT_EQ(focused(), child<QLineEdit>(&dialog, "Edit1"));
    QTest::keyClick(focused(), Qt::Key_Escape);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    // Escape adds no message: cancelling skips the input checks.
    EXPECT_EQ(messages.texts().size(), 1);

    // A field filter with a value: fuzzy as chosen.
    FilterForm filter;
    filter.useFieldFilter(QStringLiteral("氏　名"), true);
    showActive(filter);
    // All ASCII, so this is typed entirely with key clicks.
    typeText(QStringLiteral("O'Brien"));
    QTest::keyClick(focused(), Qt::Key_Return);
    EXPECT_EQ(filter.result(), QDialog::Accepted);
    EXPECT_EQ(filter.text(), "O'Brien");
    // The text field filter starts fuzzy, as in the layout table, and Return keeps that choice.
    EXPECT_TRUE(filter.fuzzy());
}

} // namespace
