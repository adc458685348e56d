#include "errors.h"
#include "messages.h"
#include "moduleapi.h"

// Until this module is built its entry point says so honestly.
BIKE_MODULE_EXPORT void GoLHA(std::intptr_t)
{
    runGuarded([] { msg::info(QStringLiteral("「バックアップ」モジュールはまだ作成されていません。")); });
}
