/*
 * Tests for the flag selection window. The fixture adds three customers, INFO rows for two of
 * them, and a catalogue holding one shop flag, GONE, which INFO has no column for. It then opens a
 * KokJyoForm browser with a JSelectForm parented to it. A run either shows the matches in the
 * browser, titled with the ticked captions, or reports a message and leaves the browser on the
 * full customer list titled 顧客情報.
 */
#include "bikemodule.h"
#include "datatest.h"
#include "home.h"
#include "inifile.h"
#include "interestflags.h"
#include "jselectform.h"
#include "kokjyoform.h"

#include "errors.h"
#include "query.h"
#include "table.h"

#include <QCheckBox>
#include <QPushButton>
#include <QRadioButton>

namespace {

class JSelectFormTest : public DataTest {
protected:
    JSelectFormTest()
    {
        // Customers 1 to 3: 1 gets greetings, 2 rides a motorcycle as a hobby, 3 has no INFO record.
        for (int id = 1; id <= 3; ++id)
            sql(QStringLiteral("INSERT INTO KOKYAKU (ID, NAME) VALUES (:ID, :N)"),
                {{QStringLiteral("ID"), id}, {QStringLiteral("N"), QStringLiteral("顧客%1").arg(id)}});
        sql(QStringLiteral("INSERT INTO INFO (ID, Nenga, SB_Syumi) VALUES (1, 'Y', 'N'), (2, 'N', 'Y')"));
        // A shop flag whose column the table does not have (a hand-edited catalogue): selecting it fails.
        interest::Catalogue(home::programIniPath()).write({QStringLiteral("GONE")});
        module().KokyakuTable()->refresh();
        browser = std::make_unique<KokJyoForm>(module());
        // The window is held in a QPointer because its parent, the browser, can destroy it.
        window = new JSelectForm(module(), *browser, browser.get());
    }
    // The window is deleted before the browser that parents it. If the browser had already
    // destroyed it, the QPointer is null and deleting null does nothing.
    ~JSelectFormTest() override
    {
        delete window.data();
        browser.reset();
    }
    QCheckBox *box(const char *name) { return window->findChild<QCheckBox *>(QString::fromLatin1(name)); }
    void run() { window->findChild<QPushButton *>("RunButton")->click(); }

    std::unique_ptr<KokJyoForm> browser;
    QPointer<JSelectForm> window;
};

TEST_F(JSelectFormTest, RunShowsTheResultAndAFailureRestoresTheBrowser)
{
    box("NengaCheckBox")->setChecked(true);
    box("SB_SyumiCheckBox")->setChecked(true);
    // The first radio button is unchecked and the second checked, choosing match-any, so customers
    // 1 and 2 are both found.
    window->findChild<QRadioButton *>()->setChecked(false);
    window->findChildren<QRadioButton *>().at(1)->setChecked(true); // any
    run();
    EXPECT_TRUE(messages.texts().isEmpty()) << messages.lastText().toStdString();
    EXPECT_TRUE(browser->isSelectionShown());
    EXPECT_EQ(browser->windowTitle(), " バイクを趣味で乗る 年賀・暑中");
    EXPECT_EQ(module().KokJyoQuery()->recordCount(), 2);

    // The shop flag's statement fails: no list of everyone under the old title.
    box("NengaCheckBox")->setChecked(false);
    box("SB_SyumiCheckBox")->setChecked(false);
    box("DBCheckBox_1")->setChecked(true);
    run();
    EXPECT_EQ(messages.lastText(), "問い合わせが正常に実行できません");
    EXPECT_FALSE(browser->isSelectionShown());
    EXPECT_EQ(browser->windowTitle(), "顧客情報");
    // After the failure the query holds all three customers again.
    EXPECT_EQ(module().KokJyoQuery()->recordCount(), 3);
}

TEST_F(JSelectFormTest, NothingTickedOrNothingFoundLeavesTheCustomerGrid)
{
    run();
    EXPECT_EQ(messages.lastText(), "選択したい項目をチェックしてから実行してください");
    EXPECT_FALSE(browser->isSelectionShown());

    // With all of them nobody has both; customer 3 without flags is never found.
    box("NengaCheckBox")->setChecked(true);
    box("SB_SyumiCheckBox")->setChecked(true);
    // With the default match-all, no customer has both flags set, so the grid stays on customers.
    run();
    EXPECT_EQ(messages.lastText(), "選択の結果 データはありません");
    EXPECT_FALSE(browser->isSelectionShown());
    EXPECT_EQ(browser->windowTitle(), "顧客情報");
}

TEST_F(JSelectFormTest, BrokenCatalogueCreatesNoWindow)
{
    IniFile(home::programIniPath()).eraseSection(QStringLiteral("InfoField_0"));
    // An erased InfoField_0 makes the constructor throw, so no window is created.
    EXPECT_THROW(JSelectForm(module(), *browser, browser.get()), AppError);
}

} // namespace
