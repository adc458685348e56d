#pragma once

#include <QString>

// The home folder: the folder named by the environment variable BIKE_HOME, or else the folder of the
// running program. The INI files "beside the program" and the engine's alias configuration live there.
namespace home {

QString folder();
// The path of a file in the home folder; an existing file whose name differs only in case is found.
QString filePath(const QString &name);

// The folder of the running program, where the modules and the archiver library are installed.
QString programFolder();

// The program's INI file "Vova.INI" in the home folder, where windows keep their positions.
QString programIniPath();

} // namespace home
