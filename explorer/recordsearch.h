#pragma once

#include "dataset.h"
#include "fieldtype.h"

#include <QString>
#include <QStringList>
#include <QVariantMap>

// The explorer's search and range selection as statements and values, free of widgets. Whatever the
// user types is bound as a parameter, never pasted into the statement text; the table and field names
// come from the database's own lists and are quoted.
namespace explorer {

// A statement of the program's SQL dialect with its parameters.
struct Statement {
    QString sql;
    QVariantMap params;
};

// The whole table: Select * From "T".
Statement wholeTable(const QString &tableName);

// The range selection over field F of table T from `start` to `end`, by the field's type:
//   text     - records whose field contains either value (% and _ in a value are plain characters);
//   integer  - start <= F <= end, the values read as integers;
//   date     - start <= F <= end, compared as dates.
// Any other type has no range selection: nullopt. Values that do not convert make the statement fail
// when it runs.
std::optional<Statement> rangeStatement(const QString &tableName, const QString &fieldName, db::FieldType type,
                                        const QString &start, const QString &end);

// What the search looks for: the value itself, or, when the text ends in "*", the records whose field
// begins with the text before it.
struct SearchKey {
    QString value;
    db::LocateOptions options;
};
SearchKey searchKey(const QString &text);

// Looks for the first record of the dataset whose field matches the search text and makes it current;
// false (not moving) when none does or the text cannot be a value of the field.
bool findRecord(db::Dataset &dataset, const QString &fieldName, const QString &text);

// A search box's history, most recent first: the text moves to the top, or is inserted there when new.
void rememberSearch(QStringList &history, const QString &text);

} // namespace explorer
