#include "errors.h"
#include "messages.h"
#include "moduleapi.h"

// Until this module is built its entry point says so honestly.
BIKE_MODULE_EXPORT void GoDexcol(std::intptr_t)
{
    runGuarded([] { msg::info(QStringLiteral("「エクスポート」モジュールはまだ作成されていません。")); });
}
