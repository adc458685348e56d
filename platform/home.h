#pragma once

#include <QString>

// The home folder holds the shop's data and settings: the folder named by the environment variable
// BIKE_HOME, or else the user's data folder ($XDG_DATA_HOME/bike, by default ~/.local/share/bike).
// The INI files "beside the program" and the engine's alias configuration live there. The program's
// own folder holds only the binaries and modules; the files shipped with the program lie beside them.
namespace home {

QString folder();
// The path of a file in the home folder; an existing file whose name differs only in case is found.
QString filePath(const QString &name);

// The home rule for the given values of BIKE_HOME, XDG_DATA_HOME and the user's home folder.
// A relative XDG_DATA_HOME is ignored, as the XDG base directory rules ask; a relative BIKE_HOME is
// taken from the current folder.
QString folderFor(const QString &bikeHome, const QString &xdgDataHome, const QString &userHome);

// True when BIKE_HOME names the home, false when the home is the user's data folder.
bool namedByEnvironment();

// The folder of the running program, where the modules and the archiver library are installed.
QString programFolder();

// The folder of the files shipped with the program (settings files to copy into a new home, the help
// pages): "dist" beside the program in a build tree, share/bike of the installation otherwise.
QString shippedFolder();

// The program's INI file "Vova.INI" in the home folder, where windows keep their positions.
QString programIniPath();

} // namespace home
