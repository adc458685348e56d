#pragma once

#include <QString>

#include <cstdint>
#include <functional>

// What the program closes before a module call and reopens after it: the data module's twelve
// standing tables and its database connection `Database1`.
class ModuleTables {
public:
    virtual ~ModuleTables() = default;
    virtual void closeTables() = 0;
    virtual void openTables() = 0;
    virtual void closeDatabase() = 0;
    // Binds the database connection to the alias and opens it.
    virtual void openDatabase(const QString &alias) = 0;
    // The alias the database connection is bound to: "Vova" or "DadaVira".
    virtual QString databaseAlias() const = 0;
};

// The four modules of the main window.
enum class Module { Vistrel, Tramel, Dexcol, VivoDi };

// Loads a main-window module by its library file name, calls its entry point once and keeps the
// library loaded after a successful call. Before the call it closes what the module needs closed and
// reopens it afterwards, also when loading or the call failed:
//   Vistrel (Ombra), Tramel (GoTramel, with the alias) and VivoDi (GoLHA): the tables and the database
//   connection, so that no handle, log or journal of the program's remains on the files;
//   Dexcol (GoDexcol): nothing.
// A library that does not load or lacks its entry point raises DllError with the module's text
// ("Vistrel.DLLのハンドルがロードできません", "Vistrel.DLLが見つかりません", ...) after the reopening.
class ModuleLauncher {
public:
    struct Library {
        QString fileName;
        const char *entry;
        QString loadError;
        QString missingError;
    };

    explicit ModuleLauncher(ModuleTables &tables);

    void launch(Module module);

    static Library standardLibrary(Module module);
    // Tests point a module at another library file; the error texts stay the module's.
    void setLibraryFileName(Module module, const QString &fileName);

private:
    Library library(Module module) const;

    ModuleTables &m_tables;
    QString m_fileNames[4];
};

// The report module's call, shared by the customer and the vehicle browser: loads "Quillet.dll", calls
// `PrnRep` with the kind, alias, caller form name, caption and printer index, and unloads the library
// afterwards, successful or not. The caller runs the printer check and fills Print.DB first.
// Raises DllError "Quillet.dllのロードができません" or "PrnRepが見つかりません".
void callReportModule(std::int16_t kind, const QString &alias, const QString &callerForm, const QString &caption,
                      int printerIndex, const QString &libraryFileName = QStringLiteral("Quillet.dll"));

// The report module's call as a browser holds it; tests put a recorder in its place.
using ReportModuleCall = std::function<void(std::int16_t kind, const QString &alias, const QString &callerForm,
                                            const QString &caption, int printerIndex)>;
