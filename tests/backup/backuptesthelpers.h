#pragma once

#include "backupcore.h"
#include "biketest.h"
#include "lhaini.h"

#include <QByteArray>
#include <QMap>
#include <QString>

// Every file of a folder (not its subfolders) with its contents.
QMap<QString, QByteArray> folderFiles(const QString &folder);
QByteArray fileBytes(const QString &path);
void putFile(const QString &path, const QByteArray &contents);

// A small shop database: one table of customers.
void makeDatabase(const QString &path, const QStringList &names);
QStringList customerNames(const QString &path);

// Runs a command-line tool in a folder; the exit code, or -1 when it did not run.
int runTool(const QString &program, const QStringList &arguments, const QString &folder, QByteArray *output = nullptr);

// A home folder with a data folder holding a database and a text file, and Lha.INI set up for it with
// the external medium "media/stick/".
class BackupTest : public BikeTest {
protected:
    BackupTest();
    ~BackupTest() override;

    QString dataFolder() const { return homePath("Data/Vova/"); }
    QString database() const { return dataFolder() + "bike.sqlite"; }
    QString stick() const { return homePath("media/stick/"); }
    QString archive(int generation) const { return dataFolder() + QStringLiteral("VivoDi/BIKEDATA%1.LZH").arg(generation); }
    QByteArray iniBytes() const { return fileBytes(ini.file().path()); }

    LhaIni ini;
};
