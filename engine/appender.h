#pragma once

#include "catalogue.h"

#include <QList>
#include <QString>
#include <QVariant>

#include <functional>
#include <memory>
#include <string>
#include <string_view>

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

// Fills one text field of every record where it is empty (null or blanks) from another text field of the
// same record, the source, with a value the program computes: the records are read a chunk at a time,
// the chunk's values computed, and one UPDATE statement that SQLite runs over the chunk stores them. No
// record is written back by key, which over many thousands of records costs several times the
// computation itself, and the memory used does not grow with the table.
//
//   db::Database::Transaction transaction(database);
//   db::EmptyFieldFiller filler(database, "Kazoku", "KANA", "NAME");
//   const int todo = filler.count();
//   const int filled = filler.fill([&](std::string_view name, std::string &kana) { ...; return true; });
//   transaction.commit();
//
// Contract:
// - It opens no transaction of its own; the caller's Database::Transaction decides (fill() works inside
//   a savepoint of its own, so that it changes all records or none).
// - Field names are found case-insensitively; one that the table lacks throws FieldNotFoundError.
// - count() is the number of records with an empty field and a source that is not empty: those that
//   fill() offers to compute (a record given a value meanwhile is not offered any more).
// - compute gets the source in UTF-8 and puts the value in UTF-8 into an empty string; returning false or
//   an empty value leaves the record as it was. The value is stored cut at the field's byte size at a
//   whole character.
// - An exception from compute ends fill(), which then has changed no record, and is thrown on.
// - fill() returns the number of records filled; the open datasets of the table then read their rows again.
// - lookAhead, where given, gets the source of the next record before compute gets the current one, so
//   that the computation may ask for what it will need of memory while it works.
class EmptyFieldFiller {
public:
    using Compute = std::function<bool(std::string_view source, std::string &value)>;
    using LookAhead = std::function<void(std::string_view source)>;

    EmptyFieldFiller(Database &database, const QString &tableName, const QString &fieldName,
                     const QString &sourceName);
    ~EmptyFieldFiller();
    EmptyFieldFiller(const EmptyFieldFiller &) = delete;
    EmptyFieldFiller &operator=(const EmptyFieldFiller &) = delete;

    int count();
    int fill(const Compute &compute, const LookAhead &lookAhead = {});

private:
    struct Private;
    std::unique_ptr<Private> d;
};

} // namespace db
