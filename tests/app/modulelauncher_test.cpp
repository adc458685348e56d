/*
 * Tests ModuleLauncher, which calls an entry point in a module's library and, for some modules,
 * closes the program's tables and database before the call and reopens them after it.
 * AppTestModule.dll reports each entry it runs through the `probe` callback into `g_log`.
 * RecordingTables writes its close and open calls into the same list, so one list shows the whole
 * order. `g_duringCall` runs a test's own code inside the module's call, for example to check that
 * the database file is released or to change it. The fixture installs the probe once and keeps the
 * library loaded before any test runs.
 */
#include "aliases.h"
#include "backupcore.h"
#include "bikemodule.h"
#include "bikeprogramparts.h"
#include "biketest.h"
#include "database.h"
#include "errors.h"
#include "field.h"
#include "modulelauncher.h"
#include "moduleloader.h"
#include "samplegen.h"
#include "shippedfiles.h"
#include "table.h"

#include <QDir>
#include <QFileInfo>
#include <QStringList>

#include <sqlite3.h>

#include <functional>

namespace {

// Shared event log in call order, holding the module's probe texts and RecordingTables' close and
// open calls; each test clears it right before the step it checks.
QStringList g_log;
std::function<void()> g_duringCall; // runs inside the module's call

// Callback handed to the test module through SetProbe. The text is logged before the hook runs, so
// a hook already sees its own call in `g_log`.
void probe(const char *call)
{
    g_log.append(QString::fromUtf8(call));
    if (g_duringCall)
        g_duringCall();
}

// Paths of the files this process holds open.
QStringList openFiles()
{
    // Each entry under /proc/self/fd is a symbolic link from an open descriptor to the file it
    // refers to; this works on Linux only.
    QStringList files;
    for (const QFileInfo &fd : QDir("/proc/self/fd").entryInfoList(QDir::System | QDir::Files | QDir::NoDotAndDotDot))
        files.append(fd.symLinkTarget());
    return files;
}

// Records what the launcher closes and reopens, in order with the module's own call.
class RecordingTables : public ModuleTables {
public:
    // Each override only logs, so the launcher's calls can be compared with the module's entry in
    // one list without touching a real database.
    void closeTables() override { g_log.append("closeTables"); }
    void openTables() override { g_log.append("openTables"); }
    void closeDatabase() override { g_log.append("closeDatabase"); }
    void openDatabase(const QString &alias) override
    {
        g_log.append("openDatabase " + alias);
        m_alias = alias;
    }
    // Returns whatever `openDatabase` last stored, so a reopen that reads this alias keeps it
    // unchanged.
    QString databaseAlias() const override { return m_alias; }
    // Starting alias; the expected "GoTramel DadaVira" and "openDatabase DadaVira" entries show
    // the launcher passes this alias to the module and reopens with it.
    QString m_alias = "DadaVira";
};

class ModuleLauncherTest : public BikeTest {
protected:
    ModuleLauncherTest()
    {
        // Loaded once and kept, so every later load shares the probe.
        ModuleLibrary library("AppTestModule.dll", "AppTestModule");
        // Passes `probe` to the library's SetProbe entry, cast to a function that takes a `const
        // char *` callback.
        library.entry<void (*)(void (*)(const char *))>("SetProbe", "SetProbe")(&probe);
        library.keepLoaded();
        // Drops anything logged while the library was loaded, so each test starts from an empty
        // log.
        g_log.clear();
    }
    // Clears the hook, because its lambda captures a finished test's locals by reference and must
    // not run in a later test.
    ~ModuleLauncherTest() override { g_duringCall = nullptr; }
};

} // namespace

// Vistrel, Tramel and VivoDi close the tables and then the database before their entry, and reopen
// them in the reverse order after it. Dexcol runs with everything left open, so its log holds only
// its entry.
TEST_F(ModuleLauncherTest, ClosesAndReopensWhatEachModuleNeeds)
{
    struct Case {
        Module module;
        QStringList expected;
    };
    const Case cases[] = {
        {Module::Vistrel, {"closeTables", "closeDatabase", "Ombra", "openDatabase DadaVira", "openTables"}},
        {Module::Tramel,
         {"closeTables", "closeDatabase", "GoTramel DadaVira", "openDatabase DadaVira", "openTables"}},
        {Module::Dexcol, {"GoDexcol"}},
        {Module::VivoDi, {"closeTables", "closeDatabase", "GoLHA", "openDatabase DadaVira", "openTables"}},
    };
    // One launcher serves all cases; each case first points that module at the test library.
    RecordingTables tables;
    ModuleLauncher launcher(tables);
    for (const Case &c : cases) {
        g_log.clear();
        launcher.setLibraryFileName(c.module, "AppTestModule.dll");
        launcher.launch(c.module);
        // Streaming the module's number tags a failure with its case.
        EXPECT_EQ(g_log, c.expected) << int(c.module);
    }
}

// Whether the library cannot be loaded or lacks the entry, the tables and database are reopened
// before DllError leaves `launch`. The expected logs hold both open calls and no module entry.
// Dexcol closes nothing, so its log stays empty.
TEST_F(ModuleLauncherTest, AMissingLibraryOrEntryRaisesDllErrorAfterTheTablesAreOpenAgain)
{
    struct Case {
        Module module;
        const char *library;
        const char *error;
        QStringList expected;
    };
    // A library file that does not exist gives the "cannot load the handle" message.
    // `bike_platform.dll` loads but lacks the entry, which gives the "not found" message.
    const Case cases[] = {
        {Module::Vistrel, "NoSuchVistrel.dll", "Vistrel.DLLのハンドルがロードできません",
         {"closeTables", "closeDatabase", "openDatabase DadaVira", "openTables"}},
        {Module::Vistrel, "bike_platform.dll", "Vistrel.DLLが見つかりません",
         {"closeTables", "closeDatabase", "openDatabase DadaVira", "openTables"}},
        {Module::Tramel, "NoSuchTramel.dll", "Tramel.DLLのハンドルがロードできません",
         {"closeTables", "closeDatabase", "openDatabase DadaVira", "openTables"}},
        {Module::Tramel, "bike_platform.dll", "Tramel.DLLが見つかりません",
         {"closeTables", "closeDatabase", "openDatabase DadaVira", "openTables"}},
        {Module::Dexcol, "NoSuchDexcol.dll", "Dexcol.dllのハンドルがロードできません", {}},
        {Module::VivoDi, "bike_platform.dll", "VivoDi.dllが見つかりません",
         {"closeTables", "closeDatabase", "openDatabase DadaVira", "openTables"}},
    };
    RecordingTables tables;
    ModuleLauncher launcher(tables);
    for (const Case &c : cases) {
        g_log.clear();
        launcher.setLibraryFileName(c.module, c.library);
        try {
            launcher.launch(c.module);
            // Reaching this line means `launch` returned without throwing.
            ADD_FAILURE() << c.library << " launched";
        } catch (const DllError &e) {
            EXPECT_EQ(e.message(), c.error);
        }
        // Checked outside the try block, so the reopen order is verified on the thrown path too.
        EXPECT_EQ(g_log, c.expected) << c.error;
    }
}

// The arguments reach PrnRep in order, and the probe joins them with single spaces. The leading
// and trailing spaces of " 選択結果 " therefore show up as double spaces around the text, and the
// trailing -1 comes through signed.
TEST_F(ModuleLauncherTest, TheReportModuleGetsItsArgumentsInOrder)
{
    callReportModule(4, "Vova", "SyaJyoForm", " 選択結果 ", -1, "AppTestModule.dll");
    EXPECT_EQ(g_log, QStringList({"PrnRep 4 Vova SyaJyoForm  選択結果  -1"}));

    // A missing file fails at load time, while `bike_platform.dll` loads but has no PrnRep.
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

// The data explorer and the backup module work on the database files themselves: during their call the
// program holds no handle on the file, the write-ahead log is merged and gone, and what the module left in
// the file is what the reopened tables show.
TEST_F(ModuleLauncherTest, TheDatabaseIsReleasedAroundTheExplorerAndTheBackupAndReadAfresh)
{
    // Puts the shipped setting files in place, so the module can start.
    installShippedFiles();
    BikeModule module;
    module.start(false);
    BikeProgramParts parts(module);
    // Adds one customer through the program's own table. Its ID is read after `post`, so the hook
    // can update that exact row.
    db::Table *customers = module.KokyakuTable();
    customers->append();
    customers->fieldByName("NAME")->setAsString("山田太郎");
    customers->post();
    const int id = customers->fieldByName("ID")->asInteger();
    // Forgets messages from startup, so only this test's messages are left.
    messages.clear();

    // The database file inside the Vova alias folder, as the program names it.
    const QString file = db::aliases::folder("Vova") + "/" + db::Database::fileNameInFolder();
    for (const Module m : {Module::Vistrel, Module::VivoDi}) {
        // Each module writes a different name, so the second check cannot pass on the first
        // module's leftover.
        const QString name = m == Module::Vistrel ? "鈴木一郎" : "佐藤花子";
        bool called = false;
        g_duringCall = [&] {
            called = true;
            // `canonicalFilePath` resolves links in the test folder's path, so it compares with
            // the fully resolved targets read from /proc.
            EXPECT_FALSE(openFiles().contains(QFileInfo(file).canonicalFilePath()));
            // No log, shared-memory or journal file may remain; otherwise the module would see a
            // file whose content still sat partly outside it.
            for (const char *suffix : {"-wal", "-shm", "-journal"})
                EXPECT_FALSE(QFileInfo::exists(file + suffix)) << suffix;
            // The module changes the file behind the program's back, as a restore does.
            sqlite3 *handle = nullptr;
            // An ASSERT here returns only from the lambda; `called` is still set, and the failure
            // is recorded for the test.
            ASSERT_EQ(sqlite3_open(QFile::encodeName(file).constData(), &handle), SQLITE_OK);
            sqlite3_stmt *update = nullptr;
            sqlite3_prepare_v2(handle, "UPDATE KOKYAKU SET NAME = ?1 WHERE ID = ?2", -1, &update, nullptr);
            const QByteArray text = name.toUtf8();
            // SQLITE_TRANSIENT makes SQLite copy the bytes at bind time, so it holds no pointer
            // into `text`.
            sqlite3_bind_text(update, 1, text.constData(), int(text.size()), SQLITE_TRANSIENT);
            sqlite3_bind_int(update, 2, id);
            EXPECT_EQ(sqlite3_step(update), SQLITE_DONE);
            sqlite3_finalize(update);
            sqlite3_close(handle);
        };
        // Built on the real program parts, so the closing and reopening act on the real tables.
        ModuleLauncher launcher(parts);
        launcher.setLibraryFileName(m, "AppTestModule.dll");
        launcher.launch(m);
        EXPECT_TRUE(called);
        // The table is open again and shows the name written during the call, so the reopen read
        // the file afresh.
        ASSERT_TRUE(customers->isOpen());
        ASSERT_TRUE(customers->locate("ID", id));
        EXPECT_EQ(customers->fieldByName("NAME")->asString(), name);
    }
}

// A round trip on the sample data: a backup, a change to a customer, a recovery, all inside the backup
// module's call; the program's reopened tables show the recovered customer without a restart.
TEST_F(ModuleLauncherTest, ARecoveryInsideTheBackupModuleIsWhatTheReopenedTablesShow)
{
    // Five sample customers are generated into the DadaVira folder before the program starts on
    // it.
    installShippedFiles();
    sample::Options options;
    options.customers = 5;
    sample::generate(db::aliases::folder("DadaVira"), {}, options);
    BikeModule module;
    module.start(true);
    BikeProgramParts parts(module);
    ModuleLauncher launcher(parts);
    launcher.setLibraryFileName(Module::VivoDi, "AppTestModule.dll");

    // Lha.INI points at the data folder. A DataCount of 1 makes the backup and the later recovery
    // use the same single generation.
    const QString data = db::aliases::folder("DadaVira");
    LhaIni ini(homePath("Lha.INI"));
    ini.initialise(data, "");
    ini.file().writeInteger("LHA", "DataCount", 1);
    db::Table *customers = module.KokyakuTable();
    // The first customer's ID and name are the values the recovery must bring back.
    customers->first();
    const int id = customers->fieldByName("ID")->asInteger();
    const QString name = customers->fieldByName("NAME")->asString();
    messages.clear();

    // The backup runs inside VivoDi's call, while the program holds the database closed.
    g_duringCall = [&] {
        BackupCore core(ini);
        core.backup(true);
    };
    launcher.launch(Module::VivoDi);
    // A single end-of-backup message means the backup finished without asking anything.
    ASSERT_EQ(messages.texts(), QStringList({"バックアップの終了"}));

    // The change goes through the reopened table, so it lands in the file after the backup was
    // taken.
    ASSERT_TRUE(customers->locate("ID", id));
    customers->edit();
    customers->fieldByName("NAME")->setAsString("変更した名前");
    customers->post();

    messages.clear();
    // One Yes for each confirmation the recovery asks for.
    messages.queue(msg::Answer::Yes);
    messages.queue(msg::Answer::Yes);
    g_duringCall = [&] {
        BackupCore core(ini);
        core.recover();
    };
    launcher.launch(Module::VivoDi);
    // Every queued answer was used; otherwise the last text shows where the recovery stopped.
    EXPECT_EQ(messages.unanswered(), 0) << messages.lastText().toStdString();
    EXPECT_TRUE(module.KokyakuTable()->isOpen());
    ASSERT_TRUE(module.KokyakuTable()->locate("ID", id));
    // The name from before the change comes back without restarting the program.
    EXPECT_EQ(module.KokyakuTable()->fieldByName("NAME")->asString(), name);
}
