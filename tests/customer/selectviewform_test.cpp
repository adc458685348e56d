/*
 * Exercises the predefined-selection window. The fixture writes the customer and vehicle selection
 * INI files in CP932, seeds KOKYAKU and VOVA, and builds the customer browser (KokJyoForm) and the
 * vehicle browser (SyaJyoForm) over the shared module. open() shows a SelectViewForm for one mode,
 * with that mode's browser as host, and stores it in the QPointer window. run() then makes a list
 * entry current and triggers RunAction, answering any parameter dialog from a zero-delay timer.
 * The QPointer lets tests see when closing, or opening the other mode, has deleted the window.
 */
#include "bikemodule.h"
#include "cp932.h"
#include "datatest.h"
#include "dbgrid.h"
#include "kokjyoform.h"
#include "selectviewform.h"
#include "syajyoform.h"
#include "windowregistry.h"

#include "query.h"
#include "table.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QRadioButton>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>

namespace {

// One INI section per list row, in order. SQL1 takes :Data from the text dialog, and SQL2 takes
// :FirstDate and :LastDate from a months-ago dialog. SQL3 ends in a bare WHERE with one parameter
// field, ADDRESS1; the test expects it to match customers sharing the current customer's address.
const char *const kCustomerSelections =
    "[SQL0]\r\nTitle=全員\r\nSQL=SELECT ID, NAME, BIRTHDAY FROM \"KOKYAKU.DB\" ORDER BY ID\r\nTitleCaption=番号,氏名,誕生日\r\n"
    "[SQL1]\r\nTitle=氏名で\r\nSQL=SELECT ID, NAME FROM \"KOKYAKU.DB\" WHERE NAME LIKE :Data\r\nDialogMsgStr=氏名\r\n"
    "[SQL2]\r\nTitle=登録から\r\nSQL=SELECT ID, NAME FROM \"KOKYAKU.DB\" WHERE RGIST_DATE BETWEEN :FirstDate AND :LastDate\r\n"
    "DialogMsgDates=何ヶ月前\r\n"
    "[SQL3]\r\nTitle=同じ住所\r\nSQL=SELECT ID, NAME FROM \"KOKYAKU.DB\" WHERE\r\nSQLParam_Cnt=1\r\nFieldName1=ADDRESS1\r\n";

// SQL1 selects a column that the seeded VOVA rows do not have, so running it gives the failure
// path checked in the vehicle test.
const char *const kVehicleSelections =
    "[SQL0]\r\nTitle=原付の一覧\r\nSQL=SELECT SYARYOU_NO, MAKER FROM \"VOVA.db\" ORDER BY SYARYOU_NO\r\nTitleCaption=車両番号,メーカー\r\n"
    "[SQL1]\r\nTitle=壊れた\r\nSQL=SELECT NOTHING FROM \"VOVA.db\"\r\n";

class SelectViewFormTest : public DataTest {
protected:
    // The browsers are built only after the tables are refreshed, so they start on the seeded
    // rows. The doubled quote in the address is SQL escaping for one quote character, which the
    // same-address selection must carry through.
    SelectViewFormTest()
    {
        writeHomeFile(QStringLiteral("KokyakuSQL.ini"), cp932::encode(QString::fromUtf8(kCustomerSelections)));
        writeHomeFile(QStringLiteral("DoduRUR.INI"), cp932::encode(QString::fromUtf8(kVehicleSelections)));
        sql(QStringLiteral("INSERT INTO KOKYAKU (ID, NAME, BIRTHDAY, ADDRESS1) VALUES "
                           "(1, '山田', '1998-05-03', '浜松市山''田ビル'), (2, '鈴木', NULL, '浜松市山''田ビル'), (3, '佐藤', NULL, 'x')"));
        sql(QStringLiteral("INSERT INTO VOVA (SYARYOU_NO, SYASEKI_NO, ID, TOUROKU_DATE, MAKER) VALUES ('浜松市 あ 1', 'S-1', 1, '2020-01-01', 'ホンダ')"));
        module().KokyakuTable()->refresh();
        module().BikeTable()->refresh();
        customers = std::make_unique<KokJyoForm>(module());
        vehicles = std::make_unique<SyaJyoForm>(module());
    }
    // The window is deleted before the browsers it was opened for. If it already closed itself,
    // the QPointer is null and the delete does nothing.
    ~SelectViewFormTest() override
    {
        delete window.data();
        vehicles.reset();
        customers.reset();
    }

    void open(selection::Mode mode)
    {
        // The casts give both branches of each conditional a common type; without them the
        // ternaries would not compile.
        SelectionHost &host = mode == selection::Mode::Customers ? static_cast<SelectionHost &>(*customers) : *vehicles;
        QWidget *browser = mode == selection::Mode::Customers ? static_cast<QWidget *>(customers.get()) : vehicles.get();
        // showFor receives the fixture's QPointer, and the tests read the shown window back from
        // it.
        SelectViewForm::showFor(window, module(), host, mode, browser);
    }
    QTreeWidget *list() const { return window->findChild<QTreeWidget *>(QStringLiteral("ListView1")); }
    QAction *action(const char *name) const { return window->findChild<QAction *>(QString::fromLatin1(name)); }
    // Runs entry n; the parameter dialog, if one comes, gets the text (or is cancelled for a null text).
    void run(int n, const QString &typed = {}, bool fuzzy = true)
    {
        // RunAction stays disabled until an entry is current, as the first test checks before any
        // run.
        list()->setCurrentItem(list()->topLevelItem(n));
        // The timer fires inside the dialog's own modal loop, entered during trigger(). When no
        // modal dialog is active it returns without answering.
        QTimer::singleShot(0, [typed, fuzzy] {
            auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
            if (!dialog)
                return;
            if (typed.isNull()) {
                dialog->reject();
                return;
            }
            dialog->findChild<QLineEdit *>(QStringLiteral("Edit1"))->setText(typed);
            // fuzzy chooses RadioButton2 and exact chooses RadioButton1; only the text and this
            // choice are set before accepting.
            dialog->findChild<QRadioButton *>(fuzzy ? QStringLiteral("RadioButton2") : QStringLiteral("RadioButton1"))->setChecked(true);
            dialog->accept();
        });
        action("RunAction")->trigger();
        // Without this, a timer left by a run that showed no dialog would fire during the next run
        // and answer its dialog.
        QCoreApplication::processEvents(); // a run without a dialog leaves no answer behind for the next
    }

    std::unique_ptr<KokJyoForm> customers;
    std::unique_ptr<SyaJyoForm> vehicles;
    // QPointer becomes null once the window is deleted, which is how closing is observed.
    QPointer<SelectViewForm> window;
};

TEST_F(SelectViewFormTest, CustomerSelectionsRunIntoTheBrowser)
{
    open(selection::Mode::Customers);
    EXPECT_EQ(window->windowTitle(), "選択");
    // All four sections of KokyakuSQL.ini appear, in file order, as list rows.
    ASSERT_EQ(list()->topLevelItemCount(), 4);
    EXPECT_EQ(list()->topLevelItem(3)->text(0), "同じ住所");
    EXPECT_FALSE(action("RunAction")->isEnabled());
    EXPECT_TRUE(action("ReleaseAction")->isEnabled());

    run(0);
    EXPECT_TRUE(messages.texts().isEmpty()) << messages.lastText().toStdString();
    EXPECT_TRUE(customers->isSelectionShown());
    EXPECT_EQ(customers->windowTitle(), "全員");
    db::Query *query = module().KokJyoQuery();
    EXPECT_EQ(query->recordCount(), 3);
    // 1998-05-03 is shown in the era format, year 10 of Heisei, with no leading zeros.
    EXPECT_EQ(query->fieldByName(QStringLiteral("BIRTHDAY"))->displayText(), "平成 10/5/3");
    EXPECT_EQ(customers->selectionGrid()->columns().at(1).title, "氏名");

    // The same address as the current customer, whose address holds a quote.
    module().KokyakuTable()->locate(QStringLiteral("ID"), 2);
    // Customers 1 and 2 share the quoted address and customer 3 does not, so two records prove the
    // quote was handled.
    run(3);
    EXPECT_EQ(customers->windowTitle(), "同じ住所");
    EXPECT_EQ(query->recordCount(), 2);

    // A fuzzy match on this character finds only the first customer's name, giving one record.
    run(1, QStringLiteral("山"));
    EXPECT_TRUE(messages.texts().isEmpty()) << messages.lastText().toStdString();
    EXPECT_EQ(query->recordCount(), 1);

    // Nothing found: the browser's own view and the message.
    run(1, QStringLiteral("高橋"));
    EXPECT_EQ(messages.lastText(), "選択の結果 データはありません");
    EXPECT_FALSE(customers->isSelectionShown());
    EXPECT_EQ(customers->windowTitle(), "顧客情報");

    // Failures: a cancelled dialog, and months out of range with the range message first.
    run(0);
    messages.clear();
    run(1, QString());
    EXPECT_EQ(messages.texts(), QStringList({"問い合わせが正常に実行できません"}));
    EXPECT_FALSE(customers->isSelectionShown());
    messages.clear();
    // Thirteen months is outside 1 to 12: the range message comes first, then the general failure
    // message.
    run(2, QStringLiteral("13"));
    EXPECT_EQ(messages.texts(), QStringList({"1～12 までの範囲で入力して下さい", "問い合わせが正常に実行できません"}));

    // Closing with a result shown asks; Yes releases it.
    run(0);
    // The close asks a question, so the Yes answer must be queued before close() is called.
    messages.queue(msg::Answer::Yes);
    window->close();
    EXPECT_EQ(messages.lastText(), "選択を終了します、よろしいでしょうか.");
    EXPECT_FALSE(customers->isSelectionShown());
    // The window deletes itself later; processing DeferredDelete events lets the QPointer turn
    // null.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(window.isNull());
}

TEST_F(SelectViewFormTest, VehicleSelectionsFillTheSelectionPage)
{
    open(selection::Mode::Vehicles);
    // In vehicle mode, releasing and the info action are unavailable.
    EXPECT_FALSE(action("ReleaseAction")->isEnabled());
    EXPECT_FALSE(action("InfoAction")->isEnabled());
    ASSERT_EQ(list()->topLevelItemCount(), 2);

    run(0);
    EXPECT_TRUE(messages.texts().isEmpty()) << messages.lastText().toStdString();
    auto *pages = vehicles->findChild<QTabWidget *>(QStringLiteral("PageControl1"));
    // A vehicle result goes to page 3 of the browser's PageControl1, titled with the entry's
    // Title.
    EXPECT_EQ(pages->currentIndex(), 3);
    EXPECT_EQ(pages->tabText(3), "原付の一覧");
    EXPECT_EQ(module().SyasekiQuery()->recordCount(), 1);
    EXPECT_EQ(vehicles->selectionGrid()->columns().at(0).title, "車両番号");
    EXPECT_FALSE(module().KokJyoQuery()->isOpen() && customers->isSelectionShown());

    run(1);
    EXPECT_EQ(messages.lastText(), "問い合わせが正常に実行できません");
    // A failed vehicle run hides the selection page and returns the browser to page 0.
    EXPECT_FALSE(pages->isTabVisible(3));
    EXPECT_EQ(pages->currentIndex(), 0);
}

TEST_F(SelectViewFormTest, TheModeIsTheOpenersAndTheOtherModesWindowCloses)
{
    // The vehicle browser asks for its own selections.
    windows::Request asked;
    // This captures the request the browser's SelectButton makes, so the test can check that it
    // names the vehicle selections.
    windows::add(windows::Window::PredefinedSelection, [&](const windows::Request &request) {
        asked = request;
        return true;
    });
    vehicles->findChild<QToolButton *>(QStringLiteral("SelectButton"))->click();
    EXPECT_EQ(asked.selectionFor, windows::SelectionFor::Vehicles);
    EXPECT_TRUE(vehicles->findChild<QAction *>(QStringLiteral("SelectItem"))->isChecked());
    // Registering an empty handler removes the capturing one before real windows are opened.
    windows::add(windows::Window::PredefinedSelection, {});

    open(selection::Mode::Customers);
    run(0);
    QPointer<SelectViewForm> customerWindow = window;
    // Opening vehicle mode closes the customer window, even with a result shown and without
    // asking, and shows the vehicle entries from DoduRUR.INI.
    open(selection::Mode::Vehicles);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(customerWindow.isNull());
    ASSERT_FALSE(window.isNull());
    EXPECT_EQ(window->mode(), selection::Mode::Vehicles);
    EXPECT_EQ(list()->topLevelItem(0)->text(0), "原付の一覧"); // DoduRUR.INI
    EXPECT_TRUE(messages.texts().isEmpty()); // closed without the question
    // Opening the same mode again leaves a window of that mode.
    open(selection::Mode::Vehicles);
    EXPECT_EQ(window->mode(), selection::Mode::Vehicles);
}

TEST_F(SelectViewFormTest, AHidingBrowserClosesOnlyTheWindowOfItsMode)
{
    // Registered as the program registers it: the registry's closer with the hiding browser's mode.
    windows::Registration registration(
        windows::Window::PredefinedSelection, [](const windows::Request &) { return true; },
        [this](const windows::Request &request) {
            // The closer maps the request's selectionFor to a mode, so only a window of that mode
            // is closed.
            SelectViewForm::closeFor(window, request.selectionFor == windows::SelectionFor::Vehicles
                                                 ? selection::Mode::Vehicles
                                                 : selection::Mode::Customers);
        });
    // Hiding a browser sends its close request through the registration; posted deletions are then
    // processed so the QPointer reflects the result.
    auto showAndHide = [](QWidget *browser) {
        browser->show();
        browser->hide();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    };
    for (const auto mode : {selection::Mode::Customers, selection::Mode::Vehicles}) {
        const bool forCustomers = mode == selection::Mode::Customers;
        QWidget *own = forCustomers ? static_cast<QWidget *>(customers.get()) : vehicles.get();
        QWidget *other = forCustomers ? static_cast<QWidget *>(vehicles.get()) : customers.get();
        open(mode);
        // With a customer result shown, the browser going away must still close the window without
        // a question.
        if (forCustomers)
            run(0); // a result on show: the browser's going asks nothing
        showAndHide(other);
        // Hiding the browser of the other mode must not close this window.
        ASSERT_FALSE(window.isNull()) << "closed by the other browser";
        showAndHide(own);
        EXPECT_TRUE(window.isNull());
        EXPECT_TRUE(messages.texts().isEmpty()) << messages.lastText().toStdString();
    }
}

} // namespace
