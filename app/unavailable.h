#pragma once

#include <QString>

// Tells the user that a window of the program is not available in this version yet.
void showWindowNotAvailable(const QString &windowName);
