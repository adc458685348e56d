/*
 * Points the program at a temporary home folder through environment variables and writes test
 * files into it.
 */
#include "biketest.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

BikeTest::BikeTest()
{
    // XDG_CONFIG_HOME inside the home folder keeps the settings the program writes within the
    // temporary folder.
    qputenv("BIKE_HOME", QFile::encodeName(m_home.path()));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_home.filePath(QStringLiteral(".config"))));
}

BikeTest::~BikeTest()
{
    qunsetenv("BIKE_HOME");
    qunsetenv("XDG_CONFIG_HOME");
}

QString BikeTest::homePath(const QString &name) const
{
    return name.isEmpty() ? m_home.path() : m_home.filePath(name);
}

QString BikeTest::writeHomeFile(const QString &name, const QByteArray &contents) const
{
    const QString path = homePath(name);
    // Parent folders are created first; a failed open or a short write adds a test failure, but
    // the path is still returned.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(contents) != contents.size())
        ADD_FAILURE() << "cannot write " << path.toStdString();
    return path;
}
