#include "biketest.h"
#include "errors.h"
#include "modulelauncher.h"
#include "moduleloader.h"

#include <QStringList>

namespace {

QStringList g_log;

void probe(const char *call)
{
    g_log.append(QString::fromUtf8(call));
}

// Records what the launcher closes and reopens, in order with the module's own call.
class RecordingTables : public ModuleTables {
public:
    void closeTables() override { g_log.append("closeTables"); }
    void openTables() override { g_log.append("openTables"); }
    void closeDatabase() override { g_log.append("closeDatabase"); }
    void openDatabase(const QString &alias) override
    {
        g_log.append("openDatabase " + alias);
        m_alias = alias;
    }
    QString databaseAlias() const override { return m_alias; }
    QString m_alias = "DadaVira";
};

class ModuleLauncherTest : public BikeTest {
protected:
    ModuleLauncherTest()
    {
        // Loaded once and kept, so every later load shares the probe.
        ModuleLibrary library("AppTestModule.dll", "AppTestModule");
        library.entry<void (*)(void (*)(const char *))>("SetProbe", "SetProbe")(&probe);
        library.keepLoaded();
        g_log.clear();
    }
};

} // namespace

TEST_F(ModuleLauncherTest, ClosesAndReopensWhatEachModuleNeeds)
{
    struct Case {
        Module module;
        QStringList expected;
    };
    const Case cases[] = {
        {Module::Vistrel, {"closeTables", "Ombra", "openTables"}},
        {Module::Tramel,
         {"closeTables", "closeDatabase", "GoTramel DadaVira", "openDatabase DadaVira", "openTables"}},
        {Module::Dexcol, {"GoDexcol"}},
        {Module::VivoDi, {"closeTables", "GoLHA", "openTables"}},
    };
    RecordingTables tables;
    ModuleLauncher launcher(tables);
    for (const Case &c : cases) {
        g_log.clear();
        launcher.setLibraryFileName(c.module, "AppTestModule.dll");
        launcher.launch(c.module);
        EXPECT_EQ(g_log, c.expected) << int(c.module);
    }
}

TEST_F(ModuleLauncherTest, AMissingLibraryOrEntryRaisesDllErrorAfterTheTablesAreOpenAgain)
{
    struct Case {
        Module module;
        const char *library;
        const char *error;
        QStringList expected;
    };
    const Case cases[] = {
        {Module::Vistrel, "NoSuchVistrel.dll", "Vistrel.DLLのハンドルがロードできません", {"closeTables", "openTables"}},
        {Module::Vistrel, "bike_platform.dll", "Vistrel.DLLが見つかりません", {"closeTables", "openTables"}},
        {Module::Tramel, "NoSuchTramel.dll", "Tramel.DLLのハンドルがロードできません",
         {"closeTables", "closeDatabase", "openDatabase DadaVira", "openTables"}},
        {Module::Tramel, "bike_platform.dll", "Tramel.DLLが見つかりません",
         {"closeTables", "closeDatabase", "openDatabase DadaVira", "openTables"}},
        {Module::Dexcol, "NoSuchDexcol.dll", "Dexcol.dllのハンドルがロードできません", {}},
        {Module::VivoDi, "bike_platform.dll", "VivoDi.dllが見つかりません", {"closeTables", "openTables"}},
    };
    RecordingTables tables;
    ModuleLauncher launcher(tables);
    for (const Case &c : cases) {
        g_log.clear();
        launcher.setLibraryFileName(c.module, c.library);
        try {
            launcher.launch(c.module);
            ADD_FAILURE() << c.library << " launched";
        } catch (const DllError &e) {
            EXPECT_EQ(e.message(), c.error);
        }
        EXPECT_EQ(g_log, c.expected) << c.error;
    }
}

TEST_F(ModuleLauncherTest, TheReportModuleGetsItsArgumentsInOrder)
{
    callReportModule(4, "Vova", "SyaJyoForm", " 選択結果 ", -1, "AppTestModule.dll");
    EXPECT_EQ(g_log, QStringList({"PrnRep 4 Vova SyaJyoForm  選択結果  -1"}));

    const std::pair<const char *, const char *> failures[] = {
        {"NoSuchQuillet.dll", "Quillet.dllのロードができません"},
        {"bike_platform.dll", "PrnRepが見つかりません"},
    };
    for (const auto &[library, error] : failures) {
        try {
            callReportModule(0, "Vova", "KokJyoForm", "顧客情報", 0, library);
            ADD_FAILURE() << library;
        } catch (const DllError &e) {
            EXPECT_EQ(e.message(), error);
        }
    }
}
