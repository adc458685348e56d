#include "home.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace home {

QString programFolder()
{
    return QCoreApplication::applicationDirPath();
}

QString folder()
{
    const QString env = qEnvironmentVariable("BIKE_HOME");
    return env.isEmpty() ? programFolder() : QDir(env).absolutePath();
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

QString programIniPath()
{
    return filePath(QStringLiteral("Vova.INI"));
}

} // namespace home
