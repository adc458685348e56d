#pragma once

#include <QString>
#include <QStringList>

// The engine's alias configuration: an alias names the folder of one database. The configuration is the
// file "Aliases.ini" in the home folder (section [Aliases], one key per alias whose value is the folder;
// a relative folder is taken relative to the home folder). Aliases not in the file have defaults:
// "Vova", "DadaVira" and "Zip" are the folders of the same names in the home folder's "Data" folder.
namespace db::aliases {

// "Data" inside the home folder.
QString dataFolder();

// The folder of the alias (case-insensitive name); empty when the alias is unknown.
QString folder(const QString &aliasName);

// Whether Aliases.ini names the alias's folder (rather than the default under "Data"). A configured
// folder is the user's data: a database missing there is an error, never a reason to create one.
bool isConfigured(const QString &aliasName);

// Points the alias at a folder and saves the configuration.
void setFolder(const QString &aliasName, const QString &folder);

// Every configured alias and the three defaults.
QStringList names();

} // namespace db::aliases
