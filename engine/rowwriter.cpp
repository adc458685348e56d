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
        if (column.origin.isEmpty() || (column.autoInc && value.isNull()))
            continue;
        columns.append(quoteIdentifier(column.origin));
        marks.append(QStringLiteral("?"));
        bound.append(value);
    }
    Statement statement(m_connection, columns.isEmpty()
                                          ? QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(m_table)
                                          : QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                                .arg(m_table, columns.join(QLatin1String(", ")), marks.join(QLatin1String(", "))));
    statement.bindAll(bound);
    statement.step();
    return sqlite3_last_insert_rowid(m_connection);
}

bool RowWriter::update(qint64 rowId, const Row &values, const QVector<bool> &changed)
{
    QStringList sets;
    QVariantList bound;
    for (int c = 0; c < m_columns.size(); ++c) {
        if (!changed.value(c) || m_columns.at(c).origin.isEmpty())
            continue;
        sets.append(quoteIdentifier(m_columns.at(c).origin) + QLatin1String(" = ?"));
        bound.append(values.value(c));
    }
    if (sets.isEmpty())
        return true;
    bound.append(rowId);
    Statement statement(m_connection, QStringLiteral("UPDATE %1 SET %2 WHERE rowid = ?").arg(m_table, sets.join(QLatin1String(", "))));
    statement.bindAll(bound);
    statement.step();
    return sqlite3_changes(m_connection) != 0;
}

void RowWriter::remove(qint64 rowId)
{
    Statement statement(m_connection, QStringLiteral("DELETE FROM %1 WHERE rowid = ?").arg(m_table));
    statement.bind(1, rowId);
    statement.step();
}

} // namespace db::detail
