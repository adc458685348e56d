#pragma once

#include <QString>

namespace db {

// The types a field can have. The catalogue's tables use Integer, SmallInt, String (flags are 1-byte
// strings), Date, Memo and Graphic; the others come with batch-moved query results and foreign tables.
enum class FieldType {
    Unknown,
    Integer,  // 32-bit signed
    SmallInt, // 16-bit signed
    String,   // text of at most size() bytes in code page 932; an empty text is null
    Date,     // calendar date, stored as ISO "yyyy-MM-dd" text; null when empty
    Memo,     // text of any length
    Graphic,  // binary picture
    Blob,     // other binary contents
    Float,    // double
    Currency, // double, shown with two decimals
    Boolean,  // stored as 0 / 1
    Time,     // "HH:mm:ss" text
    DateTime, // "yyyy-MM-ddTHH:mm:ss" text
    AutoInc,  // 32-bit integer given by the engine on insert
};

// A column's type as the engine declares it in SQLite and reads it back: "INTEGER", "SMALLINT",
// "VARCHAR(32)" (also "CHAR(n)", "ALPHA(n)"), "DATE", "MEMO TEXT(60)", "GRAPHIC", "BLOB", "FLOAT",
// "MONEY", "BOOLEAN", "TIME", "TIMESTAMP", "AUTOINC". Unknown or missing declarations give Unknown.
struct DeclaredType {
    FieldType type = FieldType::Unknown;
    int size = 0; // bytes of a String, or the in-record part of a Memo; 0 otherwise
};

DeclaredType parseDeclaredType(const QString &declaration);
QString declarationOf(FieldType type, int size);

// Whether a field of the type holds a whole number (stored as an SQLite integer).
constexpr bool isWholeNumber(FieldType type)
{
    return type == FieldType::Integer || type == FieldType::SmallInt || type == FieldType::AutoInc;
}

// A short Japanese name of the type for lists and messages ("文字列", "整数", "日付" ...).
QString typeName(FieldType type);

} // namespace db
