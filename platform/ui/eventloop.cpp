/*
 * Sets QT_NO_GLIB to 1 unless the environment already sets it.
 */
#include "eventloop.h"

#include <QByteArray>
#include <QtGlobal>

void useQtEventLoop()
{
    if (!qEnvironmentVariableIsSet("QT_NO_GLIB"))
        qputenv("QT_NO_GLIB", QByteArrayLiteral("1"));
}
