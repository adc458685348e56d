#pragma once

#include "fieldtype.h"

#include <QString>
#include <QVariantList>

#include <functional>

// A dataset filter in the program's syntax, turned into an SQL condition by one pure function.
//
//   NAME='山田'            exact match (case-sensitive)
//   POST_CODE='430*'       prefix match: every text that begins with "430"
//   BIRTHDAY='1970/01/02'  a date, written "yyyy/mm/dd" (or ISO); ID='12' an integer
//   MEMO=''                null
//   NAME contains '田'     the value anywhere in the field (case-sensitive, no pattern characters)
//   ID>='10' and NAME<>'x' comparisons joined by and / or, with parentheses
// Field names may be quoted ("SIZE") or bracketed ([SIZE]). A quote inside a quoted value is doubled:
// NAME='O''Brien'. Every value is bound to the statement, never written into it.
namespace db {

struct FilterSql {
    QString condition;   // SQL with ? placeholders
    QVariantList values; // bound in order
};

// Gives the type of a field (FieldType::Unknown when the dataset has no such field).
using FieldTypeOf = std::function<FieldType(const QString &fieldName)>;

// Throws DatabaseError with a readable message when the text does not parse, names an unknown field, or
// has a value that does not fit the field's type.
FilterSql filterToSql(const QString &filterText, const FieldTypeOf &typeOf);

} // namespace db
