#include "errors.h"
#include "messages.h"
#include "moduleapi.h"

// Until this module is built its entry point says so honestly.
BIKE_MODULE_EXPORT void GoTramel(std::intptr_t, const char *)
{
    runGuarded([] { msg::info(QStringLiteral("「インポート」モジュールはまだ作成されていません。")); });
}
