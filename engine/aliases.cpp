/*
 * Resolves alias names to database folders: a non-empty value in section [Aliases] of Aliases.ini
 * wins; otherwise the three built-in names map to folders under Data. The ini file is read again
 * on each call, so the next lookup sees a setFolder.
 */
#include "aliases.h"

#include "home.h"
#include "inifile.h"

#include <QDir>

namespace db::aliases {

namespace {

const QString kSection = QStringLiteral("Aliases");

QString configPath() { return home::filePath(QStringLiteral("Aliases.ini")); }

const QStringList &defaultAliases()
{
    static const QStringList names{QStringLiteral("Vova"), QStringLiteral("DadaVira"), QStringLiteral("Zip")};
    return names;
}

} // namespace

QString dataFolder() { return QDir(home::folder()).filePath(QStringLiteral("Data")); }

QString folder(const QString &aliasName)
{
    if (aliasName.trimmed().isEmpty())
        return {};
    const IniFile ini(configPath());
    const QString configured = ini.readString(kSection, aliasName).trimmed();
    // Example: a value "Shop2" becomes "<home>/Shop2"; an absolute value stays as it is, with "."
    // and ".." removed by cleanPath.
    if (!configured.isEmpty())
        return QDir::cleanPath(QDir(home::folder()).absoluteFilePath(configured));
    for (const QString &name : defaultAliases()) {
        // The folder takes the built-in spelling, so "vova" gives Data/Vova.
        if (name.compare(aliasName, Qt::CaseInsensitive) == 0)
            return QDir(dataFolder()).filePath(name);
    }
    return {};
}

bool isConfigured(const QString &aliasName)
{
    return !aliasName.trimmed().isEmpty() && !IniFile(configPath()).readString(kSection, aliasName).trimmed().isEmpty();
}

void setFolder(const QString &aliasName, const QString &folder)
{
    IniFile ini(configPath());
    ini.writeString(kSection, aliasName, folder);
}

QStringList names()
{
    QStringList result = defaultAliases();
    const IniFile ini(configPath());
    for (const QString &key : ini.keys(kSection)) {
        // A key that differs from a listed name only in case is not added a second time.
        if (!result.contains(key, Qt::CaseInsensitive))
            result.append(key);
    }
    return result;
}

} // namespace db::aliases
