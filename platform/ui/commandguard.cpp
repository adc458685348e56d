/*
 * Runs one command and shows each exception as a message, except Abort, which ends silently; false
 * means the command did not complete.
 */
#include "commandguard.h"

#include "errors.h"
#include "messages.h"

bool runGuarded(const std::function<void()> &command)
{
    try {
        command();
        return true;
    } catch (const Abort &) {
    } catch (const AppError &e) {
        msg::error(e.message());
    } catch (const std::exception &e) {
        msg::error(QString::fromUtf8(e.what()));
    } catch (...) {
        msg::error(QStringLiteral("予期しないエラーが発生しました。"));
    }
    return false;
}
