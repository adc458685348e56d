/*
 * Builds and runs one statement per call on one table of the given connection, keeping no
 * statement between calls. Values are bound by their position in the column list, and a column
 * with no origin (a computed one) is never written. The row is addressed by its row id.
 */
#include "rowwriter_p.h"

namespace db::detail {

RowWriter::RowWriter(sqlite3 *connection, const QString &table, const QList<WriteColumn> &columns)
    : m_connection(connection), m_table(table), m_columns(columns)
{
}

qint64 RowWriter::insert(const Row &values)
{
    QStringList columns;
    QStringList marks;
    QVariantList bound;
    for (int c = 0; c < m_columns.size(); ++c) {
        const WriteColumn &column = m_columns.at(c);
        const QVariant value = values.value(c);
        // A computed column has no table column to go to. A null value of an autoincrement column
        // is left out so the table assigns it, while a non-null one is stored as given.
        if (column.origin.isEmpty() || (column.autoInc && value.isNull()))
            continue;
        columns.append(quoteIdentifier(column.origin));
        marks.append(QStringLiteral("?"));
        bound.append(value);
    }
    // When every column is left out, for example a table whose only column is a null autoincrement
    // key, DEFAULT VALUES still stores one row.
    Statement statement(m_connection, columns.isEmpty()
                                          ? QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(m_table)
                                          : QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                                .arg(m_table, columns.join(QLatin1String(", ")), marks.join(QLatin1String(", "))));
    statement.bindAll(bound);
    statement.step();
    // The id is the connection's last inserted one, so it must be read before anything else
    // inserts on the same connection.
    return sqlite3_last_insert_rowid(m_connection);
}

std::optional<qint64> RowWriter::update(qint64 rowId, const Row &values, const QVector<bool> &changed,
                                        const Row &original)
{
    QStringList sets;
    QVariantList bound;
    for (int c = 0; c < m_columns.size(); ++c) {
        // A column whose entry in `changed` is missing counts as unchanged, since QVector::value
        // gives false past the end.
        if (!changed.value(c) || m_columns.at(c).origin.isEmpty())
            continue;
        sets.append(quoteIdentifier(m_columns.at(c).origin) + QLatin1String(" = ?"));
        bound.append(values.value(c));
    }
    // There is nothing to write: no statement runs, and the id is returned as it came in.
    if (sets.isEmpty())
        return rowId;
    // The row is written only while it holds what the edit began with: a change made meanwhile through
    // another connection (or another view) is not overwritten.
    QStringList conditions{QStringLiteral("rowid = ?")};
    bound.append(rowId);
    // Every stored column must still hold its original value, not only the changed ones. IS treats
    // two nulls as equal, so a value read as null matches a stored null. Columns past the end of
    // `original` are not checked.
    for (int c = 0; c < m_columns.size() && c < original.size(); ++c) {
        if (m_columns.at(c).origin.isEmpty())
            continue;
        conditions.append(quoteIdentifier(m_columns.at(c).origin) + QLatin1String(" IS ?"));
        bound.append(original.at(c));
    }
    Statement statement(m_connection, QStringLiteral("UPDATE %1 SET %2 WHERE %3 RETURNING rowid")
                                          .arg(m_table, sets.join(QLatin1String(", ")), conditions.join(QLatin1String(" AND "))));
    statement.bindAll(bound);
    // No returned row means that no row matched both the id and the original values.
    if (!statement.step())
        return std::nullopt;
    const qint64 newId = statement.int64(0);
    // Any further result rows are stepped through so the statement runs to its end.
    while (statement.step()) {
    }
    return newId;
}

bool RowWriter::exists(qint64 rowId)
{
    Statement statement(m_connection, QStringLiteral("SELECT 1 FROM %1 WHERE rowid = ?").arg(m_table));
    statement.bind(1, rowId);
    return statement.step();
}

void RowWriter::remove(qint64 rowId)
{
    Statement statement(m_connection, QStringLiteral("DELETE FROM %1 WHERE rowid = ?").arg(m_table));
    statement.bind(1, rowId);
    statement.step();
}

} // namespace db::detail
