/*
 * Runs the main window on the real data module, in a fresh home with the shipped files installed.
 * The fixture's members are declared in construction order: BikeModule first, then
 * BikeProgramParts over it, then MainForm over the parts, and they are destroyed in reverse. The
 * tests drive the window's buttons and actions, then check the module's alias and tables, the
 * messages and the window's caption. allTablesOpen is the shared check that each command leaves
 * every standing table open again.
 */
#include "aliases.h"
#include "bikemodule.h"
#include "bikeprogramparts.h"
#include "biketest.h"
#include "field.h"
#include "formsite.h"
#include "mainform.h"
#include "samplegen.h"
#include "shippedfiles.h"
#include "table.h"
#include "windowregistry.h"

#include <QAction>
#include <QApplication>
#include <QTimer>
#include <QTreeWidget>
#include <QPushButton>
#include <QTest>

// The main window on the real data module, in a fresh home folder with an empty shop database.
class MainFormDataTest : public BikeTest {
protected:
    MainFormDataTest()
    {
        installShippedFiles();
        // The module is started in the constructor, so the form is built over a running module.
        module.start(false);
    }

    bool allTablesOpen() const
    {
        // If the module has no standing tables, the check passes.
        for (db::Table *table : module.standingTables()) {
            if (!table->isOpen())
                return false;
        }
        return true;
    }

    BikeModule module;
    BikeProgramParts parts{module};
    MainForm form{parts};
};

TEST_F(MainFormDataTest, CustomerEntryAppendsTheNextCustomerRegisteredToday)
{
    db::Table *customers = module.KokyakuTable();
    customers->append();
    customers->fieldByName("NAME")->setAsString("山田太郎");
    customers->fieldByName("ADDRESS1")->setAsString("静岡県浜松市中区元城町103-2");
    customers->post();
    messages.clear(); // the address rules may have spoken; only the command's own messages count
    // The new customer's ID is read after post, so the entry command's record can be checked as
    // the next one.
    const int existing = customers->fieldByName("ID")->asInteger();

    bool shown = false;
    // A handler for the customer entry window, so the test can inspect the table at the moment the
    // window would be shown.
    const windows::Registration entry(windows::Window::CustomerEntry, [&](const windows::Request &) {
        shown = true;
        // The entry command appends before asking for the window, so the table is still in Insert
        // state here.
        EXPECT_EQ(customers->state(), db::DatasetState::Insert);
        EXPECT_EQ(customers->fieldByName("ID")->asInteger(), existing + 1);
        EXPECT_EQ(customers->fieldByName("RGIST_DATE")->asDate(), QDate::currentDate());
        EXPECT_EQ(forms::activeFormName(), "KokyakuForm");
        return true;
    });
    QTest::mouseClick(form.findChild<QPushButton *>("KokyakuButton"), Qt::LeftButton);
    EXPECT_TRUE(shown);
    EXPECT_TRUE(messages.texts().isEmpty()) << messages.lastText().toStdString();
    // Drops the record that the command appended.
    customers->cancel();
}

TEST_F(MainFormDataTest, AfterAMissingModuleTheTablesAreOpenAgain)
{
    // Naming a library that does not exist makes the explorer command fail while loading.
    form.moduleLauncher().setLibraryFileName(Module::Vistrel, "NoSuchVistrel.dll");
    form.findChild<QAction *>("ExplorerItem")->trigger();
    EXPECT_EQ(messages.texts(), QStringList({"Vistrel.DLLのハンドルがロードできません"}));
    EXPECT_TRUE(allTablesOpen());

    form.moduleLauncher().setLibraryFileName(Module::Tramel, "NoSuchTramel.dll");
    form.findChild<QAction *>("ImportItem")->trigger();
    EXPECT_EQ(messages.lastText(), "Tramel.DLLのハンドルがロードできません");
    EXPECT_TRUE(allTablesOpen());
    // After both failures the shop's data set is still the one in use.
    EXPECT_EQ(module.aliasName(), "Vova");
}

TEST_F(MainFormDataTest, AMissingSampleDataLeavesTheShopsDataOpen)
{
    form.findChild<QAction *>("SampleDataItem")->trigger();
    // No sample data was generated here, so switching fails with this message.
    EXPECT_EQ(messages.texts(), QStringList({"サンプルデータが無いか壊れています"}));
    EXPECT_EQ(form.windowTitle(), "バイク顧客管理システム");
    EXPECT_EQ(module.aliasName(), "Vova");
    EXPECT_TRUE(allTablesOpen());
}

TEST_F(MainFormDataTest, SwitchingToTheSampleDataAndBackShowsEachDataSet)
{
    sample::Options options;
    options.customers = 5;
    // Writes five sample customers into the DadaVira folder before switching to it.
    sample::generate(db::aliases::folder("DadaVira"), {}, options);

    form.findChild<QAction *>("SampleDataItem")->trigger();
    EXPECT_TRUE(messages.texts().isEmpty()) << messages.lastText().toStdString();
    EXPECT_EQ(form.windowTitle(), "サンプルデータ");
    EXPECT_FALSE(form.findChild<QAction *>("SampleDataItem")->isEnabled());
    EXPECT_TRUE(form.findChild<QAction *>("ShopDataItem")->isEnabled());
    EXPECT_EQ(module.aliasName(), "DadaVira");
    EXPECT_EQ(module.KokyakuTable()->recordCount(), 5);
    EXPECT_TRUE(allTablesOpen());

    form.findChild<QAction *>("ShopDataItem")->trigger();
    EXPECT_EQ(form.windowTitle(), "バイク顧客管理システム");
    EXPECT_TRUE(form.findChild<QAction *>("SampleDataItem")->isEnabled());
    EXPECT_FALSE(form.findChild<QAction *>("ShopDataItem")->isEnabled());
    // Back on the shop's empty database, there are no customers again.
    EXPECT_EQ(module.KokyakuTable()->recordCount(), 0);
    EXPECT_TRUE(allTablesOpen());
}

// The data explorer from the main window: it works on the shop's data while the program has let go of
// its database, and what it changed is what the program shows after it returns.
TEST_F(MainFormDataTest, TheProgramShowsWhatTheDataExplorerChanged)
{
    db::Table *customers = module.KokyakuTable();
    for (const char *name : {"山田太郎", "川田花子"}) {
        customers->append();
        customers->fieldByName("NAME")->setAsString(QString::fromUtf8(name));
        customers->post();
    }
    messages.clear();
    ASSERT_EQ(customers->recordCount(), 2);

    bool explored = false;
    // The zero-delay timer fires inside the event loop that runs while the explorer is open,
    // because trigger only returns after the explorer closes.
    QTimer::singleShot(0, [&] {
        for (QWidget *window : QApplication::topLevelWidgets()) {
            if (window->objectName() != QLatin1String("ExplorerForm") || !window->isVisible())
                continue;
            explored = true;
            auto *tree = window->findChild<QTreeWidget *>("TreeView1");
            tree->setCurrentItem(tree->topLevelItem(0)->child(0)); // 顧客入力
            messages.queue(msg::Answer::Yes);
            messages.queue(msg::Answer::Yes);
            window->findChild<QAction *>("DeleteAllItem")->trigger();
            // Closing the explorer ends the trigger call below.
            window->close();
        }
    });
    form.findChild<QAction *>("ExplorerItem")->trigger();
    EXPECT_TRUE(explored);
    EXPECT_EQ(messages.texts().size(), 2) << messages.lastText().toStdString();
    EXPECT_TRUE(allTablesOpen());
    // The count of zero shows that the program reloaded the data after the explorer let go of it.
    EXPECT_EQ(customers->recordCount(), 0);
}
