#include "errors.h"
#include "messages.h"
#include "moduleapi.h"

// Until this module is built its entry point says so honestly.
BIKE_MODULE_EXPORT void PrnRep(std::int16_t, const char *, const char *, const char *, int)
{
    runGuarded([] { msg::info(QStringLiteral("「印刷」モジュールはまだ作成されていません。")); });
}
