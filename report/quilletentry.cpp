#include "commandguard.h"
#include "errors.h"
#include "messages.h"
#include "moduleapi.h"

// The print module is not part of this version yet: its entry point tells the user so.
BIKE_MODULE_EXPORT void PrnRep(std::int16_t, const char *, const char *, const char *, int)
{
    runGuarded([] { msg::info(QStringLiteral("「印刷」モジュールはまだ作成されていません。")); });
}
