/*
 * Reads the web page address from the program ini file, falling back to the built-in default,
 * opens it and writes it back.
 */
#include "webpage.h"

#include "home.h"
#include "inifile.h"

#include <QDesktopServices>
#include <QProcess>
#include <QUrl>

QString defaultWebPageAddress()
{
    return QStringLiteral("https://www.b-zendra.example/");
}

void openWebPage()
{
    IniFile ini(home::programIniPath());
    const QString address = ini.readString(QStringLiteral("GOURL"), QStringLiteral("URL"), defaultWebPageAddress());
    // fromUserInput also accepts an address typed without a scheme.
    if (!QDesktopServices::openUrl(QUrl::fromUserInput(address)))
        QProcess::startDetached(QStringLiteral("x-www-browser"), {address});
    ini.writeString(QStringLiteral("GOURL"), QStringLiteral("URL"), address);
}
