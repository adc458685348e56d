#pragma once

// Conversions between the values callers give and the values the engine stores, private to the engine.
// Stored values: null, qlonglong (integers, booleans), double, QString (texts, ISO dates and times) or
// QByteArray (binary).

#include "fieldtype.h"

#include <QVariant>

namespace db::detail {

// Throws ConversionError (or DatabaseError for a value out of range) when the value does not fit the type.
QVariant toStorage(FieldType type, int size, const QVariant &value);
// The stored value as the type's natural QVariant: int, QDate, QString, double, bool, QByteArray ...
QVariant fromStorage(FieldType type, const QVariant &stored);
// The stored value as text: dates "yyyy/MM/dd", booleans "True"/"False".
QString storageText(FieldType type, const QVariant &stored);
QDate parseDateText(const QString &text);
// A stored ISO date text as a date; invalid for null or other texts.
QDate dateOf(const QVariant &stored);
// The same of a stored text given as its UTF-8 bytes.
QDate dateOf(const char *utf8, qsizetype length);
// A date as "yyyy/MM/dd", the form dates take as text.
QString slashedDate(const QDate &date);

} // namespace db::detail
