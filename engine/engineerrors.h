#pragma once

#include "errors.h"

// Failures of the database engine. Every one is an AppError whose message a user can read; the
// subclasses let callers tell the common cases apart without parsing texts.
namespace db {

class DatabaseError : public AppError {
public:
    using AppError::AppError;
};

// The database file or its folder cannot be opened, or closing it failed.
class DatabaseOpenError : public DatabaseError {
public:
    using DatabaseError::DatabaseError;
};

// A statement the engine cannot understand (syntax, unknown column or function).
class SqlError : public DatabaseError {
public:
    using DatabaseError::DatabaseError;
};

// A table name that names no table of the database.
class TableNotFoundError : public DatabaseError {
public:
    using DatabaseError::DatabaseError;
};

// A field name that names no field of the dataset.
class FieldNotFoundError : public DatabaseError {
public:
    using DatabaseError::DatabaseError;
};

// A post or batch move that would store a second record with the same primary key or unique index value.
class KeyViolationError : public DatabaseError {
public:
    using DatabaseError::DatabaseError;
};

// A post with a required field left empty. The message is the field's display label + "が未入力です".
class RequiredFieldError : public DatabaseError {
public:
    RequiredFieldError(QString message, QString fieldName)
        : DatabaseError(std::move(message)), m_fieldName(std::move(fieldName)) {}
    const QString &fieldName() const noexcept { return m_fieldName; }

private:
    QString m_fieldName;
};

// An operation that the dataset's state does not allow: reading a closed dataset, writing a field outside
// edit or insert state, editing a read-only result, opening with another operation pending.
class DatasetStateError : public DatabaseError {
public:
    using DatabaseError::DatabaseError;
};

// A post over a record that another user (another connection or another view) changed since the edit
// began: nothing is written and the edit goes on with the typed values.
class RecordChangedError : public DatabaseError {
public:
    using DatabaseError::DatabaseError;
};

// The database is held by another connection (a table opened exclusively elsewhere, a file in use).
class DatabaseBusyError : public DatabaseError {
public:
    using DatabaseError::DatabaseError;
};

} // namespace db
