#include "commandguard.h"
#include "dexcolform.h"

#include "errors.h"
#include "moduleapi.h"

#include <QApplication>

// Shows the export window. The program keeps its tables open: the export only reads, on a connection
// of its own.
BIKE_MODULE_EXPORT void GoDexcol(std::intptr_t)
{
    runGuarded([] {
        DexcolForm form(QApplication::activeWindow());
        form.exec();
    });
}
