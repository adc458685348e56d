#include "recordsearch.h"

#include "errors.h"

namespace explorer {

namespace {

// A table file name from the database's list, as the dialect writes it: "KOKYAKU.DB".
QString quotedTable(const QString &tableName)
{
    QString name = tableName;
    name.remove(QLatin1Char('"'));
    return QLatin1Char('"') + name + QLatin1Char('"');
}

// A field name qualified by the statement's alias, so that the dialect reads it as a column, never as
// a text: R."NAME".
QString column(const QString &fieldName)
{
    QString name = fieldName;
    name.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QStringLiteral("R.\"%1\"").arg(name);
}

// The value as a LIKE pattern for "contains", with the pattern characters escaped by "\".
QString containsPattern(const QString &value)
{
    QString escaped = value;
    escaped.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
    escaped.replace(QLatin1Char('%'), QLatin1String("\\%"));
    escaped.replace(QLatin1Char('_'), QLatin1String("\\_"));
    return QLatin1Char('%') + escaped + QLatin1Char('%');
}

} // namespace

Statement wholeTable(const QString &tableName)
{
    return {QStringLiteral("Select * From %1").arg(quotedTable(tableName)), {}};
}

std::optional<Statement> rangeStatement(const QString &tableName, const QString &fieldName, db::FieldType type,
                                        const QString &start, const QString &end)
{
    const QString head = QStringLiteral("Select * From %1 R Where ").arg(quotedTable(tableName));
    const QString f = column(fieldName);
    switch (type) {
    case db::FieldType::String:
        return Statement{head + QStringLiteral("%1 Like :StartValue Escape :Esc or %1 Like :EndValue Escape :Esc").arg(f),
                         {{QStringLiteral("StartValue"), containsPattern(start)},
                          {QStringLiteral("EndValue"), containsPattern(end)},
                          {QStringLiteral("Esc"), QStringLiteral("\\")}}};
    case db::FieldType::Integer:
    case db::FieldType::Date: {
        const QString as = type == db::FieldType::Integer ? QStringLiteral("Integer") : QStringLiteral("Date");
        return Statement{head + QStringLiteral("(%1>=cast(:StartValue as %2)) and (%1<=cast(:EndValue as %2))").arg(f, as),
                         {{QStringLiteral("StartValue"), start.trimmed()}, {QStringLiteral("EndValue"), end.trimmed()}}};
    }
    default:
        return std::nullopt;
    }
}

SearchKey searchKey(const QString &text)
{
    if (text.size() > 1 && text.endsWith(QLatin1Char('*')))
        return {text.chopped(1), db::LocateOption::PartialKey};
    return {text, {}};
}

bool findRecord(db::Dataset &dataset, const QString &fieldName, const QString &text)
{
    const SearchKey key = searchKey(text);
    try {
        return dataset.locate(fieldName, key.value, key.options);
    } catch (const ConversionError &) {
        return false; // "abc" in a number field: no record can hold it
    }
}

void rememberSearch(QStringList &history, const QString &text)
{
    if (text.isEmpty())
        return;
    history.removeAll(text);
    history.prepend(text);
}

} // namespace explorer
