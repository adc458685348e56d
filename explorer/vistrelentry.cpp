#include "commandguard.h"
#include "errors.h"
#include "explorerform.h"
#include "moduleapi.h"

// The data explorer's entry point: shows the explorer window modally and frees it when it closes,
// also after an error. The program has released its database before the call.
BIKE_MODULE_EXPORT void Ombra(std::intptr_t)
{
    runGuarded([] {
        ExplorerForm form;
        form.showModal();
    });
}
