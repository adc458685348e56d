#pragma once

#include <QString>
#include <QStringList>

// Starts the program with its command line and runs it until the main window closes.
int runBike(int argc, char *argv[]);

// "/D" or "/d" as the first argument starts the program on the sample data.
inline bool startsOnSampleData(const QStringList &arguments)
{
    return arguments.size() > 1 && arguments.at(1).toUpper() == QStringLiteral("/D");
}

// The application's title, which a second start looks for.
inline QString applicationTitle()
{
    return QStringLiteral("バイク顧客管理");
}
