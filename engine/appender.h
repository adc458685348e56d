#pragma once

#include "catalogue.h"

#include <QList>
#include <QString>
#include <QVariant>

#include <memory>

// Appends many records to one table through one prepared statement: the way for imports of many
// thousands of rows, where a dataset's post per record would cost many times more.
//
//   db::Database::Transaction transaction(database);
//   db::TableAppender appender(database, "Kokyaku");
//   appender.append({7, "山田太郎", "ﾔﾏﾀﾞ", QDate(1965, 1, 2)});
//   transaction.commit();
//
// Contract:
// - It opens no transaction of its own: the caller's Database::Transaction decides whether the records
//   stay, so a failure in record N can roll back every record before it.
// - fields() are the table's fields in order, with their types, sizes and required flags.
// - append() takes one value per field (missing ones are null) and stores them converted as a field's
//   setValue() converts them (texts cut at the byte size at a whole character, an empty text null).
//   A required field left empty throws RequiredFieldError ("NAMEが未入力です", as a post does); a
//   duplicate key throws KeyViolationError; a value that does not fit its type throws its conversion
//   error. A failed append stores nothing of its record.
// - When it is destroyed after appending, the open datasets of the table read their rows again.
namespace db {

class Database;

class TableAppender {
public:
    TableAppender(Database &database, const QString &tableName);
    ~TableAppender();
    TableAppender(const TableAppender &) = delete;
    TableAppender &operator=(const TableAppender &) = delete;

    const QList<FieldDef> &fields() const;
    void append(const QVariantList &values);
    int count() const; // records appended

private:
    struct Private;
    std::unique_ptr<Private> d;
};

// Changes a few fields of many records of one table, each found by its key, through one prepared
// statement: the appender's counterpart for filling or correcting a field over thousands of records.
//
//   db::Database::Transaction transaction(database);
//   db::TableUpdater updater(database, "Kazoku", {"KANA"}, {"ID", "KAZOKU_NO"});
//   updater.update({"ﾔﾏﾀﾞﾊﾅｺ"}, {7, 1});
//   transaction.commit();
//
// Contract, as the appender's:
// - It opens no transaction of its own; the caller's Database::Transaction decides.
// - Field names are found case-insensitively; one that the table lacks throws FieldNotFoundError.
// - update() takes one value per changed field and one per key field; the values are stored converted
//   as a field's setValue() converts them (texts cut at the byte size at a whole character, an empty
//   text null); a required field set empty throws RequiredFieldError. It returns the number of records
//   changed: 0 when no record has the key.
// - When it is destroyed after changing records, the open datasets of the table read their rows again.
class TableUpdater {
public:
    TableUpdater(Database &database, const QString &tableName, const QStringList &fieldNames,
                 const QStringList &keyNames);
    ~TableUpdater();
    TableUpdater(const TableUpdater &) = delete;
    TableUpdater &operator=(const TableUpdater &) = delete;

    int update(const QVariantList &values, const QVariantList &key);
    int count() const; // records changed

private:
    struct Private;
    std::unique_ptr<Private> d;
};

} // namespace db
