#include "appender.h"

#include "database.h"
#include "engineerrors.h"
#include "fieldvalue_p.h"
#include "sqlite_p.h"

namespace db {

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
    {
        detail::Statement info(database.handle(), QStringLiteral("PRAGMA table_info(%1)").arg(quoted));
        while (info.step()) {
            const DeclaredType declared = parseDeclaredType(info.value(2).toString());
            d->fields.append({info.value(1).toString(), declared.type, declared.size, info.value(3).toInt() != 0});
        }
    }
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
    for (int i = 0; i < d->fields.size(); ++i) {
        const FieldDef &field = d->fields.at(i);
        QVariant value = detail::toStorage(field.type, field.size, values.value(i));
        if (field.required && value.isNull())
            throw RequiredFieldError(field.name + QStringLiteral("が未入力です"), field.name);
        stored.append(std::move(value));
    }
    d->insert.reset();
    d->insert.bindAll(stored);
    try {
        d->insert.step();
    } catch (...) {
        d->insert.reset();
        throw;
    }
    ++d->count;
}

} // namespace db
