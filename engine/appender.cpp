#include "appender.h"

#include "database.h"
#include "engineerrors.h"
#include "fieldvalue_p.h"
#include "sqlite_p.h"

#include "cp932.h"

#include <algorithm>
#include <limits>
#include <string>
#include <vector>

namespace db {

namespace {

// The table's fields in order, from SQLite's own description of it.
QList<FieldDef> tableFields(Database &database, const QString &quotedTable)
{
    QList<FieldDef> fields;
    detail::Statement info(database.handle(), QStringLiteral("PRAGMA table_info(%1)").arg(quotedTable));
    while (info.step()) {
        const DeclaredType declared = parseDeclaredType(info.value(2).toString());
        fields.append({info.value(1).toString(), declared.type, declared.size, info.value(3).toInt() != 0});
    }
    return fields;
}

// A value converted for its field, as the field's setValue() converts it.
QVariant storedValue(const FieldDef &field, const QVariant &value)
{
    QVariant stored = detail::toStorage(field.type, field.size, value);
    if (field.required && stored.isNull())
        throw RequiredFieldError(field.name + QStringLiteral("が未入力です"), field.name);
    return stored;
}

// Binds, steps once and leaves the statement ready for the next record, also after a failure.
void run(detail::Statement &statement, const QVariantList &values)
{
    statement.reset();
    statement.bindAll(values);
    try {
        statement.step();
    } catch (...) {
        statement.reset();
        throw;
    }
}

} // namespace

struct TableAppender::Private {
    Database *database = nullptr;
    QString table; // the name inside the database
    QList<FieldDef> fields;
    detail::Statement insert;
    int count = 0;
};

TableAppender::TableAppender(Database &database, const QString &tableName) : d(std::make_unique<Private>())
{
    d->database = &database;
    d->table = database.resolveTable(tableName);
    const QString quoted = detail::quoteIdentifier(d->table);
    d->fields = tableFields(database, quoted);
    QStringList columns;
    QStringList marks;
    for (const FieldDef &field : std::as_const(d->fields)) {
        columns.append(detail::quoteIdentifier(field.name));
        marks.append(QStringLiteral("?"));
    }
    d->insert = detail::Statement(database.handle(), QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                                         .arg(quoted, columns.join(QLatin1String(", ")),
                                                              marks.join(QLatin1String(", "))));
}

TableAppender::~TableAppender()
{
    d->insert.finalize();
    if (d->count > 0) {
        try {
            d->database->notifyTableChanged(d->table, nullptr);
        } catch (...) {
            // A dataset that cannot re-read now does so when it is next used.
        }
    }
}

const QList<FieldDef> &TableAppender::fields() const { return d->fields; }

int TableAppender::count() const { return d->count; }

void TableAppender::append(const QVariantList &values)
{
    QVariantList stored;
    stored.reserve(d->fields.size());
    for (int i = 0; i < d->fields.size(); ++i)
        stored.append(storedValue(d->fields.at(i), values.value(i)));
    run(d->insert, stored);
    ++d->count;
}

struct TableUpdater::Private {
    Database *database = nullptr;
    QString table;
    QList<FieldDef> fields; // the changed fields, then the key fields
    detail::Statement update;
    qsizetype changed = 0; // how many of the fields are changed
    QVariantList stored;   // reused from record to record
    int count = 0;
};

TableUpdater::TableUpdater(Database &database, const QString &tableName, const QStringList &fieldNames,
                           const QStringList &keyNames)
    : d(std::make_unique<Private>())
{
    d->database = &database;
    d->table = database.resolveTable(tableName);
    const QString quoted = detail::quoteIdentifier(d->table);
    const QList<FieldDef> all = tableFields(database, quoted);
    const auto find = [&](const QString &name) {
        for (const FieldDef &field : all)
            if (field.name.compare(name, Qt::CaseInsensitive) == 0)
                return field;
        throw FieldNotFoundError(QStringLiteral("フィールド '%1' が見つかりません").arg(name));
    };
    QStringList sets, where;
    for (const QString &name : fieldNames) {
        d->fields.append(find(name));
        sets.append(detail::quoteIdentifier(d->fields.constLast().name) + QStringLiteral(" = ?"));
    }
    for (const QString &name : keyNames) {
        d->fields.append(find(name));
        where.append(detail::quoteIdentifier(d->fields.constLast().name) + QStringLiteral(" = ?"));
    }
    d->update = detail::Statement(database.handle(), QStringLiteral("UPDATE %1 SET %2 WHERE %3")
                                                         .arg(quoted, sets.join(QLatin1String(", ")),
                                                              where.join(QLatin1String(" AND "))));
    d->changed = fieldNames.size();
    d->stored.reserve(d->fields.size());
}

TableUpdater::~TableUpdater()
{
    d->update.finalize();
    if (d->count > 0) {
        try {
            d->database->notifyTableChanged(d->table, nullptr);
        } catch (...) {
            // A dataset that cannot re-read now does so when it is next used.
        }
    }
}

int TableUpdater::count() const { return d->count; }

int TableUpdater::update(const QVariantList &values, const QVariantList &key)
{
    const qsizetype changed = d->changed;
    d->stored.clear();
    for (qsizetype i = 0; i < d->fields.size(); ++i)
        d->stored.append(storedValue(d->fields.at(i), i < changed ? values.value(i) : key.value(i - changed)));
    run(d->update, d->stored);
    const int rows = sqlite3_changes(d->database->handle());
    d->count += rows;
    return rows;
}

struct EmptyFieldFiller::Private {
    // The records are read, computed and written this many at a time: the computation and SQLite's
    // writing do not take turns for each record (which costs both of them their caches), and the memory
    // used stays the same however long the table is.
    static constexpr int kChunk = 2048;

    Database *database = nullptr;
    QString table;
    FieldDef field;
    QString source;    // the source field's name, quoted
    QString condition; // the records to fill, as an SQL condition

    // The chunk at hand: its row ids in order, and their sources one after the other in `sources`, each
    // ending at its sourceEnds entry; the computed values in the same way (an empty one: none).
    std::vector<sqlite3_int64> rowids;
    std::vector<size_t> sourceEnds;
    std::string sources;
    std::vector<size_t> valueEnds;
    std::string values;
    size_t next = 0; // the record the UPDATE is expected to reach next: it walks the chunk in row id order
    int filled = 0;

    // Reads the next chunk of records to fill after the row id; false when there is none.
    bool readChunk(sqlite3_int64 after)
    {
        rowids.clear();
        sourceEnds.clear();
        sources.clear();
        detail::Statement select(database->handle(),
                                 QStringLiteral("SELECT rowid, %1 FROM %2 WHERE rowid > ?1 AND %3 ORDER BY rowid LIMIT %4")
                                     .arg(source, detail::quoteIdentifier(table), condition)
                                     .arg(kChunk));
        sqlite3_stmt *statement = select.handle();
        sqlite3_bind_int64(statement, 1, after);
        while (select.step()) {
            const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(statement, 1));
            if (text)
                sources.append(text, size_t(sqlite3_column_bytes(statement, 1)));
            rowids.push_back(sqlite3_column_int64(statement, 0));
            sourceEnds.push_back(sources.size());
        }
        return !rowids.empty();
    }

    // Computes the chunk's values; false when none of them has one.
    bool computeChunk(const Compute &compute, const LookAhead &lookAhead)
    {
        values.clear();
        valueEnds.clear();
        std::string value;
        bool any = false;
        for (size_t i = 0; i < rowids.size(); ++i) {
            const size_t begin = i == 0 ? 0 : sourceEnds[i - 1];
            if (lookAhead && i + 1 < rowids.size())
                lookAhead(std::string_view(sources.data() + sourceEnds[i], sourceEnds[i + 1] - sourceEnds[i]));
            value.clear();
            if (compute(std::string_view(sources.data() + begin, sourceEnds[i] - begin), value) && !value.empty()) {
                // No UTF-8 text is shorter than its code page 932 bytes: only a longer one may need a cut.
                if (field.size > 0 && int(value.size()) > field.size)
                    value = cp932::cut(QString::fromStdString(value), field.size).toStdString();
                values += value;
                any = any || !value.empty();
            }
            valueEnds.push_back(values.size());
        }
        return any;
    }

    // The record of the chunk with the row id, or rowids.size() for none.
    size_t indexOf(sqlite3_int64 rowid)
    {
        if (next >= rowids.size() || rowids[next] != rowid) {
            const auto it = std::lower_bound(rowids.begin(), rowids.end(), rowid);
            if (it == rowids.end() || *it != rowid)
                return rowids.size();
            next = size_t(it - rowids.begin());
        }
        return next++;
    }

    // bike_fill(rowid, field): the value computed for the record, or the field's own value where there is none.
    static void function(sqlite3_context *context, int, sqlite3_value **argv)
    {
        auto *d = static_cast<Private *>(sqlite3_user_data(context));
        const size_t i = d->indexOf(sqlite3_value_int64(argv[0]));
        if (i < d->rowids.size()) {
            const size_t begin = i == 0 ? 0 : d->valueEnds[i - 1];
            if (d->valueEnds[i] > begin) {
                ++d->filled;
                // The values stay as they are until the statement ends.
                sqlite3_result_text(context, d->values.data() + begin, int(d->valueEnds[i] - begin), SQLITE_STATIC);
                return;
            }
        }
        sqlite3_result_value(context, argv[1]);
    }
};

EmptyFieldFiller::EmptyFieldFiller(Database &database, const QString &tableName, const QString &fieldName,
                                   const QString &sourceName)
    : d(std::make_unique<Private>())
{
    d->database = &database;
    d->table = database.resolveTable(tableName);
    const QList<FieldDef> all = tableFields(database, detail::quoteIdentifier(d->table));
    const auto find = [&](const QString &name) {
        for (const FieldDef &field : all)
            if (field.name.compare(name, Qt::CaseInsensitive) == 0)
                return field;
        throw FieldNotFoundError(QStringLiteral("フィールド '%1' が見つかりません").arg(name));
    };
    d->field = find(fieldName);
    const QString field = detail::quoteIdentifier(d->field.name);
    d->source = detail::quoteIdentifier(find(sourceName).name);
    // Blanks are spaces, full-width spaces, tabs and line ends, as QString::trimmed() sees them.
    d->condition = QStringLiteral("(%1 IS NULL OR trim(%1, ' ' || char(9, 10, 13, 12288)) = '') AND %2 <> ''")
                       .arg(field, d->source);
}

EmptyFieldFiller::~EmptyFieldFiller() = default;

int EmptyFieldFiller::count()
{
    detail::Statement count(d->database->handle(), QStringLiteral("SELECT count(*) FROM %1 WHERE %2")
                                                       .arg(detail::quoteIdentifier(d->table), d->condition));
    return count.step() ? int(count.int64(0)) : 0;
}

int EmptyFieldFiller::fill(const Compute &compute, const LookAhead &lookAhead)
{
    sqlite3 *connection = d->database->handle();
    static const char name[] = "bike_fill";
    int rc = sqlite3_create_function_v2(connection, name, 2, SQLITE_UTF8, d.get(), &Private::function, nullptr,
                                        nullptr, nullptr);
    if (rc != SQLITE_OK)
        detail::throwError(connection, rc);
    // The chunks written before a failure go back with it: fill() changes all records or none.
    detail::exec(connection, QStringLiteral("SAVEPOINT bike_fill"));
    d->filled = 0;
    try {
        for (sqlite3_int64 after = std::numeric_limits<sqlite3_int64>::min(); d->readChunk(after);
             after = d->rowids.back()) {
            if (!d->computeChunk(compute, lookAhead))
                continue;
            d->next = 0;
            // Fresh: a kept statement would outlive the function it calls.
            detail::Statement update(connection,
                                     QStringLiteral("UPDATE %1 SET %2 = bike_fill(rowid, %2) WHERE rowid BETWEEN ?1 AND ?2 AND %3")
                                         .arg(detail::quoteIdentifier(d->table), detail::quoteIdentifier(d->field.name),
                                              d->condition),
                                     detail::Statement::Fresh);
            sqlite3_bind_int64(update.handle(), 1, d->rowids.front());
            sqlite3_bind_int64(update.handle(), 2, d->rowids.back());
            update.step();
        }
        detail::exec(connection, QStringLiteral("RELEASE bike_fill"));
    } catch (...) {
        d->filled = 0;
        try {
            detail::exec(connection, QStringLiteral("ROLLBACK TO bike_fill"));
            detail::exec(connection, QStringLiteral("RELEASE bike_fill"));
        } catch (...) {
            // The caller's transaction, which ends with the exception, takes the changes back.
        }
        sqlite3_create_function_v2(connection, name, 2, SQLITE_UTF8, nullptr, nullptr, nullptr, nullptr, nullptr);
        throw;
    }
    sqlite3_create_function_v2(connection, name, 2, SQLITE_UTF8, nullptr, nullptr, nullptr, nullptr, nullptr);
    if (d->filled > 0) {
        try {
            d->database->notifyTableChanged(d->table, nullptr);
        } catch (...) {
            // A dataset that cannot re-read now does so when it is next used.
        }
    }
    return d->filled;
}

} // namespace db
