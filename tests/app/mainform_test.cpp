#include "biketest.h"
#include "windowregistry.h"
#include "errors.h"
#include "home.h"
#include "mainform.h"
#include "printers.h"
#include "programparts.h"
#include "registry.h"
#include "versionform.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QLabel>
#include <QTimer>

#include <QAction>
#include <QMenuBar>
#include <QPushButton>
#include <QTest>

namespace {

// The data module and entry form as the main window sees them, recording what it is asked to do.
class FakeParts : public ProgramParts {
public:
    // tablesOpen is cleared before a possible throw, so after a failure it is true again only if
    // the form reopened the tables.
    void switchDataSet(const QString &alias) override
    {
        log.append("switchDataSet " + alias);
        tablesOpen = false;
        if (alias == brokenAlias)
            throw AppError("サンプルデータが無いか壊れています");
        this->alias = alias;
        tablesOpen = true;
    }
    void closeTables() override { log.append("closeTables"), tablesOpen = false; }
    void openTables() override { log.append("openTables"), tablesOpen = true; }
    void closeDatabase() override { log.append("closeDatabase"); }
    void openDatabase(const QString &alias) override
    {
        log.append("openDatabase " + alias);
        if (alias == brokenAlias)
            throw std::runtime_error("missing");
        this->alias = alias;
    }
    QString databaseAlias() const override { return alias; }
    void appendCustomer(const QDate &date) override { log.append("appendCustomer " + date.toString(Qt::ISODate)); }
    void rederivePostalCodes() override { log.append("rederivePostalCodes"); }
    void fillEmptyReadings() override { log.append("fillEmptyReadings"); }

    QStringList log;
    // Starts on the shop's alias, as the real program does.
    QString alias = "Vova";
    // Empty, so no alias fails unless a test names one.
    QString brokenAlias;
    bool tablesOpen = true;
};

class MainFormTest : public BikeTest {
protected:
    MainFormTest()
        : form(parts)
    {
        // The real processing is replaced by a counter, so its runs can be counted.
        form.setAutomaticProcessing([this] { ++processingRuns; });
    }

    void activate(QWidget &w)
    {
        w.show();
        w.activateWindow();
        // A fatal assertion inside this helper returns only from the helper, so the calling test
        // goes on.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    }

    QAction *item(const char *name) { return form.findChild<QAction *>(name); }

    FakeParts parts;
    MainForm form;
    int processingRuns = 0;
};

} // namespace

TEST_F(MainFormTest, FirstActivationWritesTheDefaultsAndTheNextRunsTheProcessingOnce)
{
    activate(form);
    Registry reg;
    const QDate today = QDate::currentDate();
    // On first activation the defaults are written to the Registry.
    EXPECT_TRUE(reg.readBool("Automatic", "SyakenBoolean", false));
    EXPECT_EQ(reg.readInteger("Automatic", "SyakenKikan", 0), 30);
    EXPECT_EQ(reg.readInteger("Automatic", "HokenKikan", 0), 30);
    EXPECT_EQ(reg.readInteger("Automatic", "HokenDelKikan", 0), 90);
    // The first run date is the 20th of the following month, for example 2024-05-07 gives
    // 2024-06-20.
    EXPECT_EQ(reg.readDate("Automatic", "SyakenKousin", {}), QDate(today.year(), today.month(), 20).addMonths(1));
    EXPECT_EQ(reg.readDate("Automatic", "HokenKousin", {}), reg.readDate("Automatic", "SyakenKousin", {}));
    // The HokenDel default of 90 days also sets its first date: today plus 90.
    EXPECT_EQ(reg.readDate("Automatic", "HokenDelKousin", {}), today.addDays(90));
    EXPECT_EQ(reg.readString("Configuration", "InPath"), QDir::toNativeSeparators(home::folder()));
    // InPath is the home in native separators with no trailing separator.
    EXPECT_FALSE(reg.readString("Configuration", "InPath").endsWith('/'));
    // The first activation only writes defaults and starts no timer.
    EXPECT_FALSE(form.automaticTimer().isActive());
    // 700 ms is assumed to be longer than the timer's delay, so a run would have happened by now.
    QTest::qWait(700);
    EXPECT_EQ(processingRuns, 0);

    QWidget other;
    activate(other);
    // Activating the form again after another window starts the timer.
    activate(form);
    EXPECT_TRUE(form.automaticTimer().isActive());
    QTest::qWait(700);
    EXPECT_EQ(processingRuns, 1);
    // The timer stops after firing, so each activation gives at most one run.
    EXPECT_FALSE(form.automaticTimer().isActive());
}

TEST_F(MainFormTest, TheProcessingNeverReentersItselfAndComesBackAtTheNextActivation)
{
    // The first activation is used up by writing the defaults, so it does not run the processing.
    activate(form); // the first start writes the defaults
    QWidget other;
    int depth = 0;
    int deepest = 0;
    // This processing moves the activation away and back while it runs, to show that a nested
    // activation starts no second run.
    form.setAutomaticProcessing([&] {
        ++processingRuns;
        deepest = std::max(deepest, ++depth);
        // Its own list and question take the activation and give it back while it runs.
        activate(other);
        activate(form);
        QTest::qWait(700);
        activate(other); // its last window is still up when it returns
        --depth;
    });
    activate(other);
    activate(form);
    QTest::qWait(700);
    EXPECT_EQ(processingRuns, 1);
    // The depth never went past 1, so the processing did not re-enter itself.
    EXPECT_EQ(deepest, 1);

    // Reactivating the form after the processing's last window is not treated as a new activation.
    activate(form); // back from the processing's last window: no new activation
    QTest::qWait(700);
    EXPECT_EQ(processingRuns, 1);

    activate(other); // the next activation runs it again (a declined list is offered again)
    activate(form);
    QTest::qWait(700);
    // A real switch away and back runs the processing again.
    EXPECT_EQ(processingRuns, 2);
}

TEST_F(MainFormTest, SwitchingToTheSampleDataAndBackChangesCaptionAndMenu)
{
    EXPECT_EQ(form.windowTitle(), "バイク顧客管理システム");
    EXPECT_TRUE(item("SampleDataItem")->isEnabled());
    EXPECT_FALSE(item("ShopDataItem")->isEnabled());

    item("SampleDataItem")->trigger();
    EXPECT_EQ(form.windowTitle(), "サンプルデータ");
    EXPECT_FALSE(item("SampleDataItem")->isEnabled());
    EXPECT_TRUE(item("ShopDataItem")->isEnabled());
    EXPECT_EQ(parts.alias, "DadaVira");
    // Switching data sets goes through switchDataSet alone, with no separate close or open.
    EXPECT_EQ(parts.log, QStringList({"switchDataSet DadaVira"}));

    parts.log.clear();
    item("ShopDataItem")->trigger();
    EXPECT_EQ(form.windowTitle(), "バイク顧客管理システム");
    EXPECT_TRUE(item("SampleDataItem")->isEnabled());
    EXPECT_FALSE(item("ShopDataItem")->isEnabled());
    EXPECT_EQ(parts.log, QStringList({"switchDataSet Vova"}));
    EXPECT_TRUE(messages.texts().isEmpty());
}

TEST_F(MainFormTest, AMissingSampleDataIsReportedAndTheShopsDataStaysInUse)
{
    parts.brokenAlias = "DadaVira";
    item("SampleDataItem")->trigger();
    EXPECT_EQ(messages.texts(), QStringList({"サンプルデータが無いか壊れています"}));
    EXPECT_EQ(form.windowTitle(), "バイク顧客管理システム");
    EXPECT_TRUE(item("SampleDataItem")->isEnabled());
    EXPECT_EQ(parts.alias, "Vova");
    // tablesOpen is true, so the form reopened the tables after the failed switch.
    EXPECT_TRUE(parts.tablesOpen);
}

TEST_F(MainFormTest, AMissingModuleIsReportedAndTheTablesAreOpenAgain)
{
    form.moduleLauncher().setLibraryFileName(Module::Vistrel, "NoSuchVistrel.dll");
    item("ExplorerItem")->trigger();
    EXPECT_EQ(messages.texts(), QStringList({"Vistrel.DLLのハンドルがロードできません"}));
    // The explorer command closes the tables and the database and then reopens them in that order,
    // even though loading the library failed.
    EXPECT_EQ(parts.log, QStringList({"closeTables", "closeDatabase", "openDatabase Vova", "openTables"}));
    EXPECT_TRUE(parts.tablesOpen);
}

TEST_F(MainFormTest, CustomerEntryAppendsACustomerRegisteredTodayAndShowsTheForm)
{
    windows::add(windows::Window::CustomerEntry, [this](const windows::Request &) {
        parts.log.append("showCustomerEntry");
        return true;
    });
    QTest::mouseClick(form.findChild<QPushButton *>("KokyakuButton"), Qt::LeftButton);
    EXPECT_EQ(parts.log, QStringList({"appendCustomer " + QDate::currentDate().toString(Qt::ISODate),
                                      "showCustomerEntry"}));
    // Clears the handler, because it captures this and would outlive the test.
    windows::add(windows::Window::CustomerEntry, {});

    // A window nobody registered tells the user so.
    QTest::mouseClick(form.findChild<QPushButton *>("SyaJyoButton"), Qt::LeftButton);
    // SyaJyoButton's window has no handler, so the form reports it as not yet available.
    EXPECT_EQ(messages.lastText(), QStringLiteral("「車籍情報」の画面は、このバージョンではまだ使用できません。"));
}

TEST_F(MainFormTest, ClosingAsksAndNoKeepsTheProgramRunning)
{
    form.show();
    messages.queue(msg::Answer::No);
    // close returns false when the answer is No, and the window stays shown.
    EXPECT_FALSE(form.close());
    EXPECT_TRUE(form.isVisible());
    EXPECT_EQ(messages.lastText(), "B-Zendraを終了します、よろしいでしょうか。");

    messages.queue(msg::Answer::Yes);
    // ExitItem goes through the same confirmation, here answered Yes.
    item("ExitItem")->trigger();
    EXPECT_FALSE(form.isVisible());
    // Exactly one Question beep is recorded over both confirmations.
    EXPECT_EQ(messages.beeps(), QList<msg::Beep>({msg::Beep::Question}));
}

TEST_F(MainFormTest, ButtonsAndMenusCarryTheirCaptionsAndHints)
{
    const std::tuple<const char *, const char *, const char *> buttons[] = {
        {"KokyakuButton", "顧客入力(&U)", "新規の顧客入力"},
        {"KokJyoButton", "顧客情報(&I)", "顧客の検索・閲覧"},
        {"BackupButton", "バックアップ(&O)", "データの保存と展開"},
        {"SyasekiButton", "車籍入力(&J)", "新規車籍登録カード"},
        {"SyaJyoButton", "車籍情報(&K)", "車籍の検索・閲覧"},
        {"EndButton", "終　了(&E)", "顧客管理の終了"},
    };
    // Each button is checked for its caption, which includes its accelerator, and for its tool
    // tip.
    for (const auto &[name, caption, tip] : buttons) {
        auto *button = form.findChild<QPushButton *>(name);
        ASSERT_NE(button, nullptr) << name;
        EXPECT_EQ(button->text(), caption);
        EXPECT_EQ(button->toolTip(), tip);
    }
    EXPECT_EQ(form.findChild<QPushButton *>("KokyakuButton")->statusTip(), "新規の顧客入力をします。");
    QStringList menus;
    for (QAction *menu : form.menuBar()->actions())
        menus.append(menu->text());
    EXPECT_EQ(menus, QStringList({"ﾌｧｲﾙ(&F)", "表示(&V)", "ﾂｰﾙ(&T)", "ﾍﾙﾌﾟ(&H)"}));
}

TEST_F(MainFormTest, WindowsThatAreNotThereYetSaySo)
{
    item("OwnerCardItem")->trigger();
    ASSERT_EQ(messages.texts().size(), 1);
    // Triggering OwnerCardItem gives one message that names the missing window.
    EXPECT_TRUE(messages.lastText().contains("自社登録カード"));
}

TEST_F(MainFormTest, TheVersionWindowShowsTheProductAndTheFileVersion)
{
    VersionForm version(&form);
    version.show();
    const auto text = [&](const char *name) { return version.findChild<QLabel *>(name)->text(); };
    EXPECT_EQ(version.windowTitle(), "ﾊﾞｰｼﾞｮﾝ情報");
    EXPECT_EQ(text("BZendraLabel"), "B-Zendra");
    EXPECT_EQ(text("VersionLabel"), "ﾊﾞｰｼﾞｮﾝ 1.0");
    EXPECT_EQ(text("FileVersionLabel"), "1.0.0.0");
    // The home folder label shows the home in native separators, as InPath does.
    EXPECT_EQ(text("HomeFolderLabel"), QDir::toNativeSeparators(home::folder()));
}

TEST_F(MainFormTest, PrinterSetupTakesTheChosenPrintersIndex)
{
    // -1 clears any choice left by another test.
    printers::setCurrentIndex(-1);
    // The test expects the last entry of printers::all to be the one at the end of the dialog's
    // list.
    const int pdfIndex = int(printers::all().size()) - 1;
    // Runs inside the modal dialog's event loop; a failed ASSERT here only returns from the
    // lambda.
    QTimer::singleShot(0, [] {
        auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->objectName(), "PrinterSetupDialog");
        auto *combo = dialog->findChild<QComboBox *>("PrinterComboBox");
        combo->setCurrentIndex(combo->count() - 1);
        // Accepting the dialog stores the chosen index.
        dialog->accept();
    });
    item("PrinterSetupItem")->trigger();
    EXPECT_EQ(printers::currentIndex(), pdfIndex);
    EXPECT_TRUE(messages.texts().isEmpty());
    // Resets the choice so later tests start without one.
    printers::setCurrentIndex(-1);
}
