#include "tablereader.h"

#include "database.h"
#include "fieldvalue_p.h"
#include "sqlite_p.h"

#include <map>

namespace db {

struct TableReader::Private {
    QList<FieldDef> fields;
    // Prepared in the constructor and finalized by next() once it steps past the last row.
    detail::Statement select;
    // Every accessor checks this flag, so no column is read from the finalized statement.
    bool done = false;
};

TableReader::TableReader(Database &database, const QString &tableName) : d(std::make_unique<Private>())
{
    const QString table = database.resolveTable(tableName);
    const QString quoted = detail::quoteIdentifier(table);
    QStringList columns;
    // std::map keeps the positions sorted, so the ORDER BY follows the key's own column order (pk
    // 1, 2, …) whatever order the columns are declared in.
    std::map<int, QString> key; // position in the primary key -> column
    {
        detail::Statement info(database.handle(), QStringLiteral("PRAGMA table_info(%1)").arg(quoted));
        while (info.step()) {
            // table_info columns: 1 is the name, 2 the declared type, 3 the not-null flag, and 5
            // the position in the primary key (0 when the column is not part of it).
            const QString name = info.value(1).toString();
            const DeclaredType declared = parseDeclaredType(info.value(2).toString());
            d->fields.append({name, declared.type, declared.size, info.value(3).toInt() != 0});
            columns.append(detail::quoteIdentifier(name));
            if (const int position = info.value(5).toInt(); position > 0)
                key[position] = detail::quoteIdentifier(name);
        }
    }
    QStringList order;
    for (const auto &[position, column] : key)
        order.append(column);
    // rowid breaks ties after the key, and for a table without a primary key it alone orders the
    // rows.
    order.append(QStringLiteral("rowid"));
    d->select = detail::Statement(database.handle(), QStringLiteral("SELECT %1 FROM %2 ORDER BY %3")
                                                         .arg(columns.join(QLatin1String(", ")), quoted,
                                                              order.join(QLatin1String(", "))));
}

TableReader::~TableReader() = default;

const QList<FieldDef> &TableReader::fields() const { return d->fields; }

bool TableReader::next()
{
    if (d->done)
        return false;
    if (d->select.step())
        return true;
    d->done = true;
    // Finalizing here ends the statement's read view at the last record, not only when the reader
    // is destroyed.
    d->select.finalize();
    return false;
}

bool TableReader::isNull(int field) const
{
    // Once the end is reached, every field counts as null.
    return d->done || sqlite3_column_type(d->select.handle(), field) == SQLITE_NULL;
}

QString TableReader::text(int field) const
{
    if (isNull(field))
        return {};
    sqlite3_stmt *statement = d->select.handle();
    const FieldType type = d->fields.at(field).type;
    // Texts and dates are read straight from the column as UTF-8 bytes, with the byte count given
    // so that embedded nulls or missing terminators do not matter; other types go through
    // storageText.
    if (type == FieldType::String || type == FieldType::Memo || type == FieldType::Date) {
        const auto *utf8 = reinterpret_cast<const char *>(sqlite3_column_text(statement, field));
        QString text = QString::fromUtf8(utf8, sqlite3_column_bytes(statement, field));
        // A stored date "yyyy-MM-dd" is shown "yyyy/MM/dd".
        if (type == FieldType::Date && text.size() == 10 && text.at(4) == u'-' && text.at(7) == u'-') {
            text[4] = u'/';
            text[7] = u'/';
            return text;
        }
        // A date whose text is not in the 10-character dash form falls through to storageText on
        // the column's value.
        if (type != FieldType::Date)
            return text;
    }
    return detail::storageText(type, detail::columnValue(statement, field));
}

qint64 TableReader::integer(int field) const
{
    // Returns 0 once done; otherwise SQLite's own conversion applies to a null or text column.
    return d->done ? 0 : sqlite3_column_int64(d->select.handle(), field);
}

double TableReader::number(int field) const
{
    return d->done ? 0.0 : sqlite3_column_double(d->select.handle(), field);
}

} // namespace db
