#pragma once

// The statements that store a dataset's record, private to the engine: INSERT, UPDATE and DELETE of one
// row of one table, by row id, with every value bound.

#include "rowcache_p.h"

#include <optional>

namespace db::detail {

struct WriteColumn {
    QString origin;       // the table's column the value goes to; empty for a computed column
    bool autoInc = false; // a null value is left to the table
};

class RowWriter {
public:
    RowWriter(sqlite3 *connection, const QString &table, const QList<WriteColumn> &columns);

    // Stores a new row from the values of every column; returns its row id.
    qint64 insert(const Row &values);
    // Writes the changed columns of the row, provided that its stored values are still `original` (the
    // values read when the edit began). Returns the row's id afterwards (a changed integer key is the
    // row's new id), or nullopt when nothing was written because the row is gone or was changed meanwhile.
    std::optional<qint64> update(qint64 rowId, const Row &values, const QVector<bool> &changed, const Row &original);
    bool exists(qint64 rowId);
    void remove(qint64 rowId);

private:
    sqlite3 *m_connection;
    QString m_table;
    QList<WriteColumn> m_columns;
};

} // namespace db::detail
