/*
 * Tests the customer search dialog on a DataTest database with three KOKYAKU rows. The helpers
 * drive it as a user would: click a mode radio button, type into whichever edit gets the focus,
 * and click Find; messages and beeps are captured by the fixture's messages recorder, which gives
 * back answers queued in advance. Window registry handlers and the customer chooser are set per
 * test and cleared again in the destructor. The last test opens the dialog modally from a new
 * vehicle record, using zero-delay timers to act once the modal loop runs.
 */
#include "bikemodule.h"
#include "commandguard.h"
#include "customerchooser.h"
#include "datatest.h"
#include "dbgrid.h"
#include "findkform.h"
#include "formsite.h"
#include "windowregistry.h"

#include "field.h"
#include "table.h"

#include <QApplication>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>

namespace {

// The program's chooser: the new-vehicle rule asks through the window registry.
class SearchWindowChooser final : public CustomerChooser {
public:
    // Returns whatever the registry handler for CustomerSearch returns; the last test registers
    // one that runs the dialog's chooseCustomer.
    bool chooseCustomer() override { return windows::open(windows::Window::CustomerSearch); }
};

class FindKFormTest : public DataTest {
protected:
    FindKFormTest()
    {
        // Rows 2 and 3 hold single quotes, doubled in the SQL, so searches show that a typed quote
        // is matched as typed; row 1's telephone number has hyphens.
        sql(QStringLiteral("INSERT INTO KOKYAKU (ID, NAME, KANA, TEL, ADDRESS1) VALUES "
                           "(1, '山田太郎', 'ﾔﾏﾀﾞﾀﾛｳ', '053-456-7890', '浜松市中区元城町1'),"
                           "(2, 'O''Brien', 'ｵﾌﾞﾗｲｴﾝ', '0534567891', '浜松市中区松城町2'),"
                           "(3, '山''田', 'ﾔﾏﾀﾞ', '052-111-2222', '名古屋市中区栄3')"));
        // Loads the inserted rows and puts the cursor on ID 1 before the dialog is built on the
        // module.
        module().KokyakuTable()->refresh();
        module().KokyakuTable()->first();
        dialog = std::make_unique<FindKForm>(module());
    }
    ~FindKFormTest() override
    {
        // Empty handlers replace the registry entries a test may have set, so later tests start
        // without them.
        windows::add(windows::Window::CustomerEntry, {});
        windows::add(windows::Window::CustomerSearch, {});
        module().setCustomerChooser(nullptr);
        dialog.reset();
    }

    template <typename T>
    T *child(const char *name) { return dialog->findChild<T *>(QString::fromLatin1(name)); }
    QWidget *focused() { return QApplication::focusWidget(); }
    // Finds the button by object name; a wrong name gives a null pointer to mouseClick.
    void click(const char *name) { QTest::mouseClick(child<QAbstractButton>(name), Qt::LeftButton); }
    void show()
    {
        dialog->show();
        dialog->activateWindow();
        // An ASSERT in a void helper returns only from the helper; the calling test goes on.
        ASSERT_TRUE(QTest::qWaitForWindowActive(dialog.get()));
    }
    // Latin text as keys, Japanese text committed by the input method.
    void type(const QString &text)
    {
        // Characters below 0x80 are sent as key clicks, since keyClick takes a single char; any
        // other character is delivered as a committed input-method string to the focused widget.
        for (const QChar c : text) {
            if (c.unicode() < 0x80) {
                QTest::keyClick(focused(), c.toLatin1());
            } else {
                QInputMethodEvent commit;
                commit.setCommitString(c);
                QCoreApplication::sendEvent(focused(), &commit);
            }
        }
    }
    void search(const char *radio, const QString &text)
    {
        click(radio);
        // The edit is found through the focus, so this also checks that choosing a mode focuses
        // its edit.
        auto *edit = qobject_cast<QLineEdit *>(focused());
        ASSERT_NE(edit, nullptr);
        edit->clear();
        type(text);
        click("FindButton");
    }
    int currentId() { return module().KokyakuTable()->fieldByName(QStringLiteral("ID"))->asInteger(); }
    // The state each showing must start in: Tel checked, TelEdit focused, the other search edits
    // disabled and no customer chosen.
    void expectTelephoneMode()
    {
        EXPECT_EQ(dialog->mode(), FindKForm::Mode::Tel);
        EXPECT_TRUE(child<QRadioButton>("TelRadioButton")->isChecked());
        EXPECT_EQ(focused(), child<QLineEdit>("TelEdit"));
        for (const char *edit : {"NameEdit", "KanaEdit", "AddressEdit"})
            EXPECT_FALSE(child<QLineEdit>(edit)->isEnabled()) << edit;
        EXPECT_FALSE(dialog->customerChosen());
    }

    std::unique_ptr<FindKForm> dialog;
};

TEST_F(FindKFormTest, EveryShowingStartsInTelephoneModeAndSearchesWholeValues)
{
    show();
    EXPECT_EQ(dialog->windowTitle(), "顧客検索");
    expectTelephoneMode();

    // A name with a quote is found as typed; the grid, on the table itself, takes the focus.
    search("NameRadioButton", QStringLiteral("O'Brien"));
    EXPECT_EQ(currentId(), 2);
    EXPECT_EQ(focused(), child<DBGrid>("DBGrid1"));
    EXPECT_EQ(child<QLineEdit>("KokyakuNoDBEdit")->text(), "2");
    search("NameRadioButton", QStringLiteral("山'田"));
    EXPECT_EQ(currentId(), 3);
    EXPECT_TRUE(messages.texts().isEmpty());

    // The dialog was left in name mode, so this second showing checks that the mode is reset.
    dialog->reject();
    show();
    expectTelephoneMode();

    // The whole stored number: another hyphenation, or a part of it, is not found.
    for (const char *tel : {"0534567890", "053-456"}) {
        messages.clear();
        search("TelRadioButton", QString::fromLatin1(tel));
        EXPECT_EQ(messages.texts(), QStringList{"記入したＴＥＬでは検索されません。新規で顧客入力しますか？"}) << tel;
        EXPECT_EQ(messages.messages().last().kind, msg::Kind::Warning);
        // Row 3 is still current from the name search above, so a missed search must not move the
        // cursor.
        EXPECT_EQ(currentId(), 3) << "No leaves the dialog as it was";
    }
    search("TelRadioButton", QStringLiteral("053-456-7890"));
    EXPECT_EQ(currentId(), 1);
    EXPECT_TRUE(dialog->isVisible());
}

// An empty search text gives one warning naming the item of the current mode, one beep and no
// unanswered question.
TEST_F(FindKFormTest, AnEmptySearchTextNamesTheItemOfTheMode)
{
    show();
    const struct {
        const char *radio;
        const char *text;
    } cases[] = {
        {"NameRadioButton", "検索項目「氏名」が未入力です！項目に記入してください。"},
        {"KanaRadioButton", "検索項目「フリガナ」が未入力です！項目に記入してください。"},
        {"TelRadioButton", "検索項目「ＴＥＬ」が未入力です！項目に記入してください。"},
        {"AddressRadioButton", "検索項目「住所1」が未入力です！項目に記入してください。"},
    };
    for (const auto &c : cases) {
        messages.clear();
        search(c.radio, QString());
        EXPECT_EQ(messages.texts(), QStringList{QString::fromUtf8(c.text)});
        EXPECT_EQ(messages.beeps().size(), 1);
        EXPECT_EQ(messages.unanswered(), 0);
    }
}

TEST_F(FindKFormTest, NotFoundOffersANewCustomerOnTheEntryCard)
{
    QString activeOnCard;
    // Runs in place of the entry card: it checks that the customer table is in Insert, fills two
    // fields and posts, so the search ends with four rows.
    windows::add(windows::Window::CustomerEntry, [&](const windows::Request &) {
        // A stand-in for the entry card: the new customer is typed and registered.
        db::Table *customers = module().KokyakuTable();
        activeOnCard = forms::activeFormName();
        EXPECT_EQ(customers->state(), db::DatasetState::Insert);
        customers->setFieldText(QStringLiteral("NAME"), QStringLiteral("鈴木一郎"));
        customers->setFieldText(QStringLiteral("ADDRESS1"), QStringLiteral("静岡県浜松市中区元城町"));
        customers->post();
        return true;
    });
    // Set before showing so the test can see that the entry card runs under KokyakuForm and that
    // the name is restored afterwards.
    forms::setActiveFormName(QStringLiteral("BikeRegistForm"));
    show();
    // Queued before the search, so the not-found question is answered Yes and the entry card
    // opens.
    messages.queue(msg::Answer::Yes);
    search("NameRadioButton", QStringLiteral("鈴木一郎"));
    EXPECT_EQ(messages.lastText(), "記入した氏名では検索されません。新規で顧客入力しますか？");
    EXPECT_EQ(activeOnCard, "KokyakuForm");
    EXPECT_EQ(forms::activeFormName(), "BikeRegistForm");
    EXPECT_EQ(module().KokyakuTable()->recordCount(), 4);
    // Three seeded rows plus the posted one give four, and the new row becomes current with ID 4.
    EXPECT_EQ(currentId(), 4);
    EXPECT_EQ(child<QLineEdit>("KokyakuNoDBEdit")->text(), "4");
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_FALSE(dialog->customerChosen());
}

TEST_F(FindKFormTest, ANewVehicleTakesTheConfirmedCustomerOrIsCancelledWithTheDialog)
{
    SearchWindowChooser chooser;
    module().setCustomerChooser(&chooser);
    // The registry entry runs the dialog's own chooseCustomer, so appending a vehicle shows the
    // dialog modally.
    windows::add(windows::Window::CustomerSearch, [this](const windows::Request &) { return dialog->chooseCustomer(); });
    forms::setActiveFormName(QStringLiteral("BikeRegistForm"));
    db::Table *mopeds = module().BikeTable();

    // No to the confirmation keeps the dialog open; the close box then cancels the new vehicle.
    bool checked = false;
    // A zero-delay timer fires only once append has entered the dialog's modal loop, so these
    // steps run while it waits; ASSERT here leaves only the lambda.
    QTimer::singleShot(0, [&] {
        ASSERT_EQ(QApplication::activeModalWidget(), dialog.get());
        ASSERT_TRUE(QTest::qWaitForWindowActive(dialog.get()));
        expectTelephoneMode();
        messages.queue(msg::Answer::No);
        click("OKButton");
        // The OK button asks about the current customer, row 1, which the fixture made current.
        EXPECT_EQ(messages.lastText(), " 山田太郎 さんで、よろしいでしょうか？。");
        EXPECT_EQ(messages.messages().last().kind, msg::Kind::Information);
        EXPECT_TRUE(dialog->isVisible());
        checked = true;
        dialog->close(); // the close box
    });
    EXPECT_FALSE(runGuarded([&] { mopeds->append(); })); // stopped silently
    EXPECT_TRUE(checked);
    // The closed dialog cancels the append, so the vehicle table is back in Browse with no record.
    EXPECT_EQ(mopeds->state(), db::DatasetState::Browse);
    EXPECT_EQ(mopeds->recordCount(), 0);
    EXPECT_EQ(messages.unanswered(), 0);

    // A customer found by telephone and confirmed by Enter in the grid owns the new vehicle.
    messages.clear();
    QTimer::singleShot(0, [&] {
        ASSERT_TRUE(QTest::qWaitForWindowActive(dialog.get()));
        expectTelephoneMode();
        search("TelRadioButton", QStringLiteral("052-111-2222"));
        messages.queue(msg::Answer::Yes);
        // After a search the grid has the focus, so Return confirms the found customer in the
        // grid.
        QTest::keyClick(focused(), Qt::Key_Return);
    });
    EXPECT_TRUE(runGuarded([&] { mopeds->append(); }));
    // Confirmed from the grid, the question starts with a search-result prefix that the OK
    // button's question above lacks.
    EXPECT_EQ(messages.texts(), QStringList{"検索の結果　、山'田 さんで、よろしいでしょうか？。"});
    ASSERT_EQ(mopeds->state(), db::DatasetState::Insert);
    // The new vehicle takes the chosen customer's ID, 3, and its type field is set to the type
    // text checked here.
    EXPECT_EQ(mopeds->fieldByName(QStringLiteral("ID"))->asInteger(), 3);
    EXPECT_EQ(mopeds->fieldByName(QStringLiteral("SYASYUBETU"))->asString(), "単車型");
    mopeds->cancel();
}

} // namespace
