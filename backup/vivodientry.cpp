#include "backupform.h"
#include "commandguard.h"
#include "errors.h"
#include "moduleapi.h"

// The backup module's entry: the backup window, shown modally and released when it closes.
BIKE_MODULE_EXPORT void GoLHA(std::intptr_t)
{
    runGuarded([] {
        BackupForm form;
        form.exec();
    });
}
