/*
 * Defines the bodies of the error types; each ConversionError factory puts the offending text into
 * its fixed message.
 */
#include "errors.h"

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
