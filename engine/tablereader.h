#pragma once

#include "catalogue.h"

#include <QList>
#include <QString>

#include <memory>

// Reads every record of one table forward through one statement, in the table's own order (its primary
// key, then the order of insertion): the way to write a whole table out, where a dataset's cursor,
// built for moving about and editing, costs more.
//
//   db::TableReader reader(database, "VOVA.db");
//   while (reader.next())
//       out << reader.text(0) << reader.integer(3);
//
// Contract:
// - fields() are the table's fields in order, with their types and sizes.
// - next() moves to the next record; false after the last one (the reader then holds nothing).
// - text() gives a field as a dataset's Field::asString() does: texts as stored, dates "yyyy/MM/dd",
//   flags "True"/"False"; a null field gives an empty text (isNull() tells them apart).
// - The statement reads a consistent view from the first next() until the reader is destroyed or
//   reaches the end; keep it short-lived.
namespace db {

class Database;

class TableReader {
public:
    TableReader(Database &database, const QString &tableName);
    ~TableReader();
    TableReader(const TableReader &) = delete;
    TableReader &operator=(const TableReader &) = delete;

    const QList<FieldDef> &fields() const;
    bool next();
    bool isNull(int field) const;
    QString text(int field) const;
    qint64 integer(int field) const;
    double number(int field) const;

private:
    struct Private;
    std::unique_ptr<Private> d;
};

} // namespace db
