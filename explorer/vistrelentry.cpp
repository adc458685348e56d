#include "errors.h"
#include "messages.h"
#include "moduleapi.h"

// Until this module is built its entry point says so honestly.
BIKE_MODULE_EXPORT void Ombra(std::intptr_t)
{
    runGuarded([] { msg::info(QStringLiteral("「データベースエクスプローラ」モジュールはまだ作成されていません。")); });
}
