/*
 * Shows an information message naming the window that cannot be used.
 */
#include "unavailable.h"

#include "messages.h"

void showWindowNotAvailable(const QString &windowName)
{
    msg::info(QStringLiteral("「%1」の画面は、このバージョンではまだ使用できません。").arg(windowName));
}
