/*
 * Drives the form that edits the data module's maker and insurer tables the way a user would: key
 * clicks, clicks on the navigator and the tab bar, and a modal search dialog answered from a
 * timer. It then checks the tables' states and fields, the status bar panels and the messages the
 * DataTest fixture records. The fixture builds the form on first use. addMakers puts rows in with
 * SQL and refreshes the table before the form is shown. Each test shows the form and waits for it
 * to become active before typing, because every key goes to whichever widget has the focus at that
 * moment.
 */
#include "bikemodule.h"
#include "datatest.h"
#include "dbgrid.h"
#include "dbnavigator.h"
#include "statusbar.h"
#include "torihikiform.h"

#include "field.h"
#include "table.h"

#include <QAbstractButton>
#include <QAction>
#include <QToolButton>
#include <QApplication>
#include <QScopeGuard>
#include <QComboBox>
#include <QLineEdit>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

namespace {

class TorihikiFormTest : public DataTest {
protected:
    ~TorihikiFormTest() override { m_form.reset(); }

    TorihikiForm &form()
    {
        // Built on first use, so rows added by addMakers beforehand are already in the table when
        // the form is constructed.
        if (!m_form)
            m_form = std::make_unique<TorihikiForm>(module());
        return *m_form;
    }
    void show()
    {
        form().show();
        form().activateWindow();
        // ASSERT in a void helper returns only from the helper, so a window that never becomes
        // active fails the test while the caller goes on running.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&form()));
    }
    template <typename T>
    T *child(const char *name) { return form().findChild<T *>(QString::fromLatin1(name)); }
    QWidget *focused() { return QApplication::focusWidget(); }
    // The receiver is decided at the moment of the call, so a preceding click, page change or
    // setFocus chooses where the key lands.
    void key(Qt::Key k, Qt::KeyboardModifiers mods = Qt::NoModifier) { QTest::keyClick(focused(), k, mods); }
    // Each key to the control that has the focus then (the first key typed into a grid opens its editor).
    void type(const QString &text)
    {
        // Each character passes through QChar::toLatin1, so only Latin-1 text types correctly; the
        // tests type ASCII names and postal codes.
        for (const QChar c : text)
            QTest::keyClick(focused(), c.toLatin1());
    }
    // The tests read panel 0 for hints, panel 1 for the edit state and panel 2 for the record
    // count and position.
    QString panel(int n) { return child<StatusBar>("StatusBar1")->panelText(n); }
    // Inserts into whichever data source the navigator is bound to at the time: makers at first,
    // insurers after showInsurers.
    void insertWithNavigator() { QTest::mouseClick(child<DBNavigator>("DBNavigator1")->button(DBNavigator::Insert), Qt::LeftButton); }
    void showInsurers()
    {
        QTabBar *tabs = child<QTabWidget>("PageControl1")->tabBar();
        // Clicks the second tab instead of setting the index, so the form's own handling of a tab
        // change runs, including the save question tested last.
        QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(1).center());
    }
    // Lets the grid open its cell editor, which it does once it has settled on the cell.
    void settle() { QTest::qWait(20); }

    void addMakers(const QList<std::pair<int, QString>> &makers)
    {
        for (const auto &[code, name] : makers)
            sql(QStringLiteral("INSERT INTO MAKER (M_CODE, MAKER, AGN_GOODS) VALUES (:C, :N, 'バイク')"),
                {{QStringLiteral("C"), code}, {QStringLiteral("N"), name}});
        // The refresh lets the dataset see the rows inserted by SQL, and first() puts the cursor
        // where the form shows it on opening.
        module().MakerTable()->refresh();
        module().MakerTable()->first();
    }

private:
    std::unique_ptr<TorihikiForm> m_form;
};

TEST_F(TorihikiFormTest, AMakerAndAnInsurerAreAddedWithTheirNextCodes)
{
    addMakers({{1, QStringLiteral("HONDA")}, {2, QStringLiteral("YAMAHA")}, {5, QStringLiteral("SUZUKI")}});
    show();
    EXPECT_EQ(form().windowTitle(), "取引先登録");
    EXPECT_EQ(focused(), child<DBGrid>("SyaryouDBGrid"));
    EXPECT_EQ(panel(2), "3ﾚｺｰﾄﾞ中,第 1ﾚｺｰﾄﾞ");

    insertWithNavigator();
    db::Table *makers = module().MakerTable();
    EXPECT_EQ(makers->state(), db::DatasetState::Insert);
    // With codes 1, 2 and 5 present, the new maker gets 6: one past the highest code, not the
    // first gap (3) and not count + 1 (4).
    EXPECT_EQ(makers->fieldByName(QStringLiteral("M_CODE"))->asInteger(), 6);
    EXPECT_EQ(panel(1), "編集");
    settle();
    EXPECT_EQ(child<DBGrid>("SyaryouDBGrid")->selectedFieldName(), "MAKER"); // the cursor on the name
    ASSERT_TRUE(child<DBGrid>("SyaryouDBGrid")->isEditorOpen());
    type(QStringLiteral("KAWASAKI"));
    // Posting without the goods category is refused by the data module, the record kept.
    key(Qt::Key_F9);
    EXPECT_EQ(makers->state(), db::DatasetState::Insert);
    EXPECT_EQ(messages.lastText(), "商品分類が未入力です");
    makers->fieldByName(QStringLiteral("AGN_GOODS"))->setAsString(QStringLiteral("バイク"));
    // The category is set on the field directly, so the focus is given back to the grid for the
    // next F9 to reach it.
    child<DBGrid>("SyaryouDBGrid")->setFocus();
    key(Qt::Key_F9);
    // The second F9 posts and returns the table to Browse, and the code 6 given on insert survives
    // the post.
    EXPECT_EQ(makers->state(), db::DatasetState::Browse);
    EXPECT_EQ(makers->fieldByName(QStringLiteral("MAKER"))->asString(), "KAWASAKI");
    EXPECT_EQ(makers->fieldByName(QStringLiteral("M_CODE"))->asInteger(), 6);

    // The insurers' page: the first company of an empty table gets code 1.
    showInsurers();
    EXPECT_EQ(form().currentPage(), TorihikiForm::Page::Insurers);
    EXPECT_EQ(child<DBNavigator>("DBNavigator1")->dataSource(), module().HoKenConpDataSource());
    EXPECT_EQ(focused(), child<DBGrid>("HokenDBGrid"));
    key(Qt::Key_F9); // an empty table gets a new record
    db::Table *insurers = module().HoKenConpTable();
    ASSERT_EQ(insurers->state(), db::DatasetState::Insert);
    EXPECT_EQ(insurers->fieldByName(QStringLiteral("HC_CODE"))->asInteger(), 1);
    // The EditItem and ViewItem actions follow the table's state: EditItem while inserting,
    // ViewItem after the post.
    EXPECT_TRUE(child<QAction>("EditItem")->isChecked());
    settle();
    type(QStringLiteral("TOKIO"));
    key(Qt::Key_F9);
    EXPECT_EQ(insurers->state(), db::DatasetState::Browse);
    EXPECT_EQ(insurers->recordCount(), 1);
    EXPECT_EQ(insurers->fieldByName(QStringLiteral("H_CONPANY"))->asString(), "TOKIO");
    EXPECT_TRUE(child<QAction>("ViewItem")->isChecked());
    EXPECT_EQ(messages.unanswered(), 0);
}

TEST_F(TorihikiFormTest, APostalCodeFillsTheAddressOnBothPages)
{
    show();
    // The same steps run on the makers' page with M_POST_CODE and then on the insurers' page with
    // AGN_POST_CODE, and both must fill AGN_ADDRESS.
    for (const char *field : {"M_POST_CODE", "AGN_POST_CODE"}) {
        const bool makers = QLatin1String(field) == QLatin1String("M_POST_CODE");
        if (!makers)
            showInsurers();
        DBGrid *grid = form().currentGrid();
        db::Table *table = form().currentTable();
        insertWithNavigator();
        settle();
        // The column is looked up by field name rather than by index, so the same line works on
        // either grid.
        grid->setSelectedIndex(grid->columnOfField(QString::fromLatin1(field)));
        settle();
        EXPECT_FALSE(grid->isEditorOpen()) << "the postal code opens no editor by itself";
        type(QStringLiteral("430-0946"));
        key(Qt::Key_Return);
        EXPECT_EQ(table->fieldText(QString::fromLatin1(field)), "430-0946") << field;
        EXPECT_EQ(table->fieldText(QStringLiteral("AGN_ADDRESS")), "静岡県浜松市中区元城町") << field;
        // Cancels the unposted insert, so the next pass starts in Browse and the page change
        // raises no save question.
        table->cancel();
    }
}

TEST_F(TorihikiFormTest, SearchAndFindNextWalkTheMakers)
{
    addMakers({{1, QStringLiteral("YAMAHA")}, {2, QStringLiteral("HONDA")}, {3, QStringLiteral("YAMAHA MOTOR")},
               {4, QStringLiteral("O'NEIL")}, {5, QStringLiteral("YAMAHA-2")}});
    show();
    DBGrid *grid = child<DBGrid>("SyaryouDBGrid");
    // Selects grid column 1 before searching; the dialog is then expected to preselect the
    // maker-name field.
    grid->setSelectedIndex(1);
    db::Table *makers = module().MakerTable();
    auto search = [&](const QString &value, bool exact) {
        // The dialog is modal, so its steps are queued on a zero timer that runs inside the
        // dialog's event loop once Ctrl+Z has opened it.
        QTimer::singleShot(0, [&, value, exact] {
            auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            const auto finish = qScopeGuard([dialog] {
                if (dialog->isVisible())
                    dialog->reject(); // never left open on a failure
            });
            ASSERT_TRUE(QTest::qWaitForWindowActive(dialog));
            EXPECT_EQ(dialog->findChild<QComboBox *>("ComboBox1")->currentText(), "ﾒｰｶｰ名");
            auto *edit = dialog->findChild<QLineEdit *>("Edit1");
            QTest::keyClicks(edit, value);
            // RadioButton1 asks for an exact match; without it, YAMAHA also finds YAMAHA MOTOR and
            // YAMAHA-2.
            if (exact)
                QTest::mouseClick(dialog->findChild<QAbstractButton *>("RadioButton1"), Qt::LeftButton);
            QTest::keyClick(edit, Qt::Key_Return);
        });
        QTest::keyClick(grid, Qt::Key_Z, Qt::ControlModifier);
        // The offscreen platform gives the activation back only when asked.
        form().activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&form()));
        ASSERT_EQ(focused(), grid);
    };
    auto code = [&] { return makers->fieldByName(QStringLiteral("M_CODE"))->asInteger(); };
    QAction *findNext = child<QAction>("FindNextItem");
    EXPECT_FALSE(findNext->isEnabled());

    search(QStringLiteral("YAMAHA"), false);
    EXPECT_EQ(code(), 1);
    EXPECT_TRUE(findNext->isEnabled());
    EXPECT_EQ(panel(0), "次を検索なら[Ｆ３]を押して下さい");
    // The search moves the cursor and leaves the table unfiltered.
    EXPECT_FALSE(makers->isFiltered());
    // F3 walks the remaining matches, 3 and then 5. A third F3 finds nothing, stays on 5, reports
    // it once and disables FindNextItem.
    QTest::keyClick(grid, Qt::Key_F3);
    EXPECT_EQ(code(), 3);
    QTest::keyClick(grid, Qt::Key_F3);
    EXPECT_EQ(code(), 5);
    QTest::keyClick(grid, Qt::Key_F3);
    EXPECT_EQ(code(), 5);
    EXPECT_EQ(messages.texts(), QStringList{"検索の結果ありませんでした."});
    EXPECT_FALSE(findNext->isEnabled());
    QTest::keyClick(grid, Qt::Key_F3); // disabled: nothing happens
    EXPECT_EQ(messages.texts().size(), 1);

    // A value containing a quote is still found exactly, at code 4.
    search(QStringLiteral("O'NEIL"), true);
    EXPECT_EQ(code(), 4);
    messages.clear();
    // Exact YAMAHA MOTO matches no name, since only YAMAHA MOTOR exists. The cursor stays on 4,
    // Find next stays disabled and all five rows remain.
    search(QStringLiteral("YAMAHA MOTO"), true);
    EXPECT_EQ(messages.texts(), QStringList{"該当するデータが無いか、検索ができませんでした。"});
    EXPECT_EQ(code(), 4);
    EXPECT_FALSE(findNext->isEnabled());
    EXPECT_EQ(makers->recordCount(), 5);
}

TEST_F(TorihikiFormTest, KeysMoveByNineteenRefuseDeleteOutsideEditModeAndCopyTheValueAbove)
{
    QList<std::pair<int, QString>> many;
    for (int code = 1; code <= 25; ++code)
        many.append({code, QStringLiteral("M%1").arg(code)});
    addMakers(many);
    show();
    db::Table *makers = module().MakerTable();
    auto code = [&] { return makers->fieldByName(QStringLiteral("M_CODE"))->asInteger(); };
    // Shift+F12 and Shift+F11 page forward and back, while Ctrl+F12 and Ctrl+F11 jump to the last
    // and the first record.
    key(Qt::Key_F12, Qt::ShiftModifier);
    EXPECT_EQ(code(), 20); // 19 records on, whatever the grid shows
    key(Qt::Key_F11, Qt::ShiftModifier);
    EXPECT_EQ(code(), 1);
    key(Qt::Key_F12, Qt::ControlModifier);
    EXPECT_EQ(code(), 25);
    EXPECT_EQ(panel(2), "25ﾚｺｰﾄﾞ中,第 25ﾚｺｰﾄﾞ");

    // Delete in Browse state is refused with a hint in panel 0 and one beep, and all 25 rows stay.
    key(Qt::Key_Delete);
    EXPECT_EQ(panel(0), "編集モードではありません，");
    EXPECT_EQ(messages.beeps().size(), 1);
    EXPECT_EQ(makers->recordCount(), 25);
    EXPECT_TRUE(form().isVisible()); // the refused key became an Escape for the grid, not for the form

    // Ctrl+D copies the value from the row above, but only in edit mode; in Browse it shows only
    // the message.
    key(Qt::Key_D, Qt::ControlModifier);
    EXPECT_EQ(messages.lastText(), "編集モードではありません、編集モード[F9を押す]にしてから始めてください");
    key(Qt::Key_F9);
    auto *grid = child<DBGrid>("SyaryouDBGrid");
    grid->setSelectedIndex(grid->columnOfField(QStringLiteral("MAKER")));
    // In edit mode on code 25 with the MAKER column selected, Ctrl+D takes M24 from code 24.
    key(Qt::Key_D, Qt::ControlModifier);
    EXPECT_EQ(makers->fieldByName(QStringLiteral("MAKER"))->asString(), "M24");
    // The copied value is dropped before moving to the first row.
    makers->cancel();
    key(Qt::Key_F11, Qt::ControlModifier);
    EXPECT_EQ(code(), 1);
    key(Qt::Key_F9);
    messages.clear();
    // On the first row there is no row above, so Ctrl+D reports it and MAKER keeps M1.
    key(Qt::Key_D, Qt::ControlModifier);
    EXPECT_EQ(messages.texts(), QStringList{"手前のレコードがありません"});
    EXPECT_EQ(makers->fieldByName(QStringLiteral("MAKER"))->asString(), "M1");
    makers->cancel();
}

TEST_F(TorihikiFormTest, APendingEditIsSettledBeforeThePageChangesOrTheFormCloses)
{
    addMakers({{1, QStringLiteral("HONDA")}});
    show();
    key(Qt::Key_F9);
    db::Table *makers = module().MakerTable();
    ASSERT_EQ(makers->state(), db::DatasetState::Edit);

    // The queued answer goes to the next question. Cancel to the save question keeps the makers'
    // page, tab 0 and the pending edit.
    messages.queue(msg::Answer::Cancel);
    showInsurers();
    EXPECT_EQ(messages.lastText(), "データを保存しますか？");
    EXPECT_EQ(form().currentPage(), TorihikiForm::Page::Makers);
    EXPECT_EQ(child<QTabWidget>("PageControl1")->currentIndex(), 0);
    EXPECT_EQ(makers->state(), db::DatasetState::Edit);

    // Cancel on close keeps the form open with the edit still pending.
    messages.queue(msg::Answer::Cancel);
    form().close();
    EXPECT_TRUE(form().isVisible());
    EXPECT_EQ(makers->state(), db::DatasetState::Edit);

    // No to the question lets Escape close the form, and the table ends in Browse.
    messages.queue(msg::Answer::No);
    key(Qt::Key_Escape);
    EXPECT_FALSE(form().isVisible());
    EXPECT_EQ(makers->state(), db::DatasetState::Browse);
    EXPECT_EQ(messages.unanswered(), 0);
}

} // namespace
