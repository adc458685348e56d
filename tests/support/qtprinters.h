#pragma once

#include <QDate>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <ostream>

// GoogleTest printers for Qt values, so that a failed comparison shows 平成12/03/04 and 2000-03-04
// instead of the bytes of the objects. Include this header in a test file to use them.
inline void PrintTo(const QString &text, std::ostream *os) { *os << '"' << text.toStdString() << '"'; }
inline void PrintTo(const QStringList &list, std::ostream *os)
{
    *os << '[' << list.join(QStringLiteral(", ")).toStdString() << ']';
}
inline void PrintTo(const QDate &date, std::ostream *os)
{
    *os << (date.isNull() ? std::string("null date") : date.toString(Qt::ISODate).toStdString());
}
inline void PrintTo(const QVariant &value, std::ostream *os)
{
    if (value.isNull())
        *os << "null";
    else
        *os << value.typeName() << ' ' << value.toString().toStdString();
}
