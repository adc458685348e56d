#include "home.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace home {

QString programFolder()
{
    return QCoreApplication::applicationDirPath();
}

QString folderFor(const QString &bikeHome, const QString &xdgDataHome, const QString &userHome)
{
    if (!bikeHome.isEmpty())
        return QDir(bikeHome).absolutePath();
    const QString dataHome = QDir::isAbsolutePath(xdgDataHome)
        ? xdgDataHome
        : QDir(userHome).filePath(QStringLiteral(".local/share"));
    return QDir::cleanPath(QDir(dataHome).filePath(QStringLiteral("bike")));
}

bool namedByEnvironment()
{
    return !qEnvironmentVariableIsEmpty("BIKE_HOME");
}

QString folder()
{
    return folderFor(qEnvironmentVariable("BIKE_HOME"), qEnvironmentVariable("XDG_DATA_HOME"), QDir::homePath());
}

QString filePath(const QString &name)
{
    // File names are matched without regard to case, as on the shop's original system: an existing
    // "VOVA.ini" serves a request for "Vova.INI".
    const QDir dir(folder());
    if (dir.exists(name))
        return dir.filePath(name);
    for (const QString &entry : dir.entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot)) {
        if (entry.compare(name, Qt::CaseInsensitive) == 0)
            return dir.filePath(entry);
    }
    return dir.filePath(name);
}

QString shippedFolder()
{
    // A build tree copies the shipped files to "dist" beside the program; an installation keeps them
    // in its shared-data folder, found relative to the program so that an unpacked copy works too.
    const QDir program(programFolder());
    const QString beside = program.filePath(QStringLiteral("dist"));
    if (QFileInfo(beside).isDir())
        return beside;
    return QDir::cleanPath(program.filePath(QStringLiteral(BIKE_SHIPPED_FROM_PROGRAM)));
}

QString programIniPath()
{
    return filePath(QStringLiteral("Vova.INI"));
}

} // namespace home
