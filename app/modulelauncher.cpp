#include "modulelauncher.h"

#include "errors.h"
#include "moduleapi.h"
#include "moduleloader.h"

#include <exception>

ModuleLauncher::ModuleLauncher(ModuleTables &tables)
    : m_tables(tables)
{
}

ModuleLauncher::Library ModuleLauncher::standardLibrary(Module module)
{
    switch (module) {
    case Module::Vistrel:
        return {QStringLiteral("Vistrel.dll"), "Ombra", QStringLiteral("Vistrel.DLLのハンドルがロードできません"),
                QStringLiteral("Vistrel.DLLが見つかりません")};
    case Module::Tramel:
        return {QStringLiteral("Tramel.dll"), "GoTramel", QStringLiteral("Tramel.DLLのハンドルがロードできません"),
                QStringLiteral("Tramel.DLLが見つかりません")};
    case Module::Dexcol:
        return {QStringLiteral("Dexcol.dll"), "GoDexcol", QStringLiteral("Dexcol.dllのハンドルがロードできません"),
                QStringLiteral("Dexcol.dllが見つかりません")};
    case Module::VivoDi:
        return {QStringLiteral("VivoDi.dll"), "GoLHA", QStringLiteral("VivoDi.dllのハンドルがロードできません"),
                QStringLiteral("VivoDi.dllが見つかりません")};
    }
    return {};
}

void ModuleLauncher::setLibraryFileName(Module module, const QString &fileName)
{
    m_fileNames[int(module)] = fileName;
}

ModuleLauncher::Library ModuleLauncher::library(Module module) const
{
    Library lib = standardLibrary(module);
    if (!m_fileNames[int(module)].isEmpty())
        lib.fileName = m_fileNames[int(module)];
    return lib;
}

void ModuleLauncher::launch(Module module)
{
    const Library lib = library(module);
    const QString alias = m_tables.databaseAlias();

    // Before the call.
    // The data explorer, the backup and the import replace or open the database files themselves: the
    // program lets go of the file completely (closing the connection merges and removes the log).
    switch (module) {
    case Module::Vistrel:
    case Module::VivoDi:
    case Module::Tramel:
        m_tables.closeTables();
        m_tables.closeDatabase();
        break;
    case Module::Dexcol:
        break;
    }

    std::exception_ptr failure;
    try {
        ModuleLibrary library(lib.fileName, lib.loadError);
        switch (module) {
        case Module::Vistrel:
            library.entry<OmbraEntry>(lib.entry, lib.missingError)(0);
            break;
        case Module::Tramel: {
            const QByteArray aliasText = alias.toUtf8();
            library.entry<GoTramelEntry>(lib.entry, lib.missingError)(0, aliasText.constData());
            break;
        }
        case Module::Dexcol:
            library.entry<GoDexcolEntry>(lib.entry, lib.missingError)(0);
            break;
        case Module::VivoDi:
            library.entry<GoLHAEntry>(lib.entry, lib.missingError)(0);
            break;
        }
        library.keepLoaded();
    } catch (...) {
        failure = std::current_exception();
    }

    // After the call, also after a failure, so the program carries on with its tables open.
    // A restore may have replaced the files: reopening reads what is there now.
    switch (module) {
    case Module::Vistrel:
    case Module::VivoDi:
    case Module::Tramel:
        m_tables.openDatabase(alias);
        m_tables.openTables();
        break;
    case Module::Dexcol:
        break;
    }
    if (failure)
        std::rethrow_exception(failure);
}

void callReportModule(std::int16_t kind, const QString &alias, const QString &callerForm, const QString &caption,
                      int printerIndex, const QString &libraryFileName)
{
    // The library is unloaded when `library` goes, after every call.
    ModuleLibrary library(libraryFileName, QStringLiteral("Quillet.dllのロードができません"));
    const auto prnRep = library.entry<PrnRepEntry>("PrnRep", QStringLiteral("PrnRepが見つかりません"));
    const QByteArray aliasText = alias.toUtf8();
    const QByteArray callerText = callerForm.toUtf8();
    const QByteArray captionText = caption.toUtf8();
    prnRep(kind, aliasText.constData(), callerText.constData(), captionText.constData(), printerIndex);
}
