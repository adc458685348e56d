#include "errors.h"

#include "messages.h"

AppError::AppError(QString message)
    : m_message(std::move(message))
    , m_utf8(m_message.toUtf8())
{
}

ConversionError ConversionError::notInteger(const QString &text)
{
    return ConversionError(QStringLiteral("'%1' は整数ではありません").arg(text));
}

ConversionError ConversionError::notDate(const QString &text)
{
    return ConversionError(QStringLiteral("'%1' は日付ではありません").arg(text));
}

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
