/*
 * Loads a module with dlopen from the program folder and looks up its entry points with dlsym;
 * either failure becomes DllError with the caller's text.
 */
#include "moduleloader.h"

#include "errors.h"
#include "home.h"

#include <QDir>
#include <QFileInfo>

#include <dlfcn.h>

QString ModuleLibrary::libraryPath(const QString &fileName)
{
    // Only a .dll suffix, in any case, is dropped: "UNLHA32.DLL" looks for libUNLHA32.so, but
    // "tool.exe" looks for libtool.exe.so.
    QString base = QFileInfo(fileName).completeBaseName();
    if (QFileInfo(fileName).suffix().compare(QLatin1String("dll"), Qt::CaseInsensitive) != 0)
        base = QFileInfo(fileName).fileName();
    // Our libraries keep the capitalisation of their Windows names ("UNLHA32.DLL" is libunlha32.so).
    const QDir dir(home::programFolder());
    const QString exact = QStringLiteral("lib%1.so").arg(base);
    if (dir.exists(exact))
        return dir.filePath(exact);
    for (const QString &entry : dir.entryList({QStringLiteral("lib*.so")}, QDir::Files)) {
        if (entry.compare(exact, Qt::CaseInsensitive) == 0)
            return dir.filePath(entry);
    }
    // With no match the exact path is still returned, so the dlopen fails and raises the load
    // error.
    return dir.filePath(exact);
}

ModuleLibrary::ModuleLibrary(const QString &fileName, const QString &loadErrorText)
{
    // RTLD_NOW resolves every symbol at load, so a library with unresolved symbols fails here
    // rather than at a call.
    m_handle = dlopen(QFile::encodeName(libraryPath(fileName)).constData(), RTLD_NOW | RTLD_LOCAL);
    if (!m_handle)
        throw DllError(loadErrorText);
}

ModuleLibrary::~ModuleLibrary()
{
    if (m_handle && !m_keep)
        dlclose(m_handle);
}

void *ModuleLibrary::resolve(const char *name, const QString &missingText) const
{
    void *address = dlsym(m_handle, name);
    if (!address)
        throw DllError(missingText);
    return address;
}
