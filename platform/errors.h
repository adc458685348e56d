#pragma once

#include <QByteArray>
#include <QString>

#include <exception>

// The one family of failures: every error a user may see is an AppError carrying its message text.
class AppError : public std::exception {
public:
    explicit AppError(QString message);
    const QString &message() const noexcept { return m_message; }
    const char *what() const noexcept override { return m_utf8.constData(); }

private:
    QString m_message;
    QByteArray m_utf8;
};

// The silent failure: stops a command without any message.
class Abort : public std::exception {
public:
    const char *what() const noexcept override { return "Abort"; }
};

// A module library that cannot be loaded, or whose entry point is missing.
class DllError : public AppError {
public:
    using AppError::AppError;
};

// A text that does not convert to the expected type.
class ConversionError : public AppError {
public:
    using AppError::AppError;
    static ConversionError notInteger(const QString &text); // "'%s' は整数ではありません"
    static ConversionError notDate(const QString &text);    // "'%s' は日付ではありません"
};
