#include "appender.h"

#include "database.h"
#include "engineerrors.h"
#include "fieldvalue_p.h"
#include "sqlite_p.h"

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

} // namespace db
