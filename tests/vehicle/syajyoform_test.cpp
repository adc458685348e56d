/*
 * Tests the vehicle browser, which has pages for mopeds (VOVA), bicycles and motorcycles and a
 * fourth, read-only page for a SQL selection held in SyasekiQuery. The fixture seeds three
 * customers, three mopeds, one bicycle and one motorcycle, and creates the browser only when
 * form() is first called. Tests reach widgets and menu actions by object name, send keys to
 * whichever widget has focus, and answer modal dialogs through zero-delay timers set up before the
 * action that opens them. Window requests to the card, customer and insurance windows are caught
 * with handlers in the window registry. The destructor replaces those handlers before the forms
 * are destroyed.
 */
#include "bikemodule.h"
#include "formsite.h"
#include "datatest.h"
#include "errors.h"
#include "dbgrid.h"
#include "kokjyoform.h"
#include "statusbar.h"
#include "syajyoform.h"
#include "windowregistry.h"

#include "datasource.h"
#include "field.h"
#include "query.h"
#include "table.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>

namespace {

// The message shown when a row of the selection names a vehicle that no table holds.
const QString kNotRegistered = QStringLiteral("登録されていません、確認して下さい。");

class SyaJyoFormTest : public DataTest {
protected:
    // Customer 1 owns mopeds G-1 and G-3, customer 2 owns G-2 and the bicycle, and customer 3 owns
    // the motorcycle. Every vehicle table and the customer table are refreshed to show these rows.
    SyaJyoFormTest()
    {
        for (int id = 1; id <= 3; ++id)
            sql(QStringLiteral("INSERT INTO KOKYAKU (ID, NAME) VALUES (:ID, :N)"),
                {{QStringLiteral("ID"), id}, {QStringLiteral("N"), QStringLiteral("顧客%1").arg(id)}});
        // Mopeds: two of customer 1, one of customer 2; model names holding a quote mark and a %.
        const struct {
            // One moped's model name holds double quotes and another's a percent sign, so search
            // and filters can be checked for treating values as plain data.
            const char *syaseki, *syaryou, *shamei;
            int id;
        } mopeds[] = {{"G-1", "浜松市あ1", "ZRX\"Ⅱ\"", 1}, {"G-2", "浜松市あ2", "100%", 2}, {"G-3", "浜松市あ3", "ZRX", 1}};
        for (const auto &m : mopeds)
            sql(QStringLiteral("INSERT INTO VOVA (SYASEKI_NO, SYARYOU_NO, SHAMEI, TOUROKU_DATE, ID) VALUES (:S, :R, :M, '2020-01-01', :ID)"),
                {{QStringLiteral("S"), QString::fromUtf8(m.syaseki)}, {QStringLiteral("R"), QString::fromUtf8(m.syaryou)},
                 {QStringLiteral("M"), QString::fromUtf8(m.shamei)}, {QStringLiteral("ID"), m.id}});
        sql(QStringLiteral("INSERT INTO BICYCLE (TOUROKU_NO, SYATAI_NO, TOUROKU_DATE, ID) VALUES ('B-1', 'X1', '2020-01-01', 2)"));
        sql(QStringLiteral("INSERT INTO BIGBIKE (SYATAI_NO, SYARYOU_NO, TOUROKU_DATE, ID) VALUES ('K-1', '浜松 い 9', '2020-01-01', 3)"));
        for (db::Table *t : vehicles())
            t->refresh();
        module().KokyakuTable()->refresh();
    }
    // Registers an empty handler for each window these tests hook, so a lambda that captured a
    // test's locals cannot be called after the test ends. The customer form is destroyed before
    // the browser.
    ~SyaJyoFormTest() override
    {
        for (auto window : {windows::Window::CustomerEntry, windows::Window::VehicleBrowser, windows::Window::VehicleCard,
                            windows::Window::Insurance})
            windows::add(window, {});
        m_customers.reset();
        m_form.reset();
    }

    // Creates the browser on first use, so the fixture's rows are already in place when it is
    // built.
    SyaJyoForm &form()
    {
        if (!m_form)
            m_form = std::make_unique<SyaJyoForm>(module());
        return *m_form;
    }
    QList<db::Table *> vehicles() { return {module().BikeTable(), module().BICYCLETable(), module().BigBikeTable()}; }
    template <typename T>
    T *child(const char *name) { return form().findChild<T *>(QString::fromLatin1(name)); }
    QAction *item(const char *name) { return child<QAction>(name); }
    DBGrid *grid(const char *name) { return child<DBGrid>(name); }
    QTabWidget *pages() { return child<QTabWidget>("PageControl1"); }
    // Status bar panel text: panel 0 carries hints, panel 1 the edit mode, and panel 2 the record
    // count or position.
    QString panel(int n) { return child<StatusBar>("StatusBar1")->panelText(n); }
    db::Table *mopeds() { return module().BikeTable(); }
    db::Query *selection() { return module().SyasekiQuery(); }
    QString shamei() { return mopeds()->fieldByName("SHAMEI")->asString(); }

    // Shows the browser at a fixed size, waits until it is active, and puts focus on the current
    // grid so key() reaches the grid.
    void show()
    {
        form().resize(900, 600);
        form().show();
        form().activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&form()));
        regainFocus();
    }
    // Focus on the current page's grid is restored after a message box or dialog has taken it,
    // because key() sends to whatever widget has focus.
    void regainFocus()
    {
        form().activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&form()));
        form().currentGrid()->setFocus(Qt::ActiveWindowFocusReason);
        QCoreApplication::processEvents();
    }
    QWidget *focused() { return QApplication::focusWidget(); }
    // The key goes to the focused widget, so the result depends on the last regainFocus or
    // focusOn.
    void key(Qt::Key k, Qt::KeyboardModifiers mods = Qt::NoModifier) { QTest::keyClick(focused(), k, mods); }
    void press(const char *button) { QTest::mouseClick(child<QToolButton>(button), Qt::LeftButton); }

    // Answers the next modal dialog: `fill` gets it once it is shown.
    void answer(std::function<void(QWidget *)> fill)
    {
        // The timer fires on the next event loop pass, which runs while the modal dialog opened by
        // the caller's following action is up. The dialog must therefore be the active modal
        // widget by then.
        QTimer::singleShot(0, [fill] {
            QWidget *dialog = QApplication::activeModalWidget();
            ASSERT_NE(dialog, nullptr);
            fill(dialog);
        });
    }
    // Ctrl+Z opens the search dialog. The timer fills Edit1, picks RadioButton2 for a partial
    // match or RadioButton1 for an exact one, and presses Find.
    void search(const QString &value, bool partial)
    {
        answer([value, partial](QWidget *dialog) {
            dialog->findChild<QLineEdit *>(QStringLiteral("Edit1"))->setText(value);
            dialog->findChild<QRadioButton *>(partial ? QStringLiteral("RadioButton2") : QStringLiteral("RadioButton1"))->setChecked(true);
            QTest::mouseClick(dialog->findChild<QPushButton *>(QStringLiteral("FindButton")), Qt::LeftButton);
        });
        key(Qt::Key_Z, Qt::ControlModifier);
        regainFocus();
    }
    // The query is closed before its SQL is replaced, and then shown on the selection page under
    // the caption 車検切れ.
    void showSelection(const QString &select)
    {
        selection()->close();
        selection()->setSql(select);
        selection()->open();
        form().showSelection(QStringLiteral("車検切れ"));
        regainFocus();
    }

    std::unique_ptr<KokJyoForm> m_customers;

private:
    std::unique_ptr<SyaJyoForm> m_form;
};

// Ctrl+Tab cycles Gen, Jiten, Kentuki and back to Gen. Each page checks its menu item, enables
// insurance only for the moped and motorcycle pages, and shows its own record count: 3 mopeds, 1
// bicycle, 1 motorcycle.
TEST_F(SyaJyoFormTest, PagesSetTheirCommandsAndTheSelectionPageIsReadOnly)
{
    show();
    EXPECT_EQ(form().page(), SyaJyoForm::Page::Gen);
    // The selection tab stays hidden until a selection is shown.
    EXPECT_FALSE(pages()->isTabVisible(3));
    EXPECT_EQ(panel(2), QStringLiteral("3ﾚｺｰﾄﾞ"));

    // Ctrl+Tab walks the visible pages; the insurance commands follow the page.
    const struct {
        SyaJyoForm::Page page;
        const char *menuItem;
        bool insurance;
        const char *count;
    } walk[] = {{SyaJyoForm::Page::Jiten, "JitenItem", false, "1ﾚｺｰﾄﾞ"},
                {SyaJyoForm::Page::Kentuki, "KentukiItem", true, "1ﾚｺｰﾄﾞ"},
                {SyaJyoForm::Page::Gen, "GenItem", true, "3ﾚｺｰﾄﾞ"}};
    for (const auto &w : walk) {
        key(Qt::Key_Tab, Qt::ControlModifier);
        EXPECT_EQ(form().page(), w.page) << w.menuItem;
        EXPECT_TRUE(item(w.menuItem)->isChecked()) << w.menuItem;
        EXPECT_EQ(child<QToolButton>("HokenButton")->isEnabled(), w.insurance) << w.menuItem;
        EXPECT_EQ(item("HokenItem")->isEnabled(), w.insurance) << w.menuItem;
        EXPECT_EQ(item("PopHokenItem")->isEnabled(), w.insurance) << w.menuItem;
        EXPECT_EQ(panel(2), QString::fromUtf8(w.count)) << w.menuItem;
    }

    // The selection page: insurance only with a SYARYOU_NO column, F9 refused, the keys move the
    // selection the user sees.
    showSelection(QStringLiteral("SELECT SYATAI_NO, ID FROM BIGBIKE"));
    // A selection without a SYARYOU_NO column leaves the insurance command disabled.
    EXPECT_FALSE(item("HokenItem")->isEnabled());
    showSelection(QStringLiteral("SELECT SYARYOU_NO, SHAMEI, ID FROM VOVA ORDER BY SYASEKI_NO"));
    EXPECT_EQ(form().page(), SyaJyoForm::Page::Query);
    EXPECT_EQ(pages()->tabText(3), QStringLiteral("車検切れ"));
    EXPECT_TRUE(item("HokenItem")->isEnabled());
    EXPECT_TRUE(item("QueryItem")->isVisible());
    EXPECT_FALSE(item("EditItem")->isEnabled());
    // F9 on the selection page is refused with a message, and the moped table stays in Browse.
    key(Qt::Key_F9);
    EXPECT_EQ(messages.lastText(), QStringLiteral("書き込み禁止です、編集はできません"));
    EXPECT_EQ(mopeds()->state(), db::DatasetState::Browse);
    regainFocus();
    const QString firstMoped = shamei();
    // F12 moves the selection's cursor to record 2, while the moped table's current model name is
    // unchanged.
    key(Qt::Key_F12);
    EXPECT_EQ(selection()->recNo(), 2);
    EXPECT_EQ(shamei(), firstMoped);

    // Closed on the selection page and opened again: the moped page, with editing and search on VOVA.
    form().close();
    EXPECT_FALSE(pages()->isTabVisible(3));
    EXPECT_FALSE(selection()->isOpen());
    show();
    EXPECT_EQ(form().page(), SyaJyoForm::Page::Gen);
    EXPECT_EQ(pages()->currentIndex(), 0);
    EXPECT_EQ(form().workingDataset(), mopeds());
    key(Qt::Key_F9);
    EXPECT_EQ(mopeds()->state(), db::DatasetState::Edit);
    EXPECT_EQ(panel(1), QStringLiteral("編集"));
    key(Qt::Key_F9);
    EXPECT_EQ(mopeds()->state(), db::DatasetState::Browse);
}

TEST_F(SyaJyoFormTest, EveryRowShowsItsOwner)
{
    show();
    DBGrid *g = grid("DBGrid1");
    // Owners are matched by each row's register number, not by row order: G-2 belongs to customer
    // 2 and the others to customer 1.
    const int owner = g->columnOfField("Name");
    mopeds()->first();
    for (int row = 0; row < 3; ++row) {
        const QString syaseki = g->model()->index(row, g->columnOfField("SYASEKI_NO")).data().toString();
        const int id = syaseki == QLatin1String("G-2") ? 2 : 1;
        EXPECT_EQ(g->model()->index(row, owner).data().toString(), QStringLiteral("顧客%1").arg(id)) << row;
    }
}

// A key typed in Browse is refused with a hint. Leaving a page with an edit asks whether to save:
// Yes hits the required-field check and Cancel stays, and only No discards the edit and moves on.
TEST_F(SyaJyoFormTest, LeavingAPageWithAnEditAsksAndARequiredFieldKeepsThePage)
{
    show();
    key(Qt::Key_A);
    EXPECT_EQ(panel(0), QStringLiteral("編集モードではありません，編集モードにするには Editボタンか Ｆ９を押してください"));
    EXPECT_EQ(mopeds()->state(), db::DatasetState::Browse);

    // The bicycle page: the body number emptied, then Yes refuses the change.
    key(Qt::Key_Tab, Qt::ControlModifier);
    // Ctrl+Tab has moved to the bicycle page, and F9 starts an edit whose emptied body number
    // cannot be saved.
    db::Table *bicycles = module().BICYCLETable();
    key(Qt::Key_F9);
    ASSERT_EQ(bicycles->state(), db::DatasetState::Edit);
    bicycles->fieldByName("SYATAI_NO")->setAsString(QString());
    const QString question = QStringLiteral("編集中ですがデータを保存しますか？");
    const struct {
        msg::Answer answer;
        QStringList texts;
    } stays[] = {{msg::Answer::Yes,
                  {question, QStringLiteral("項目名 SYATAI_NO が未入力です。登録には必要な項目ですから必ずご記入ください。")}},
                 {msg::Answer::Cancel, {question}}};
    // Yes tries to save and gets the required-field message; Cancel asks nothing more. Either way
    // the bicycle page and its Edit state remain.
    for (const auto &stay : stays) {
        messages.clear();
        messages.queue(stay.answer);
        key(Qt::Key_Tab, Qt::ControlModifier);
        EXPECT_EQ(messages.texts(), stay.texts);
        EXPECT_EQ(form().page(), SyaJyoForm::Page::Jiten);
        EXPECT_EQ(pages()->currentIndex(), 1);
        EXPECT_EQ(bicycles->state(), db::DatasetState::Edit);
        regainFocus();
    }
    // No discards the edit, so the page moves on to motorcycles and the body number returns to X1.
    messages.queue(msg::Answer::No); // discard
    key(Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_EQ(form().page(), SyaJyoForm::Page::Kentuki);
    EXPECT_EQ(bicycles->state(), db::DatasetState::Browse);
    EXPECT_EQ(bicycles->fieldByName("SYATAI_NO")->asString(), QStringLiteral("X1"));
    EXPECT_EQ(messages.unanswered(), 0);
}

// Search takes quote marks and % literally. Partial "10%" finds nothing although "100%" starts
// with "10", which shows % is not a wildcard.
TEST_F(SyaJyoFormTest, SearchAndFiltersTakeValuesAsDataAndTheOwnerFiltersOnTheCustomer)
{
    show();
    DBGrid *g = grid("DBGrid1");
    g->setSelectedIndex(g->columnOfField("SHAMEI"));

    const struct {
        const char *value;
        bool partial;
        const char *found; // nullptr: not found
    } cases[] = {{"ZRX\"Ⅱ\"", false, "ZRX\"Ⅱ\""}, {"100%", false, "100%"}, {"10%", true, nullptr}, {"1%", false, nullptr}};
    for (const auto &c : cases) {
        messages.clear();
        mopeds()->last();
        search(QString::fromUtf8(c.value), c.partial);
        if (c.found) {
            EXPECT_EQ(shamei(), QString::fromUtf8(c.found)) << c.value;
            EXPECT_TRUE(messages.texts().isEmpty()) << c.value;
        } else {
            EXPECT_EQ(messages.lastText(), QStringLiteral("該当するデータが無いか、検索ができませんでした。")) << c.value;
        }
        EXPECT_FALSE(mopeds()->isFiltered()) << c.value;
    }

    // A prefix search and F3 through the matches, disabled after the last.
    mopeds()->first();
    // Two mopeds start with ZRX, so the first F3 reaches the second match and the next F3 finds
    // none and disables Find Next.
    search(QStringLiteral("ZRX"), true);
    EXPECT_EQ(panel(0), QStringLiteral("次を検索なら[Ｆ３]を押して下さい"));
    const QString first = shamei();
    key(Qt::Key_F3);
    EXPECT_NE(shamei(), first);
    EXPECT_TRUE(shamei().startsWith(QStringLiteral("ZRX")));
    key(Qt::Key_F3);
    EXPECT_EQ(messages.lastText(), QStringLiteral("検索の結果ありませんでした."));
    EXPECT_FALSE(item("FindNextItem")->isEnabled());
    regainFocus();

    // The owner's cell filters on the row's customer code; again, and the same record stays.
    mopeds()->locate("SYASEKI_NO", QStringLiteral("G-3"));
    // Filtering on the owner cell of G-3 uses that row's customer code, ID 1, which leaves 2
    // mopeds. The same item toggles the filter off and keeps G-3 current.
    g->setSelectedIndex(g->columnOfField("Name"));
    item("PopFilterItem")->trigger();
    EXPECT_TRUE(mopeds()->isFiltered());
    EXPECT_EQ(mopeds()->recordCount(), 2);
    EXPECT_EQ(form().filterField(), QStringLiteral("ID"));
    EXPECT_EQ(form().filterValue(), QStringLiteral("1"));
    EXPECT_EQ(item("FilterItem")->text(), QStringLiteral("ﾌｨﾙﾀ解除(&F)"));
    EXPECT_FALSE(item("FieldFilterItem")->isEnabled());
    item("PopFilterItem")->trigger();
    EXPECT_FALSE(mopeds()->isFiltered());
    EXPECT_EQ(mopeds()->fieldByName("SYASEKI_NO")->asString(), QStringLiteral("G-3"));
    EXPECT_EQ(item("FilterItem")->text(), QStringLiteral("ﾌｨﾙﾀ(&F)"));

    // The field filter with a quote mark in the value.
    g->setSelectedIndex(g->columnOfField("SHAMEI"));
    // The filter dialog gets the quoted model name and is confirmed with Return, so only that one
    // moped remains.
    answer([](QWidget *dialog) {
        dialog->findChild<QLineEdit *>()->setText(QStringLiteral("ZRX\"Ⅱ\""));
        QTest::keyClick(dialog->findChild<QLineEdit *>(), Qt::Key_Return);
    });
    item("FieldFilterItem")->trigger();
    EXPECT_TRUE(mopeds()->isFiltered());
    EXPECT_EQ(mopeds()->recordCount(), 1);
    EXPECT_EQ(shamei(), QStringLiteral("ZRX\"Ⅱ\""));
}

TEST_F(SyaJyoFormTest, OneCustomersVehiclesAndNoFilterLeftBehind)
{
    // Requests for the browser with a customer ID go to showCustomer with the requested page.
    windows::add(windows::Window::VehicleBrowser, [this](const windows::Request &r) {
        return r.customerId != 0 ? form().showCustomer(r.customerId, r.page) : true;
    });
    m_customers = std::make_unique<KokJyoForm>(module());
    m_customers->show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(m_customers.get()));

    // Customer 1 owns two mopeds: the browser shows them, on the moped page.
    module().KokyakuTable()->locate("ID", 1);
    QTest::mouseClick(m_customers->findChild<QToolButton *>(QStringLiteral("SyasekiButton")), Qt::LeftButton);
    ASSERT_TRUE(form().isVisible());
    EXPECT_EQ(form().page(), SyaJyoForm::Page::Gen);
    // Customer 1 has two mopeds and no bicycle, so the bicycle table filtered to that customer is
    // empty.
    EXPECT_EQ(mopeds()->recordCount(), 2);
    EXPECT_TRUE(module().BICYCLETable()->isEmpty());
    EXPECT_EQ(form().filterField(), QStringLiteral("ID"));
    EXPECT_EQ(form().filterValue(), QStringLiteral("1"));
    EXPECT_TRUE(item("FilterItem")->isChecked());

    // Hidden: no vehicle table stays filtered to that customer.
    form().close();
    // Closing the browser removes the customer filter from every vehicle table, bringing the
    // mopeds back to 3.
    for (db::Table *t : vehicles())
        EXPECT_FALSE(t->isFiltered()) << t->objectName().toStdString();
    EXPECT_EQ(mopeds()->recordCount(), 3);

    // Customer 3 has only a motorcycle.
    module().KokyakuTable()->locate("ID", 3);
    QTest::mouseClick(m_customers->findChild<QToolButton *>(QStringLiteral("SyasekiButton")), Qt::LeftButton);
    // Customer 3 owns only the motorcycle, so the browser opens on the motorcycle page.
    EXPECT_EQ(form().page(), SyaJyoForm::Page::Kentuki);
    form().close();

    // A customer without vehicles: the message, and nothing filtered.
    messages.clear();
    // Customer 99 owns nothing: showCustomer returns false, shows one message and filters no
    // table.
    EXPECT_FALSE(form().showCustomer(99, windows::VehiclePage::Gen));
    EXPECT_EQ(messages.texts(), QStringList{QStringLiteral("車両の登録はありません")});
    for (db::Table *t : vehicles())
        EXPECT_FALSE(t->isFiltered()) << t->objectName().toStdString();
}

TEST_F(SyaJyoFormTest, CardAndCustomerJumpsLookTheRowUp)
{
    QList<windows::VehiclePage> cards;
    // Each handler records the request's page or the current customer ID, to show which row a jump
    // looked up.
    windows::add(windows::Window::VehicleCard, [&](const windows::Request &r) {
        cards.append(r.page);
        return true;
    });
    QList<int> customers;
    windows::add(windows::Window::CustomerEntry, [&](const windows::Request &) {
        customers.append(module().KokyakuTable()->fieldByName("ID")->asInteger());
        return true;
    });
    show();
    key(Qt::Key_Tab, Qt::ControlModifier); // bicycles
    // On the bicycle page, both jumps use the bicycle's row: the bicycle card, and customer 2.
    press("SyasekiButton");
    press("KokyakuButton");
    EXPECT_EQ(cards, QList<windows::VehiclePage>{windows::VehiclePage::Jiten});
    EXPECT_EQ(customers, QList<int>{2});

    // From the selection: the first field names the table; a number not registered is reported.
    showSelection(QStringLiteral("SELECT '浜松 い 9' AS SYARYOU_NO, 3 AS ID UNION ALL SELECT 'なし', 42"));
    // The first selection row names the motorcycle, so the card jump asks for the motorcycle page.
    // It moves BigBike to K-1, and the customer jump gives ID 3.
    press("SyasekiButton");
    press("KokyakuButton");
    EXPECT_EQ(cards.value(1), windows::VehiclePage::Kentuki);
    EXPECT_EQ(customers.value(1), 3);
    EXPECT_EQ(module().BigBikeTable()->fieldByName("SYATAI_NO")->asString(), QStringLiteral("K-1"));
    messages.clear();
    selection()->next();
    press("SyasekiButton");
    press("KokyakuButton");
    // The second row's number is in no table: both jumps report it and no handler is called.
    EXPECT_EQ(messages.texts(), (QStringList{kNotRegistered, kNotRegistered}));
    EXPECT_EQ(cards.size(), 2);
    EXPECT_EQ(customers.size(), 2);
}

// The insurance handler records HOKEN's state, numbers, customer and link at the moment the
// insurance window is requested, while the insurers are open.
TEST_F(SyaJyoFormTest, InsuranceOpensOnTheVehicleNumberWithOrWithoutABodyNumber)
{
    // The certificate the form is opened on: state, vehicle number, body number, customer, owner's table.
    struct Opened {
        db::DatasetState state;
        QString number, body;
        int id;
        db::DataSource *master;
    };
    QList<Opened> opened;
    db::Table *hoken = module().HokenTable();
    windows::add(windows::Window::Insurance, [&](const windows::Request &) {
        opened.append({hoken->state(), hoken->fieldValue("SYARYOU_NO").toString(), hoken->fieldValue("SYATAI_NO").toString(),
                       hoken->fieldValue("ID").toInt(), hoken->masterSource()});
        EXPECT_EQ(forms::activeFormName(), QStringLiteral("HokenForm"));
        EXPECT_TRUE(module().HoKenConpTable()->isOpen());
        return true;
    });
    sql(QStringLiteral("INSERT INTO HOKEN (SHOUMEI_NO, SYARYOU_NO, SYATAI_NO, ID, HOKEN_START, HOKEN_END, CONT_DATE) "
                       "VALUES ('JB1', '浜松 い 9', 'K-1', 3, '2020-04-01', '2021-04-01', '2020-03-25')"));
    hoken->refresh();
    // The link HOKEN had before the browser is kept for the final check that the command restores
    // it.
    db::DataSource *const hokenMaster = hoken->masterSource();
    const QString question = QStringLiteral("保険は登録されていません.新規登録をしますか");
    show();

    // A moped whose optional body number is empty: the question, No opens nothing, Yes a new certificate.
    mopeds()->locate("SYASEKI_NO", QStringLiteral("G-2"));
    // G-2 has no body number and no certificate, so the insurance command asks before creating
    // one.
    ASSERT_TRUE(mopeds()->fieldByName("SYATAI_NO")->asString().isEmpty());
    messages.queue(msg::Answer::No);
    press("HokenButton");
    EXPECT_EQ(messages.texts(), QStringList{question});
    EXPECT_TRUE(opened.isEmpty());
    messages.clear();
    messages.queue(msg::Answer::Yes);
    press("HokenButton");
    EXPECT_EQ(messages.texts(), QStringList{question});
    ASSERT_EQ(opened.size(), 1);
    // Yes opens a new certificate in Insert, filled with G-2's number and customer 2 and linked to
    // the moped data source. After the handler returns, the browser is active again.
    EXPECT_EQ(opened[0].state, db::DatasetState::Insert);
    EXPECT_EQ(opened[0].number, QStringLiteral("浜松市あ2"));
    EXPECT_EQ(opened[0].id, 2);
    EXPECT_EQ(opened[0].master, module().BikeDataSource());
    EXPECT_EQ(forms::activeFormName(), QStringLiteral("SyaJyoForm"));
    regainFocus();

    // The motorcycle's certificate exists: it is opened for editing without a question.
    key(Qt::Key_Tab, Qt::ControlModifier);
    // Two Ctrl+Tab presses go from mopeds past bicycles to the motorcycle page, whose certificate
    // JB1 exists.
    key(Qt::Key_Tab, Qt::ControlModifier);
    ASSERT_EQ(form().page(), SyaJyoForm::Page::Kentuki);
    messages.clear();
    press("HokenButton");
    EXPECT_TRUE(messages.texts().isEmpty());
    ASSERT_EQ(opened.size(), 2);
    EXPECT_EQ(opened[1].state, db::DatasetState::Edit);
    EXPECT_EQ(opened[1].number, QStringLiteral("浜松 い 9"));
    EXPECT_EQ(opened[1].master, module().BigBikeDataSource());

    // From the selection: the vehicle is looked up in its register; a number in neither is reported.
    showSelection(QStringLiteral("SELECT 'なし' AS SYARYOU_NO, 42 AS ID UNION ALL SELECT '浜松 い 9', 3"));
    // The first selection row, 'なし' with ID 42, is in no register, so only the not-registered
    // message appears.
    press("HokenButton");
    EXPECT_EQ(messages.texts(), QStringList{kNotRegistered});
    EXPECT_EQ(opened.size(), 2);
    selection()->next();
    press("HokenButton");
    ASSERT_EQ(opened.size(), 3);
    EXPECT_EQ(opened[2].number, QStringLiteral("浜松 い 9"));
    EXPECT_EQ(opened[2].body, QStringLiteral("K-1"));
    EXPECT_EQ(opened[2].master, module().BigBikeDataSource());

    // A number too long for the certificate is refused before the question, so nothing is half-made.
    const QString longNumber = QStringLiteral("浜松市中区あ123456");
    // This number is 6 full-width characters (12 bytes) plus 6 digits (6 bytes), 18 bytes in all,
    // which is over the certificate's 16.
    sql(QStringLiteral("UPDATE BIGBIKE SET SYARYOU_NO = :number"), {{QStringLiteral("number"), longNumber}});
    module().BigBikeTable()->refresh();
    showSelection(QStringLiteral("SELECT '浜松市中区あ123456' AS SYARYOU_NO, 3 AS ID"));
    messages.clear();
    press("HokenButton");
    EXPECT_EQ(messages.texts(), QStringList{QStringLiteral("車両番号が長すぎるため、自賠責保険を登録できません。"
                                                           "保険証明書の車両番号は半角16文字（全角8文字）までです。")});
    EXPECT_EQ(opened.size(), 3);

    // Nothing is left behind: no certificate half-entered, the link and the insurers as they were.
    EXPECT_EQ(hoken->state(), db::DatasetState::Browse);
    // After every path HOKEN is in Browse, linked as before the test, with insurers closed and no
    // answer left queued.
    EXPECT_EQ(hoken->masterSource(), hokenMaster);
    EXPECT_FALSE(module().HoKenConpTable()->isOpen());
    EXPECT_EQ(messages.unanswered(), 0);
}

TEST_F(SyaJyoFormTest, PrintCopiesThePageOrTheSelectionInOrderAndCallsTheReportModule)
{
    // A moped of a customer who does not exist is not printed; one moped has a scrapping date.
    sql(QStringLiteral("INSERT INTO VOVA (SYASEKI_NO, SYARYOU_NO, SHAMEI, TOUROKU_DATE, ID) VALUES ('G-4', 'x', 'y', '2020-01-01', 99)"));
    // G-4's customer 99 has no KOKYAKU row and is expected to be left out of the print; G-3 gets a
    // scrapping date.
    sql(QStringLiteral("UPDATE VOVA SET HAISYA_DATE = '2021-03-31' WHERE SYASEKI_NO = 'G-3'"));
    mopeds()->refresh();
    struct Call {
        int kind;
        QString alias, caller, caption;
        int printer;
        QStringList rows; // the first column, the owner and the scrapping date of each row, in order
    };
    QList<Call> calls;
    // The report call reopens the print table and records each row as its first column plus, where
    // the table has them, the owner and any scrapping date.
    form().setReportCall([&](std::int16_t kind, const QString &alias, const QString &caller, const QString &caption, int printer) {
        db::Table *prn = module().PrnTable();
        prn->close();
        prn->open();
        QStringList rows;
        const bool owner = prn->findField(QStringLiteral("NAME"));
        const bool scrapped = prn->findField(QStringLiteral("HAISYA_DATE"));
        for (prn->first(); !prn->eof(); prn->next()) {
            QString row = prn->fields().at(0)->asString();
            if (owner)
                row += QLatin1Char(' ') + prn->fieldByName(QStringLiteral("NAME"))->asString();
            if (scrapped && !prn->fieldByName(QStringLiteral("HAISYA_DATE"))->isNull())
                row += QLatin1Char(' ') + prn->fieldByName(QStringLiteral("HAISYA_DATE"))->asDate().toString(Qt::ISODate);
            rows.append(row);
        }
        prn->close();
        calls.append({kind, alias, caller, caption, printer, rows});
    });
    show();
    // Every moped with an owner, in order; an empty date stays empty.
    press("PrnButton");
    // Filtered on the owner of G-3: only customer 1's mopeds.
    mopeds()->locate("SYASEKI_NO", QStringLiteral("G-3"));
    // The owner filter on G-3's row restricts the print to customer 1's mopeds and is removed
    // again before moving on.
    DBGrid *g = grid("DBGrid1");
    g->setSelectedIndex(g->columnOfField("Name"));
    item("PopFilterItem")->trigger();
    item("PrintItem")->trigger();
    item("PopFilterItem")->trigger();
    // Ctrl+Tab moves to the bicycle page and then the motorcycle page, printing each.
    key(Qt::Key_Tab, Qt::ControlModifier);
    press("PrnButton");
    key(Qt::Key_Tab, Qt::ControlModifier);
    press("PrnButton");
    showSelection(QStringLiteral("SELECT SYARYOU_NO, ID FROM VOVA WHERE ID = 2"));
    press("PrnButton");
    // The same query under another caption is expected to be printed as kind 5 instead of 4.
    form().showSelection(QStringLiteral("販売ランキング"));
    press("PrnButton");

    const struct {
        int kind;
        const char *caption;
        QStringList rows;
    } expected[] = {
        {1, "  原付登録  ", {"G-1 顧客1", "G-2 顧客2", "G-3 顧客1 2021-03-31"}},
        {1, "  原付登録  ", {"G-1 顧客1", "G-3 顧客1 2021-03-31"}},
        {2, " 自転車登録 ", {"B-1 顧客2"}},
        {3, "軽二輪・自動二輪登録カード", {"K-1 顧客3"}},
        {4, "車検切れ", {"浜松市あ2"}},
        {5, "販売ランキング", {"浜松市あ2"}},
    };
    // Six prints happened in order, each with the same alias and caller and printer -1.
    ASSERT_EQ(calls.size(), int(std::size(expected)));
    for (int i = 0; i < calls.size(); ++i) {
        EXPECT_EQ(calls[i].kind, expected[i].kind) << i;
        EXPECT_EQ(calls[i].caption, QString::fromUtf8(expected[i].caption)) << i;
        EXPECT_EQ(calls[i].rows, expected[i].rows) << i;
        EXPECT_EQ(calls[i].alias, QStringLiteral("Vova")) << i;
        EXPECT_EQ(calls[i].caller, QStringLiteral("SyaJyoForm")) << i;
        EXPECT_EQ(calls[i].printer, -1) << i;
    }
    // Printing a vehicle page leaves a selection as it was.
    key(Qt::Key_Tab, Qt::ControlModifier);
    ASSERT_EQ(form().page(), SyaJyoForm::Page::Gen);
    // Printing the moped page leaves the selection query open with its one row.
    press("PrnButton");
    EXPECT_TRUE(selection()->isOpen());
    EXPECT_EQ(selection()->recordCount(), 1);

    // A module that cannot be loaded is reported and the browser carries on.
    form().setReportCall([](std::int16_t, const QString &, const QString &, const QString &, int) {
        // A report call that throws DllError has its text shown, and the browser still responds:
        // F12 moves from the first moped to the second.
        throw DllError(QStringLiteral("Quillet.dllのロードができません"));
    });
    messages.clear();
    press("PrnButton");
    EXPECT_EQ(messages.texts(), QStringList{QStringLiteral("Quillet.dllのロードができません")});
    regainFocus();
    mopeds()->first();
    key(Qt::Key_F12);
    EXPECT_EQ(mopeds()->recNo(), 2);
}

TEST_F(SyaJyoFormTest, SortByCustomerWithoutAnIndexOnTheOwnerChangesNothing)
{
    show();
    // Checks whether the moped table has an index on ID alone, which sorting by customer relies
    // on.
    const bool hasIndex = [&] {
        for (const db::IndexInfo &index : mopeds()->indexes())
            if (index.fields == QStringList{QStringLiteral("ID")})
                return true;
        return false;
    }();
    // Without that index the sort item stays unchecked with its label unchanged and no index name
    // is set; with it, all three change.
    item("SortItem")->trigger();
    EXPECT_EQ(item("SortItem")->isChecked(), hasIndex);
    EXPECT_EQ(item("SortItem")->text(),
              hasIndex ? QStringLiteral("車体番号順に並び替え(&S)") : QStringLiteral("顧客順に並び替え(&S)"));
    EXPECT_EQ(mopeds()->indexName().isEmpty(), !hasIndex);
}

TEST_F(SyaJyoFormTest, SortByCustomerKeepsTheVehicleAndShowsItsNewPlace)
{
    show();
    mopeds()->last(); // 浜松市あ3 of customer 1: third by number, second by customer
    ASSERT_EQ(panel(2), QStringLiteral("3ﾚｺｰﾄﾞ中,第 3ﾚｺｰﾄﾞ"));
    // Sorting by customer gives customer 1's G-1 and G-3 first, then G-2, so the same moped moves
    // from position 3 to 2. Sorting again puts it back at 3.
    item("SortItem")->trigger();
    ASSERT_TRUE(item("SortItem")->isChecked());
    EXPECT_EQ(mopeds()->fieldByName("SYARYOU_NO")->asString(), QStringLiteral("浜松市あ3"));
    EXPECT_EQ(panel(2), QStringLiteral("3ﾚｺｰﾄﾞ中,第 2ﾚｺｰﾄﾞ"));
    item("SortItem")->trigger();
    EXPECT_EQ(mopeds()->fieldByName("SYARYOU_NO")->asString(), QStringLiteral("浜松市あ3"));
    EXPECT_EQ(panel(2), QStringLiteral("3ﾚｺｰﾄﾞ中,第 3ﾚｺｰﾄﾞ"));
}

} // namespace
