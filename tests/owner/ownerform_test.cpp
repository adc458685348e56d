/*
 * Drives OwnerForm as a user would: keystrokes, input method commits, Tab, clicks and window
 * closes. Message-box answers are queued in advance on messages, which also records every text
 * shown. open builds a new form each time and waits until it is active; type clears an edit,
 * enters text and tabs away; fillRequired fills the three items the tests need. Results are read
 * back with OwnerData::read and by checking whether Registry holds an OwnerData section, so each
 * refused or cancelled case must leave that section absent.
 */
#include "datatest.h"
#include "errors.h"
#include "ownerdata.h"
#include "ownerform.h"
#include "registry.h"

#include <QApplication>
#include <QDate>
#include <QDir>
#include <QFileInfo>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace {

// The question shown before a changed form is saved or closed; OK and the close box both show it.
const QString kChanged = QStringLiteral("内容が変更されました、保存して終了しますか？");
// Shown when a complete postal code has no entry in the dictionary, as with 1112222 below.
const QString kNoAddress = QStringLiteral("記入されました郵便番号は該当する住所がありません");

// Builds a required-item message around the item's label, such as 店名：.
QString required(const QString &label)
{
    return QStringLiteral("項目名 ") + label + QStringLiteral(" が未入力です。登録には必要な項目です、必ずご記入ください。");
}

class OwnerFormTest : public DataTest {
protected:
    // Replaces and destroys any earlier form. Waiting for activation lets the focus checks see a
    // real active window.
    OwnerForm &open()
    {
        m_form = std::make_unique<OwnerForm>(module());
        m_form->show();
        m_form->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(m_form.get()));
        return *m_form;
    }
    QLineEdit *edit(const char *name) { return m_form->findChild<QLineEdit *>(QString::fromLatin1(name)); }
    QPushButton *button(const char *name) { return m_form->findChild<QPushButton *>(QString::fromLatin1(name)); }
    // Types into an edit as a user does: click into it, replace its text, leave it with Tab.
    void type(const char *name, const QString &text)
    {
        QLineEdit *e = edit(name);
        e->setFocus();
        e->selectAll();
        // Deletes the selected text so the edit is empty before typing, also when text is empty.
        QTest::keyClick(e, Qt::Key_Delete);
        // Key clicks can only type ASCII. Any other character sends the whole text as one input
        // method commit, as a Japanese input method would.
        bool ascii = true;
        for (const QChar c : text)
            ascii = ascii && c.unicode() < 0x80;
        if (ascii) {
            QTest::keyClicks(e, text);
        } else { // Japanese comes from the input method
            QInputMethodEvent commit;
            commit.setCommitString(text);
            QApplication::sendEvent(e, &commit);
        }
        // Tab moves focus out of the edit, so code that runs when the edit is left gets its turn.
        QTest::keyClick(e, Qt::Key_Tab);
    }
    // No address is typed here: the postal code fills it, as the first test shows.
    void fillRequired()
    {
        type("CompanyEdit", QStringLiteral("浜松モータース"));
        type("PostEdit", QStringLiteral("4300946"));
        type("TelEdit", QStringLiteral("053-111-2222"));
    }

    std::unique_ptr<OwnerForm> m_form;
};

TEST_F(OwnerFormTest, ValuesRoundTripThroughTheRegistryWithThePostalFill)
{
    open();
    // A new form starts with the default area and today's date, with OK disabled until something
    // changes.
    EXPECT_EQ(edit("AreaEdit")->text(), QStringLiteral("西遠"));
    EXPECT_EQ(edit("DateEdit")->text(), QDate::currentDate().toString(QStringLiteral("yyyy/MM/dd")));
    EXPECT_FALSE(button("OKButton")->isEnabled());
    EXPECT_TRUE(edit("CompanyEdit")->hasFocus());

    fillRequired();
    EXPECT_EQ(edit("AddrEdit")->text(), QStringLiteral("静岡県浜松市中区元城町"));
    type("OwnerEdit", QStringLiteral("浜松太郎"));
    type("FAXEdit", QStringLiteral("053-111-3333"));
    type("SeiriEdit", QStringLiteral("A-12"));
    type("DateEdit", QStringLiteral("2026/4/1")); // a date counts as a change, and is kept as typed
    EXPECT_TRUE(button("OKButton")->isEnabled());

    // The Yes answers the change question that OK raises.
    messages.queue(msg::Answer::Yes);
    QTest::mouseClick(button("OKButton"), Qt::LeftButton);
    EXPECT_EQ(messages.texts(), QStringList{kChanged});
    EXPECT_EQ(m_form->result(), QDialog::Accepted);

    const OwnerData stored = OwnerData::read();
    EXPECT_EQ(stored.company, QStringLiteral("浜松モータース"));
    EXPECT_EQ(stored.owner, QStringLiteral("浜松太郎"));
    // The seven typed digits are stored with a hyphen after the third.
    EXPECT_EQ(stored.postCode, QStringLiteral("430-0946"));
    EXPECT_EQ(stored.address, QStringLiteral("静岡県浜松市中区元城町"));
    EXPECT_EQ(stored.tel, QStringLiteral("053-111-2222"));
    EXPECT_EQ(stored.fax, QStringLiteral("053-111-3333"));
    EXPECT_EQ(stored.seiriNo, QStringLiteral("A-12"));
    EXPECT_EQ(stored.syasekiArea, QStringLiteral("西遠"));
    EXPECT_EQ(stored.startDate, QStringLiteral("2026/4/1"));
    EXPECT_TRUE(OwnerData::settled());

    // The next showing reads what was stored.
    open();
    EXPECT_EQ(edit("PostEdit")->text(), QStringLiteral("430-0946"));
    EXPECT_EQ(edit("DateEdit")->text(), QStringLiteral("2026/4/1"));
    // Values loaded from the registry do not count as a change.
    EXPECT_FALSE(m_form->isModified());
}

TEST_F(OwnerFormTest, ThePostalCodeFillsOnlyAnEmptyAddressAndOnlyWhenComplete)
{
    const struct {
        const char *code;
        const char *addressBefore;
        const char *addressAfter;
        bool message;
    } cases[] = {
        {"4600008", "", "愛知県名古屋市中区栄", false},
        {"0600001", "", "北海道札幌市中央区北一条西", false}, // a leading zero
        {"4600008", "浜松市", "浜松市", false},                // an address already there stays
        {"46000", "", "", false},                              // half a code is not looked up
        {"1112222", "", "", true},                             // a code the dictionary lacks
    };
    for (const auto &c : cases) {
        // Each case opens a fresh form, so an address filled in one case cannot carry over to the
        // next.
        open();
        messages.clear();
        // The address is typed first, so the postal code meets it filled or empty as the case
        // requires.
        type("AddrEdit", QString::fromUtf8(c.addressBefore));
        type("PostEdit", QString::fromLatin1(c.code));
        EXPECT_EQ(edit("AddrEdit")->text(), QString::fromUtf8(c.addressAfter)) << c.code;
        EXPECT_EQ(messages.texts(), c.message ? QStringList{kNoAddress} : QStringList{}) << c.code;
    }
}

TEST_F(OwnerFormTest, EachRequiredItemIsRefusedByItsLabelAndNothingIsWritten)
{
    const struct {
        const char *edit;
        const char *text; // what the item holds when OK is pressed
        QString message;
    } cases[] = {
        {"CompanyEdit", "", required(QStringLiteral("店名："))},
        {"PostEdit", "", required(QStringLiteral("郵便番号："))},
        {"PostEdit", "430", QStringLiteral("郵便番号は７桁で入力してください")},
        {"AddrEdit", "", required(QStringLiteral("住所："))},
        {"TelEdit", "", required(QStringLiteral("ＴＥＬ："))},
        {"DateEdit", "", required(QStringLiteral("登録日："))},
    };
    for (const auto &c : cases) {
        open();
        // All required items are filled first, and then only one is emptied or shortened, so each
        // refusal comes from that item alone.
        fillRequired();
        type(c.edit, QString::fromUtf8(c.text));
        messages.clear();
        messages.queue(msg::Answer::Yes);
        QTest::mouseClick(button("OKButton"), Qt::LeftButton);
        // The change question comes first; only after Yes is each item checked, and the refused
        // item's message follows.
        EXPECT_EQ(messages.texts(), (QStringList{kChanged, c.message})) << c.edit;
        EXPECT_TRUE(m_form->isVisible()) << c.edit;
        // The refused item gets focus so it can be corrected at once.
        EXPECT_EQ(QApplication::focusWidget(), edit(c.edit)) << c.edit;
        EXPECT_FALSE(Registry().sectionExists(QStringLiteral("OwnerData"))) << c.edit;
    }
}

TEST_F(OwnerFormTest, CancelEscapeAndNoDiscardWhileTheCloseBoxAsks)
{
    // Cancel and Escape close at once without saving, whatever was typed.
    for (int key : {0, int(Qt::Key_Escape)}) {
        open();
        fillRequired();
        // Another window's activation (a message box closing) does not read the registry again.
        QEvent activate(QEvent::WindowActivate);
        QApplication::sendEvent(m_form.get(), &activate);
        EXPECT_EQ(edit("CompanyEdit")->text(), QStringLiteral("浜松モータース"));
        messages.clear();
        // Escape is sent to an edit, so the form must take it while an edit has focus.
        if (key)
            QTest::keyClick(edit("TelEdit"), Qt::Key(key));
        else
            QTest::mouseClick(button("CancelButton"), Qt::LeftButton);
        EXPECT_FALSE(m_form->isVisible());
        EXPECT_TRUE(messages.texts().isEmpty());
        EXPECT_FALSE(Registry().sectionExists(QStringLiteral("OwnerData")));
    }

    // The close box asks: Cancel stays, No closes without saving.
    open();
    type("OwnerEdit", QStringLiteral("山田"));
    // Cancel keeps the form open and No closes it, so two closes show the question twice.
    messages.queue(msg::Answer::Cancel);
    m_form->close();
    EXPECT_TRUE(m_form->isVisible());
    messages.queue(msg::Answer::No);
    m_form->close();
    EXPECT_FALSE(m_form->isVisible());
    EXPECT_EQ(messages.texts(), (QStringList{kChanged, kChanged}));
    EXPECT_FALSE(Registry().sectionExists(QStringLiteral("OwnerData")));

    // Without a change, OK only asks whether to close.
    open();
    messages.clear();
    messages.queue(msg::Answer::Yes);
    // Without a change OK stays disabled, so it is enabled by hand to reach the unchanged path.
    button("OKButton")->setEnabled(true);
    QTest::mouseClick(button("OKButton"), Qt::LeftButton);
    // With nothing changed, only the close question is shown, and no change question comes before
    // it.
    EXPECT_EQ(messages.texts(), QStringList{QStringLiteral("終了しますか？")});
    EXPECT_FALSE(Registry().sectionExists(QStringLiteral("OwnerData")));
}

TEST_F(OwnerFormTest, ARegistryThatCannotBeWrittenIsReportedAndTheCardStaysOpen)
{
    open();
    fillRequired();
    // The registry's folder is a file: nothing can be written. An earlier failure was reported already,
    // which must not silence this save.
    Registry::resetFailureReport();
    const QString folder = QFileInfo(Registry::storagePath()).absolutePath();
    QDir(folder).removeRecursively();
    // A plain file takes the folder's place, so nothing can be written beneath it.
    writeHomeFile(QDir(homePath()).relativeFilePath(folder), "not a folder");
    // Confirms that a direct write now throws, before the form tries its save.
    EXPECT_THROW(Registry().writeString(QStringLiteral("Automatic"), QStringLiteral("X"), QStringLiteral("1")), AppError);

    messages.clear();
    messages.queue(msg::Answer::Yes);
    QTest::mouseClick(button("OKButton"), Qt::LeftButton);
    // The change question, then the failure report.
    ASSERT_EQ(messages.messages().size(), 2);
    // The report must name the storage file that could not be written.
    EXPECT_TRUE(messages.messages().at(1).text.contains(QStringLiteral("Software-Vova.ini"))) << messages.lastText().toStdString();
    EXPECT_TRUE(m_form->isVisible());
    // The form keeps its typed values and its modified state, so the user can try again.
    EXPECT_TRUE(m_form->isModified());
    EXPECT_EQ(edit("CompanyEdit")->text(), QStringLiteral("浜松モータース"));
    // Removes the blocking file and resets the report, so later tests start with a writable
    // registry.
    QFile::remove(folder);
    Registry::resetFailureReport();
}

} // namespace
