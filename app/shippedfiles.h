#pragma once

#include <QStringList>

// The settings files shipped with the program (Vova.INI, KokyakuSQL.ini, DoduRUR.INI) live in the
// folder of the shipped files (home::shippedFolder()); a file missing from the home folder is copied
// there, so the shop's own changes to an existing file are never overwritten. Returns the names of the
// files copied. Throws AppError when a file cannot be written.
QStringList installShippedFiles();

// The names of the shipped settings files.
QStringList shippedFileNames();
