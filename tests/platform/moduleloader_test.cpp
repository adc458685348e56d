/*
 * Tests ModuleLibrary. A Windows module name maps to lib<name>.so beside the program, whatever the
 * case of the .dll extension. A missing library or entry point throws DllError carrying exactly
 * the text the caller passed in.
 */
#include "biketest.h"
#include "errors.h"
#include "moduleloader.h"

#include <QFileInfo>

TEST(ModuleLibrary, MapsWindowsNamesToSharedLibrariesBesideTheProgram)
{
    EXPECT_EQ(QFileInfo(ModuleLibrary::libraryPath("Vistrel.dll")).fileName(), "libVistrel.so");
    EXPECT_EQ(QFileInfo(ModuleLibrary::libraryPath("PlatformTestModule.DLL")).fileName(), "libPlatformTestModule.so");
}

TEST(ModuleLibrary, MissingLibraryOrEntryRaisesDllErrorWithTheCallersText)
{
    try {
        ModuleLibrary lib("NoSuchModule.dll", "NoSuchModule.DLLのハンドルがロードできません");
        FAIL() << "loaded a missing library";
    } catch (const DllError &e) {
        EXPECT_EQ(e.message(), "NoSuchModule.DLLのハンドルがロードできません");
    }

    ModuleLibrary lib("PlatformTestModule.dll", "load");
    try {
        lib.entry<void (*)()>("NoSuchEntry", "PlatformTestModule.DLLが見つかりません");
        FAIL() << "found a missing entry point";
    } catch (const DllError &e) {
        EXPECT_EQ(e.message(), "PlatformTestModule.DLLが見つかりません");
    }
    // TestEntry in the test module returns its argument, so 41 comes back as 41.
    auto entry = lib.entry<int (*)(int)>("TestEntry", "missing");
    EXPECT_EQ(entry(41), 41);
}
