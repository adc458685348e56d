/*
 * Maps between the SQL declaration texts of columns and FieldType values, and gives each type a
 * display name. For every type, declarationOf writes a text that parseDeclaredType reads back as
 * the same type; sizes round-trip except as noted below.
 */
#include "fieldtype.h"

#include <QRegularExpression>

namespace db {

DeclaredType parseDeclaredType(const QString &declaration)
{
    // Captures a name of letters, underscores and blanks (lazily, so trailing blanks fall outside
    // it) and an optional parenthesised size. A second number after a comma, as in
    // "NUMERIC(10,2)", is matched and dropped. Any other text, such as one with digits in the
    // name, fails the match and gives Unknown.
    static const QRegularExpression pattern(QStringLiteral(R"(^\s*([A-Za-z_ ]*?)\s*(?:\(\s*(\d+)\s*(?:,\s*\d+\s*)?\))?\s*$)"));
    const QRegularExpressionMatch match = pattern.match(declaration);
    if (!match.hasMatch())
        return {};
    // simplified() folds runs of blanks, so "memo   text" compares as "MEMO TEXT". A missing size,
    // or one too long for an int, reads as 0.
    const QString name = match.captured(1).simplified().toUpper();
    const int size = match.captured(2).toInt();
    auto is = [&name](const char *word) { return name == QLatin1String(word); };

    if (is("INTEGER") || is("INT") || is("LONG") || is("LONGINT") || is("BIGINT"))
        return {FieldType::Integer, 0};
    if (is("SMALLINT") || is("SHORT"))
        return {FieldType::SmallInt, 0};
    if (is("VARCHAR") || is("CHAR") || is("ALPHA") || is("CHARACTER") || is("TEXT") || is("NVARCHAR"))
        return {FieldType::String, size > 0 ? size : (is("TEXT") ? 0 : 1)};
    if (is("DATE"))
        return {FieldType::Date, 0};
    // Only Memo and String keep the declared size; every other type gets 0.
    if (is("MEMO TEXT") || is("MEMO"))
        return {FieldType::Memo, size};
    if (is("GRAPHIC"))
        return {FieldType::Graphic, 0};
    if (is("BLOB") || is("BINARY") || is("BYTES"))
        return {FieldType::Blob, 0};
    if (is("FLOAT") || is("DOUBLE") || is("REAL") || is("NUMERIC") || is("NUMBER") || is("DECIMAL"))
        return {FieldType::Float, 0};
    if (is("MONEY") || is("CURRENCY"))
        return {FieldType::Currency, 0};
    if (is("BOOLEAN") || is("LOGICAL") || is("BOOL"))
        return {FieldType::Boolean, 0};
    if (is("TIME"))
        return {FieldType::Time, 0};
    if (is("TIMESTAMP") || is("DATETIME"))
        return {FieldType::DateTime, 0};
    if (is("AUTOINC"))
        return {FieldType::AutoInc, 0};
    return {};
}

QString declarationOf(FieldType type, int size)
{
    switch (type) {
    case FieldType::Integer: return QStringLiteral("INTEGER");
    case FieldType::SmallInt: return QStringLiteral("SMALLINT");
    // A String of size 0 is declared as VARCHAR(255), so it reads back with size 255.
    case FieldType::String: return QStringLiteral("VARCHAR(%1)").arg(size > 0 ? size : 255);
    case FieldType::Date: return QStringLiteral("DATE");
    case FieldType::Memo: return size > 0 ? QStringLiteral("MEMO TEXT(%1)").arg(size) : QStringLiteral("MEMO TEXT");
    case FieldType::Graphic: return QStringLiteral("GRAPHIC");
    case FieldType::Blob: return QStringLiteral("BLOB");
    case FieldType::Float: return QStringLiteral("FLOAT");
    case FieldType::Currency: return QStringLiteral("MONEY");
    case FieldType::Boolean: return QStringLiteral("BOOLEAN");
    case FieldType::Time: return QStringLiteral("TIME");
    case FieldType::DateTime: return QStringLiteral("TIMESTAMP");
    case FieldType::AutoInc: return QStringLiteral("AUTOINC");
    case FieldType::Unknown: break;
    }
    // Unknown, and any value outside the enumerators, gives an empty declaration, which parses
    // back as Unknown.
    return {};
}

QString typeName(FieldType type)
{
    switch (type) {
    case FieldType::Integer: return QStringLiteral("整数");
    case FieldType::SmallInt: return QStringLiteral("短整数");
    case FieldType::String: return QStringLiteral("文字列");
    case FieldType::Date: return QStringLiteral("日付");
    case FieldType::Memo: return QStringLiteral("メモ");
    case FieldType::Graphic: return QStringLiteral("グラフィック");
    case FieldType::Blob: return QStringLiteral("バイナリ");
    case FieldType::Float: return QStringLiteral("数値");
    case FieldType::Currency: return QStringLiteral("通貨");
    case FieldType::Boolean: return QStringLiteral("論理");
    case FieldType::Time: return QStringLiteral("時刻");
    case FieldType::DateTime: return QStringLiteral("日時");
    case FieldType::AutoInc: return QStringLiteral("自動増分");
    case FieldType::Unknown: break;
    }
    // The name for Unknown and for any value the switch does not list.
    return QStringLiteral("不明");
}

} // namespace db
