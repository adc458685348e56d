#include "table.h"

#include "database.h"
#include "datasource.h"
#include "engineerrors.h"
#include "fieldvalue_p.h"
#include "sqldialect.h"
#include "sqlite_p.h"

#include <QScopedValueRollback>

#include <optional>
#include <utility>

namespace db {

struct Table::Private {
    QString tableName;
    bool readOnly = false;
    QString indexName;
    QString indexFieldNames;
    QStringList primaryKey; // as the table was last opened
    bool rowidKey = false;  // that key is SQLite's row id
    // The fields of the index last sorted by, with the connection and the version of the structure they
    // were read in: a table sorted back and forth reads the index definitions once.
    struct IndexFields {
        QString index;
        sqlite3 *connection = nullptr;
        qint64 schema = -1;
        QStringList fields;
    };
    mutable std::optional<IndexFields> indexFields;
    QPointer<DataSource> master;
    QStringList masterFields;
    QStringList detailFields;
    // The link's condition on the detail fields and the names of its parameters, made once per link.
    QString linkText;
    QStringList linkParamNames;
    QList<QMetaObject::Connection> connections;
    std::optional<QVariantList> lastMasterValues; // those the view was read with
    // The master's values that the detail is following to just now: the link condition binds them
    // instead of reading them from the master a second time.
    const std::optional<QVariantList> *followingValues = nullptr;
    // The master's link fields, found by name once per master dataset (a dataset keeps its fields
    // for as long as it lives).
    mutable QPointer<Dataset> linkFieldsOf;
    mutable QList<const Field *> linkFields;
    // The master's values of the link fields; none while it shows no record (closed, empty, inserting
    // unless the detail follows a new master record) or one of them is null: the detail is empty then.
    std::optional<QVariantList> masterValues() const
    {
        Dataset *ds = master ? master->dataset() : nullptr;
        if (!ds || !ds->isOpen())
            return std::nullopt;
        const bool inserting = ds->state() == DatasetState::Insert;
        if (inserting ? !followsNewMasterRecord : ds->isEmpty())
            return std::nullopt;
        if (linkFieldsOf != ds) {
            linkFieldsOf = nullptr;
            linkFields.clear();
            for (int i = 0; i < masterFields.size() && i < detailFields.size(); ++i)
                linkFields.append(ds->fieldByName(masterFields.at(i).trimmed()));
            linkFieldsOf = ds;
        }
        // A master keyed by SQLite's row id gives that key as the id of its current record: a detail
        // following it does not make the master read the record's values.
        const Table *keyedMaster = inserting ? nullptr : qobject_cast<const Table *>(ds);
        if (keyedMaster && !(keyedMaster->t->rowidKey && keyedMaster->t->primaryKey.size() == 1))
            keyedMaster = nullptr;
        QVariantList values;
        values.reserve(linkFields.size());
        for (const Field *field : std::as_const(linkFields)) {
            if (keyedMaster && field->kind() == FieldKind::Data && field->columnIndex() >= 0
                && field->fieldName().compare(keyedMaster->t->primaryKey.constFirst(), Qt::CaseInsensitive) == 0) {
                if (const std::optional<qint64> id = ds->browsedRowId()) {
                    values.append(detail::fromStorage(field->dataType(), QVariant(qlonglong(*id))));
                    continue;
                }
            }
            // The stored values; a new record has only those written into it.
            QVariant value = inserting ? field->value() : field->oldValue();
            if (value.isNull())
                return std::nullopt;
            values.append(std::move(value));
        }
        return values;
    }
    bool linkKnown = false;
    bool followsNewMasterRecord = false;
};

Table::Table(Database *database, QObject *parent) : Dataset(database, parent), t(std::make_unique<Private>()) {}

Table::~Table()
{
    for (const auto &connection : std::as_const(t->connections))
        disconnect(connection);
}

void Table::setTableName(const QString &tableName)
{
    if (isOpen())
        throw DatasetStateError(QStringLiteral("開いているテーブルの名前は変更できません"));
    t->tableName = tableName;
    t->indexFields.reset();
}

QString Table::tableName() const { return t->tableName; }

bool Table::exists() const { return database() && database()->isOpen() && database()->hasTable(t->tableName); }

void Table::setReadOnly(bool readOnly)
{
    if (isOpen())
        throw DatasetStateError(QStringLiteral("開いているテーブルの読み出し専用は変更できません"));
    t->readOnly = readOnly;
}

bool Table::isReadOnly() const { return t->readOnly; }

void Table::setIndexName(const QString &indexName)
{
    setOrder(indexName, {});
}

QString Table::indexName() const { return t->indexName; }

void Table::setIndexFieldNames(const QString &fieldNames)
{
    setOrder({}, fieldNames);
}

void Table::setOrder(const QString &indexName, const QString &fieldNames)
{
    const QString oldIndexName = std::exchange(t->indexName, indexName);
    const QString oldFieldNames = std::exchange(t->indexFieldNames, fieldNames);
    if (!isOpen())
        return;
    try {
        reorder(orderBy());
    } catch (...) {
        // An order that cannot be had (an index that is not there) leaves the order as it was.
        t->indexName = oldIndexName;
        t->indexFieldNames = oldFieldNames;
        throw;
    }
}

QString Table::indexFieldNames() const { return t->indexFieldNames; }

QList<IndexInfo> Table::indexes() const
{
    if (!database())
        return {};
    sqlite3 *connection = database()->handle();
    const QString table = database()->resolveTable(t->tableName);
    QList<IndexInfo> result;
    IndexInfo primary;
    primary.primary = primary.unique = true;
    {
        detail::Statement info(connection, QStringLiteral("PRAGMA table_info(%1)").arg(detail::quoteIdentifier(table)));
        QMap<int, QString> keyFields;
        while (info.step()) {
            if (info.int64(5) > 0)
                keyFields.insert(int(info.int64(5)), info.value(1).toString());
        }
        primary.fields = keyFields.values();
    }
    if (!primary.fields.isEmpty())
        result.append(primary);
    detail::Statement list(connection, QStringLiteral("PRAGMA index_list(%1)").arg(detail::quoteIdentifier(table)));
    const QString prefix = table + QLatin1Char('.');
    QList<IndexInfo> secondary;
    while (list.step()) {
        const QString name = list.value(1).toString();
        if (list.value(3).toString() == QLatin1String("pk"))
            continue;
        IndexInfo index;
        index.name = name.startsWith(prefix, Qt::CaseInsensitive) ? name.mid(prefix.size()) : name;
        index.unique = list.int64(2) != 0;
        detail::Statement columns(connection, QStringLiteral("PRAGMA index_info(%1)").arg(detail::quoteIdentifier(name)));
        while (columns.step())
            index.fields.append(columns.value(2).toString());
        secondary.append(index);
    }
    std::sort(secondary.begin(), secondary.end(),
              [](const IndexInfo &a, const IndexInfo &b) { return a.name.compare(b.name, Qt::CaseInsensitive) < 0; });
    result.append(secondary);
    return result;
}

QStringList Table::orderFields() const
{
    if (!t->indexFieldNames.isEmpty()) {
        QStringList fields;
        for (const QString &f : t->indexFieldNames.split(QLatin1Char(';'), Qt::SkipEmptyParts))
            fields.append(f.trimmed());
        return fields;
    }
    // The structure's version is read from the file each time (a kept statement, stepped once): another
    // connection's change and one inside this connection's open transaction are seen at once.
    sqlite3 *connection = database() && database()->isOpen() ? database()->handle() : nullptr;
    const qint64 schema = connection ? detail::readSchemaVersion(connection) : -1;
    if (schema >= 0 && t->indexFields && t->indexFields->connection == connection && t->indexFields->schema == schema
        && t->indexFields->index == t->indexName)
        return t->indexFields->fields;
    const QList<IndexInfo> all = indexes();
    for (const IndexInfo &index : all) {
        if (t->indexName.isEmpty() ? index.primary : index.name.compare(t->indexName, Qt::CaseInsensitive) == 0) {
            if (schema >= 0)
                t->indexFields = Private::IndexFields{t->indexName, connection, schema, index.fields};
            return index.fields;
        }
    }
    if (!t->indexName.isEmpty())
        throw DatabaseError(QStringLiteral("インデックス %1 が見つかりません").arg(t->indexName));
    return {};
}

Dataset::Source Table::openSource()
{
    if (!database())
        throw DatasetStateError(QStringLiteral("テーブルにデータベースが指定されていません"));
    const QString table = database()->resolveTable(t->tableName);
    Source source;
    source.table = detail::quoteIdentifier(table);
    source.tableName = table;
    source.readOnly = t->readOnly;
    QStringList columns;
    detail::Statement info(database()->handle(), QStringLiteral("PRAGMA table_info(%1)").arg(source.table));
    QMap<int, QString> keyFields;
    QString keyType;
    while (info.step()) {
        columns.append(detail::quoteIdentifier(info.value(1).toString()));
        if (info.int64(5) > 0) {
            keyFields.insert(int(info.int64(5)), info.value(1).toString());
            keyType = info.value(2).toString();
        }
    }
    source.selectList = columns.join(QLatin1String(", "));
    source.primaryKey = keyFields.values();
    t->primaryKey = source.primaryKey;
    // A single INTEGER primary key is SQLite's row id: its order is the row-id order the cursor ends with.
    t->rowidKey = source.primaryKey.size() == 1 && keyType.compare(QLatin1String("INTEGER"), Qt::CaseInsensitive) == 0;
    source.orderBy = orderBy();
    t->lastMasterValues = t->masterValues();
    t->linkKnown = true;
    return source;
}

QStringList Table::orderBy() const
{
    const bool keyOrder = t->indexName.isEmpty() && t->indexFieldNames.isEmpty();
    if (keyOrder && t->rowidKey)
        return {};
    QStringList expressions;
    for (const QString &field : keyOrder ? t->primaryKey : orderFields())
        expressions.append(detail::quoteIdentifier(field));
    return expressions;
}

bool Table::findKey(const QVariantList &values)
{
    const QStringList fields = orderFields().mid(0, values.size());
    if (fields.size() != values.size())
        throw DatabaseError(QStringLiteral("インデックスのフィールドが足りません"));
    return locate(fields.join(QLatin1Char(';')), values);
}

void Table::findNearest(const QVariantList &values)
{
    checkOpen();
    checkBrowseMode();
    const QStringList fields = orderFields().mid(0, values.size());
    if (fields.isEmpty() || fields.size() != values.size())
        throw DatabaseError(QStringLiteral("インデックスのフィールドが足りません"));
    // Walk to the first record whose keys are not below the values.
    for (first(); !eof(); next()) {
        bool below = false;
        for (int i = 0; i < fields.size(); ++i) {
            const QVariant mine = fieldByName(fields.at(i))->value();
            const QVariant wanted = values.at(i);
            const int order = QVariant::compare(mine, wanted) == QPartialOrdering::Less ? -1
                              : QVariant::compare(mine, wanted) == QPartialOrdering::Greater ? 1 : 0;
            if (mine.isNull() && !wanted.isNull()) {
                below = true;
                break;
            }
            if (order != 0) {
                below = order < 0;
                break;
            }
        }
        if (!below)
            return;
    }
    last();
}

void Table::setMasterSource(DataSource *master, const QString &masterFields, const QString &detailFields)
{
    for (const auto &connection : std::as_const(t->connections))
        disconnect(connection);
    t->connections.clear();
    t->master = master;
    t->masterFields = masterFields.split(QLatin1Char(';'), Qt::SkipEmptyParts);
    t->detailFields = detailFields.isEmpty() ? t->masterFields : detailFields.split(QLatin1Char(';'), Qt::SkipEmptyParts);
    t->linkFieldsOf = nullptr;
    QStringList parts;
    t->linkParamNames.clear();
    for (int i = 0; i < t->masterFields.size() && i < t->detailFields.size(); ++i) {
        const QString name = QStringLiteral("bike_m%1").arg(i);
        parts.append(detail::quoteIdentifier(t->detailFields.at(i).trimmed()) + QLatin1String(" = :") + name);
        t->linkParamNames.append(name);
    }
    t->linkText = parts.join(QLatin1String(" AND "));
    t->linkKnown = false;
    if (master) {
        auto follow = [this]() {
            if (!isOpen())
                return;
            const std::optional<QVariantList> values = t->masterValues();
            if (t->linkKnown && values == t->lastMasterValues)
                return;
            {
                const QScopedValueRollback<const std::optional<QVariantList> *> following(t->followingValues, &values);
                masterChanged(false);
            }
            // The detail now shows these values' records: later events that leave them unchanged keep
            // the detail's row, also when the link was set on an open table through the quick rebind.
            t->lastMasterValues = values;
            t->linkKnown = true;
        };
        t->connections.append(connect(master, &DataSource::scrolled, this, follow));
        t->connections.append(connect(master, &DataSource::dataChanged, this, follow));
        t->connections.append(connect(master, &DataSource::stateChanged, this, follow));
        // The link fields of the master's new record, as they are written.
        t->connections.append(connect(master, &DataSource::recordChanged, this, [this, follow](Field *field) {
            if (!t->followsNewMasterRecord || !t->master || !t->master->dataset()
                || t->master->dataset()->state() != DatasetState::Insert)
                return;
            if (field) {
                bool linkField = false;
                for (const QString &name : std::as_const(t->masterFields))
                    linkField |= field->fieldName().compare(name.trimmed(), Qt::CaseInsensitive) == 0;
                if (!linkField)
                    return;
            }
            follow();
        }));
    }
    if (isOpen()) {
        masterChanged();
        t->lastMasterValues = t->masterValues();
        t->linkKnown = true;
    }
}

DataSource *Table::masterSource() const { return t->master; }

void Table::setFollowsNewMasterRecord(bool follows)
{
    if (t->followsNewMasterRecord == follows)
        return;
    t->followsNewMasterRecord = follows;
    t->linkKnown = false;
    if (isOpen() && t->master) {
        masterChanged(false);
        t->lastMasterValues = t->masterValues();
        t->linkKnown = true;
    }
}

bool Table::followsNewMasterRecord() const { return t->followsNewMasterRecord; }
QString Table::masterFields() const { return t->masterFields.join(QLatin1Char(';')); }

QString Table::linkCondition(QVariantMap *params) const
{
    if (!t->master)
        return {};
    // Without a record to follow the detail is empty.
    const std::optional<QVariantList> values = t->followingValues ? *t->followingValues : t->masterValues();
    if (!values)
        return QStringLiteral("0");
    for (int i = 0; params && i < values->size(); ++i)
        params->insert(t->linkParamNames.at(i), values->at(i));
    return t->linkText;
}

void Table::applyLink()
{
    if (!t->master || !t->master->dataset() || !t->master->dataset()->isOpen())
        return;
    Dataset *master = t->master->dataset();
    for (int i = 0; i < t->masterFields.size() && i < t->detailFields.size(); ++i) {
        Field *field = findField(t->detailFields.at(i).trimmed());
        if (field)
            field->setValue(master->fieldByName(t->masterFields.at(i).trimmed())->value());
    }
    setModifiedFlag(false);
}

void Table::emptyTable()
{
    if (!database())
        throw DatasetStateError(QStringLiteral("テーブルにデータベースが指定されていません"));
    if (isOpen())
        checkBrowseMode();
    database()->emptyTable(t->tableName);
    if (isOpen())
        refresh();
}

} // namespace db
