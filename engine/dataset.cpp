#include "dataset.h"

#include "database.h"
#include "datasource.h"
#include "engineerrors.h"
#include "fieldvalue_p.h"
#include "filterexpression.h"
#include "rowcache_p.h"
#include "rowwriter_p.h"
#include "sqlite_p.h"

#include <QHash>
#include <QSet>

#include <array>
#include <vector>

namespace db {

namespace {

constexpr int kEventCount = int(DatasetEvent::AfterScroll) + 1;

using detail::Row;
using detail::RowView;
using detail::mentions;

// Replaces the "?" placeholders of a generated condition by named parameters; a "?" inside a quoted name
// or text is part of it.
QString nameParameters(const QString &condition, const QVariantList &values, const QString &prefix, QVariantMap &params)
{
    QString out;
    int next = 0;
    QChar quote;
    for (const QChar c : condition) {
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
            out += c;
        } else if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            quote = c;
            out += c;
        } else if (c == QLatin1Char('?') && next < values.size()) {
            const QString name = prefix + QString::number(next);
            params.insert(name, values.at(next++));
            out += QLatin1Char(':') + name;
        } else {
            out += c;
        }
    }
    return out;
}

// The table of a source ("\"KOKYAKU\" K" or "\"MY TABLE\"") and its alias; a quoted name may hold blanks.
std::pair<QString, QString> splitSourceTable(const QString &table)
{
    qsizetype end = 0;
    if (table.startsWith(QLatin1Char('"'))) {
        end = 1;
        while (end < table.size()) {
            if (table.at(end) == QLatin1Char('"')) {
                if (end + 1 < table.size() && table.at(end + 1) == QLatin1Char('"')) {
                    end += 2;
                    continue;
                }
                ++end;
                break;
            }
            ++end;
        }
    } else {
        end = table.indexOf(QLatin1Char(' '));
        if (end < 0)
            end = table.size();
    }
    return {table.left(end), table.mid(end).trimmed()};
}

} // namespace

struct Dataset::Private {
    Dataset *q;
    QPointer<Database> database;
    DatasetState state = DatasetState::Inactive;
    bool registered = false;

    std::vector<std::unique_ptr<Field>> ownedFields;
    QList<Field *> fields;
    int dataFieldCount = 0;

    // The view
    bool sourceValid = false;
    Source source;
    QStringList columnNames;
    QStringList originNames;
    QList<FieldDef> columnDefs;
    QString rowidExpr;
    QString fromClause;
    QString whereClause; // with " WHERE " or empty
    QVariantMap whereParams;
    QString linkText; // the master link's condition in whereClause, its values among whereParams
    QString orderClause; // " ORDER BY ..."
    QString orderTuple;  // the order expressions, row id last: "\"NAME\", rowid"

    // Rows
    detail::RowCache rows;
    int rowsShown = 0;
    int cur = -1;
    bool bof = true;
    bool eof = true;
    RowView currentRow;
    bool currentRowValid = false;
    quint64 currentRowGeneration = 0;

    // Editing
    Row buffer;
    QVector<bool> changed;
    bool modified = false;
    qint64 editRowId = 0;
    bool appending = false; // insert() places the new record at the end
    Row original;          // the stored values when the edit began
    bool renamed = false;   // a row's id changed (its integer key was edited) ...
    qint64 renamedFrom = 0;
    qint64 renamedTo = 0;   // ... to this one, followed when the view is read again
    int insertAt = -1;
    bool rowsStale = false; // another dataset changed the table during the edit

    // Lookups in this dataset: per key and result fields, the statement text and the fields it binds,
    // made once while the view stays (a grid looks up an owner for every row it paints).
    struct LookupPlan {
        QString sql;
        QList<Field *> keys;
        Field *result = nullptr;
    };
    QHash<QString, LookupPlan> lookupPlans;
    // The many-values lookup statement of the last key and result fields asked for.
    QString lookupManySql;
    const Field *lookupManyKey = nullptr;
    const Field *lookupManyResult = nullptr;
    QHash<const Field *, Field *> lookupKeyFields; // a cached lookup field's single key field, or null

    // Filter and search: the row ids that match the filter text, each with the slot of its values in
    // matchRows (kept for the first matches only) or -1, so that moving to a match reads nothing more.
    QString filterText;
    bool filtered = false;
    QHash<qint64, int> matches;
    std::vector<quint64> matchBits; // bit (id mod its size) set for each match: most ids are passed by it
    detail::Page matchRows;
    bool matchesValid = false;

    std::array<Handler, kEventCount> handlers;
    int disabled = 0;
    bool pendingNotice = false;
    QList<QPointer<DataSource>> sources;

    sqlite3 *handle() const
    {
        if (!database || !database->isOpen())
            throw DatasetStateError(QStringLiteral("データベースが開かれていません"));
        return database->handle();
    }

    void run(DatasetEvent event)
    {
        if (const Handler &handler = handlers[size_t(event)])
            handler(*q);
    }

    Field *find(const QString &name) const
    {
        // Grids ask for the same few names for every cell they show: a name found once is remembered as
        // written. Fields are only ever added at the end, so the first match of a name stays the same.
        if (Field *known = foundByName.value(name))
            return known;
        for (const auto &field : ownedFields) {
            if (field->fieldName().compare(name, Qt::CaseInsensitive) == 0) {
                foundByName.insert(name, field.get());
                return field.get();
            }
        }
        return nullptr;
    }
    mutable QHash<QString, Field *> foundByName;

    // Forgets the rows read. Rebind keeps the statements: the view is read again with the current values of
    // its condition's parameters (those of a master link). NewView is for a view about to be built again:
    // the count of the rows under its condition stays known while the database is unchanged, so that the
    // same records in another order are not counted again.
    enum class Reset { All, Rebind, NewView };
    void resetRows(Reset how = Reset::All)
    {
        if (how == Reset::Rebind)
            rows.rebind(whereParams);
        else if (how == Reset::NewView)
            rows.clearRows();
        else
            rows.clear();
        resetDerived();
        rowsStale = false;
        rowsHeld = false;
    }

    // A lazily filled result (Source::fill) gets its table filled. When the database changed since the
    // open, the rows shown so far were held from the open: the view is counted and read again and keeps
    // the current record by its row number where it still has one. The notices go out from the event
    // loop, as the caller may be reading values for a grid's paint.
    // From inside the row cache (`mayReread` false) the rows cannot be read again: they are then read
    // from the filled table under the ids held.
    void fillSource(bool mayReread = true)
    {
        if (!source.fill)
            return;
        const std::function<bool()> fill = std::move(source.fill);
        source.fill = nullptr;
        source.heldRows.reset();
        const bool changed = fill();
        if (!changed || !rowsHeld || !mayReread)
            return;
        rowsHeld = false;
        rows.reset(detail::ViewQuery(rows.view()));
        const int count = rows.count();
        cur = count == 0 ? -1 : qMin(qMax(cur, 0), count - 1);
        bof = cur <= 0;
        eof = cur < 0;
        resetDerived();
        QMetaObject::invokeMethod(q, [this] {
            notifyData();
            notifyScroll();
        }, Qt::QueuedConnection);
    }
    // Before a row at `index` or after it is read: rows past those held need the table.
    void needRows(int index)
    {
        if (source.fill && index >= source.heldCount && source.heldCount < source.rowCount)
            fillSource();
    }
    bool rowsHeld = false; // the view's rows are those the open held

    void resetDerived()
    {
        matchesValid = false;
        matches.clear();
        matchBits.clear();
        matchRows = detail::Page();
        currentRowValid = false;
    }

    bool exists(int index) { return rows.exists(index); }
    int positionOf(qint64 rowId, int from = 0) { return rows.positionOf(rowId, from); }

    // Whether the view's condition (filter, master range) or order uses one of the columns.
    bool viewUses(const QVector<bool> &columns) const
    {
        const QString text = whereClause + orderClause;
        for (int c = 0; c < columns.size() && c < columnNames.size(); ++c) {
            if (columns.at(c) && (mentions(text, columnNames.at(c)) || mentions(text, originNames.at(c))))
                return true;
        }
        return false;
    }

    // The row at `index` is read again when next shown.
    void forgetRow(int index)
    {
        rows.forget(index);
        if (index == cur)
            currentRowValid = false;
        matchesValid = false;
    }

    // The known ids changed: what was derived from them is dropped.
    void idsChanged()
    {
        matchesValid = false;
        currentRowValid = false;
    }

    void removeId(int index)
    {
        rows.remove(index);
        idsChanged();
    }

    int placeId(qint64 rowId)
    {
        const int position = rows.place(rowId);
        idsChanged();
        return position;
    }

    // The current record as stored, read in place in its page: found again whenever the cache changed.
    const RowView &current()
    {
        if (!currentRowValid || currentRowGeneration != rows.generation()) {
            needRows(cur);
            if (cur >= 0 && exists(cur))
                rows.readRow(cur, currentRow);
            else
                currentRow.clear();
            currentRowGeneration = rows.generation();
            currentRowValid = true;
        }
        return currentRow;
    }

    int recordCount() { return rows.count(); }

    // The row id of the current record, reading the view's ids as far as it.
    qint64 currentId()
    {
        if (cur < 0 || !rows.exists(cur))
            throw DatasetStateError(QStringLiteral("現在のレコードがありません"));
        return rows.idAt(cur);
    }

    QList<detail::WriteColumn> writeColumns() const
    {
        QList<detail::WriteColumn> columns;
        for (int c = 0; c < columnNames.size(); ++c)
            columns.append({originNames.at(c), columnDefs.at(c).type == FieldType::AutoInc});
        return columns;
    }

    void notifyState()
    {
        if (disabled > 0) {
            pendingNotice = true;
            return;
        }
        Q_EMIT q->stateChanged();
    }
    void notifyData()
    {
        if (disabled > 0) {
            pendingNotice = true;
            return;
        }
        Q_EMIT q->dataChanged();
    }
    void notifyScroll()
    {
        if (disabled > 0) {
            pendingNotice = true;
            return;
        }
        Q_EMIT q->scrolled();
    }
    void notifyRecord(Field *field)
    {
        if (disabled > 0) {
            pendingNotice = true;
            return;
        }
        Q_EMIT q->recordChanged(field);
    }
};

Dataset::Dataset(Database *database, QObject *parent) : QObject(parent), d(std::make_unique<Private>())
{
    d->q = this;
    d->database = database;
    d->rows.setConnection([this] { return d->handle(); });
    d->rows.setBeforeReading([this] { d->fillSource(/*mayReread=*/false); });
}

Dataset::~Dataset()
{
    try {
        if (isOpen()) {
            d->state = DatasetState::Inactive;
            d->resetRows();
        }
    } catch (...) {
    }
    if (d->database)
        d->database->unregisterDataset(this);
    for (const QPointer<DataSource> &source : std::as_const(d->sources)) {
        if (source && source->dataset() == this)
            source->setDataset(nullptr);
    }
}

Database *Dataset::database() const { return d->database; }

void Dataset::setDatabase(Database *database)
{
    if (isOpen())
        throw DatasetStateError(QStringLiteral("開いているデータセットのデータベースは変更できません"));
    if (d->database)
        d->database->unregisterDataset(this);
    d->database = database;
    d->sourceValid = false;
}

// ---------------------------------------------------------------- opening

void Dataset::checkOpen() const
{
    if (d->state == DatasetState::Inactive)
        throw DatasetStateError(QStringLiteral("%1 が開かれていません").arg(objectName().isEmpty() ? QStringLiteral("データセット") : objectName()));
}

void Dataset::open()
{
    if (isOpen())
        return;
    if (!d->database)
        throw DatasetStateError(QStringLiteral("データセットにデータベースが指定されていません"));
    if (!d->database->isOpen())
        d->database->open();
    d->run(DatasetEvent::BeforeOpen);
    d->state = DatasetState::Browse; // the view needs it to read the master link
    try {
        d->sourceValid = false;
        reopenView(false);
    } catch (...) {
        d->state = DatasetState::Inactive;
        d->resetRows();
        throw;
    }
    if (!d->registered) {
        d->database->registerDataset(this);
        d->registered = true;
    }
    d->notifyState();
    d->run(DatasetEvent::AfterOpen);
    d->run(DatasetEvent::AfterScroll);
}

void Dataset::close()
{
    if (!isOpen())
        return;
    d->run(DatasetEvent::BeforeClose);
    d->state = DatasetState::Inactive;
    d->buffer.clear();
    d->modified = false;
    d->resetRows();
    d->cur = -1;
    d->bof = d->eof = true;
    d->source.fill = nullptr;
    d->source.heldRows.reset();
    closeSource();
    d->sourceValid = false;
    if (d->database && d->registered) {
        d->database->unregisterDataset(this);
        d->registered = false;
    }
    d->notifyState();
    d->notifyData();
    d->run(DatasetEvent::AfterClose);
}

void Dataset::setActive(bool active) { active ? open() : close(); }
bool Dataset::isOpen() const { return d->state != DatasetState::Inactive; }
DatasetState Dataset::state() const { return d->state; }
bool Dataset::isEditing() const { return d->state == DatasetState::Edit || d->state == DatasetState::Insert; }

QString Dataset::linkCondition(QVariantMap *) const { return {}; }

// Builds the view (source, link, filter) and positions on the remembered record or the first one.
void Dataset::reopenView(bool keepPosition)
{
    std::optional<qint64> keep;
    if (keepPosition && d->cur >= 0 && d->cur < d->rows.knownIds())
        keep = d->rows.idAt(d->cur);
    if (keep && d->renamed && *keep == d->renamedFrom)
        keep = d->renamedTo;
    d->renamed = false;
    const int oldCur = d->cur;
    d->resetRows(Private::Reset::NewView);
    d->lookupPlans.clear(); // the table or its columns may be others now
    d->lookupManySql.clear();
    d->lookupKeyFields.clear();
    // The columns are those of the source; a source still valid has them already.
    const bool probeColumns = !d->sourceValid || d->columnNames.isEmpty();
    if (!d->sourceValid) {
        d->source = openSource();
        d->sourceValid = true;
    }
    Source &src = d->source;
    // The alias, when the statement gave one, is part of the table text ("\"KOKYAKU\" K").
    const QString alias = splitSourceTable(src.table).second;
    d->fromClause = src.table;
    d->rowidExpr = alias.isEmpty() ? QStringLiteral("rowid") : alias + QStringLiteral(".rowid");

    QStringList conditions;
    d->whereParams = src.params;
    if (!src.where.isEmpty())
        conditions.append(QLatin1Char('(') + src.where + QLatin1Char(')'));
    QVariantMap linkParams;
    const QString link = linkCondition(&linkParams);
    d->linkText = link;
    if (!link.isEmpty()) {
        conditions.append(QLatin1Char('(') + link + QLatin1Char(')'));
        d->whereParams.insert(linkParams);
    }

    // Columns and fields
    if (probeColumns) {
        detail::Statement probe(d->handle(), QStringLiteral("SELECT %1 FROM %2 LIMIT 0").arg(src.selectList, d->fromClause));
        // Stepped (to no row) before its columns are read: a statement kept from before a change of the
        // table's columns is prepared again on the way.
        probe.step();
        d->columnNames.clear();
        d->originNames.clear();
        d->columnDefs.clear();
        QSet<QString> notNull;
        if (!src.tableName.isEmpty()) {
            detail::Statement info(d->handle(), QStringLiteral("PRAGMA table_info(%1)").arg(detail::quoteIdentifier(src.tableName)));
            while (info.step()) {
                if (info.int64(3) != 0)
                    notNull.insert(info.value(1).toString().toUpper());
            }
        }
        for (int c = 0; c < probe.columnCount(); ++c) {
            const QString name = probe.columnName(c);
            const DeclaredType declared = parseDeclaredType(probe.columnDeclaredType(c));
            const QString origin = src.readOnly ? QString() : probe.columnOriginName(c);
            d->columnNames.append(name);
            d->originNames.append(origin);
            d->columnDefs.append({name, declared.type, declared.size, notNull.contains(origin.toUpper())});
        }
        QList<Field *> dataFields;
        for (int c = 0; c < d->columnNames.size(); ++c) {
            const FieldDef &def = d->columnDefs.at(c);
            Field *field = d->find(def.name);
            if (field && field->kind() != FieldKind::Data)
                field = nullptr;
            for (Field *taken : std::as_const(dataFields)) {
                if (taken == field)
                    field = nullptr; // a second column of the same name
            }
            if (!field) {
                d->ownedFields.push_back(std::make_unique<Field>(this, def.name, def.type, def.size));
                field = d->ownedFields.back().get();
                field->setRequired(def.required);
            } else {
                field->resetDefinition(def.type, def.size);
            }
            field->setColumnIndex(c);
            dataFields.append(field);
        }
        for (const auto &field : d->ownedFields) {
            if (field->kind() == FieldKind::Data && !dataFields.contains(field.get()))
                field->setColumnIndex(-1);
        }
        d->fields = dataFields;
        d->dataFieldCount = int(dataFields.size());
        for (const auto &field : d->ownedFields) {
            if (field->kind() != FieldKind::Data) {
                field->clearLookupCache();
                d->fields.append(field.get());
            }
        }
    }

    if (d->filtered && !d->filterText.trimmed().isEmpty()) {
        const FilterSql filter = filterToSql(d->filterText, [this](const QString &name) {
            Field *field = d->find(name);
            if (!field || field->columnIndex() < 0)
                throw FieldNotFoundError(QStringLiteral("フィールド '%1' が見つかりません").arg(name));
            return field->dataType();
        });
        if (!filter.condition.isEmpty())
            conditions.append(QLatin1Char('(')
                              + nameParameters(filter.condition, filter.values, QStringLiteral("bike_f"), d->whereParams)
                              + QLatin1Char(')'));
    }
    d->whereClause = conditions.isEmpty() ? QString() : QStringLiteral(" WHERE ") + conditions.join(QLatin1String(" AND "));
    QStringList order = src.orderBy;
    order.append(d->rowidExpr);
    d->orderTuple = order.join(QLatin1String(", "));
    d->orderClause = QStringLiteral(" ORDER BY ") + d->orderTuple;
    detail::ViewQuery view;
    view.rowidExpr = d->rowidExpr;
    view.selectList = src.selectList;
    view.fromClause = d->fromClause;
    view.whereClause = d->whereClause;
    view.whereParams = d->whereParams;
    view.orderBy = src.orderBy;
    view.orderTuple = d->orderTuple;
    view.orderClause = d->orderClause;
    view.columns = int(d->columnNames.size());
    // A result read lazily whose rows are to be chosen (a filter) is filled first; otherwise the rows the
    // open held are the view's.
    d->rowsHeld = false;
    if (src.fill && !d->whereClause.isEmpty())
        d->fillSource();
    d->rows.reset(view);
    if (src.fill) {
        d->rows.hold(*src.heldRows, src.heldCount, src.rowCount);
        d->rowsHeld = true;
    }

    // Position
    d->cur = -1;
    if (keep) {
        const int at = d->positionOf(*keep);
        if (at >= 0)
            d->cur = at;
    }
    if (d->cur < 0 && keepPosition && oldCur > 0) {
        const int last = d->recordCount() - 1;
        d->cur = qMin(oldCur, last);
    }
    if (d->cur < 0 && d->exists(0))
        d->cur = 0;
    d->bof = d->cur <= 0;
    d->eof = d->cur < 0;
    d->currentRowValid = false;
    d->notifyData();
    d->notifyScroll();
}

void Dataset::refresh()
{
    checkOpen();
    checkBrowseMode();
    d->sourceValid = false;
    reopenView(true);
}

void Dataset::reorder(const QStringList &orderBy)
{
    checkOpen();
    checkBrowseMode();
    if (d->sourceValid)
        d->source.orderBy = orderBy;
    reopenView(true);
    // The current record keeps its values but usually not its place: what shows the position must hear of it.
    d->run(DatasetEvent::AfterScroll);
}

void Dataset::masterChanged(bool sourceDependsOnMaster)
{
    if (!isOpen())
        return;
    if (isEditing())
        checkBrowseMode();
    if (d->sourceValid) {
        // The same link condition with other values (a detail following its master to another record):
        // they are bound anew and the rows read again; the columns, fields and statements stay.
        QVariantMap linkParams;
        const QString link = linkCondition(&linkParams);
        if (!link.isEmpty() && link == d->linkText) {
            d->whereParams.insert(linkParams);
            d->renamed = false;
            d->resetRows(Private::Reset::Rebind);
            d->cur = d->exists(0) ? 0 : -1;
            d->bof = true;
            d->eof = d->cur < 0;
            d->notifyData();
            d->notifyScroll();
            d->run(DatasetEvent::AfterScroll);
            return;
        }
    }
    if (sourceDependsOnMaster)
        d->sourceValid = false;
    reopenView(false);
    d->run(DatasetEvent::AfterScroll);
}

void Dataset::tableChangedElsewhere()
{
    if (!isOpen() || d->source.tableName.isEmpty())
        return;
    if (isEditing()) {
        d->rowsStale = true; // the edit goes on; the view is re-read after it
        return;
    }
    d->sourceValid = false;
    reopenView(true);
}

void Dataset::rowChangedElsewhere(qint64 rowId, const QStringList &columns, qint64 newRowId)
{
    if (!isOpen() || d->source.tableName.isEmpty())
        return;
    if (newRowId != rowId) {
        d->renamed = true;
        d->renamedFrom = rowId;
        d->renamedTo = newRowId;
    }
    if (isEditing()) {
        d->rowsStale = true;
        return;
    }
    if (newRowId != rowId) {
        tableChangedElsewhere();
        return;
    }
    const QString viewText = d->whereClause + d->orderClause;
    bool placeMayChange = false;
    for (const QString &column : columns) {
        placeMayChange = placeMayChange || mentions(viewText, column);
        for (int c = 0; c < d->originNames.size(); ++c) {
            if (d->originNames.at(c).compare(column, Qt::CaseInsensitive) == 0)
                placeMayChange = placeMayChange || mentions(viewText, d->columnNames.at(c));
        }
    }
    if (placeMayChange) {
        tableChangedElsewhere();
        return;
    }
    const int known = d->rows.ids().indexOf(rowId);
    if (known >= 0)
        d->forgetRow(known);
    d->notifyData();
}

void Dataset::releaseStatements()
{
    d->rows.releaseStatements();
}

void Dataset::fillPendingResult()
{
    if (isOpen())
        d->fillSource();
}

// ---------------------------------------------------------------- fields

const QList<Field *> &Dataset::fields() const { return d->fields; }
int Dataset::fieldCount() const { return int(d->fields.size()); }

Field *Dataset::field(int index) const
{
    if (index < 0 || index >= d->fields.size())
        throw FieldNotFoundError(QStringLiteral("フィールド番号 %1 は範囲外です").arg(index));
    return d->fields.at(index);
}

Field *Dataset::findField(const QString &name)
{
    Field *field = d->find(name);
    if (!field && !isOpen() && d->database && d->database->isOpen() && inherits("db::Table")) {
        // A closed table knows its fields from the database.
        try {
            d->state = DatasetState::Browse;
            d->sourceValid = false;
            reopenView(false);
            d->resetRows();
            d->state = DatasetState::Inactive;
            d->cur = -1;
        } catch (...) {
            d->state = DatasetState::Inactive;
            d->resetRows();
            return nullptr;
        }
        field = d->find(name);
    }
    if (field && field->kind() == FieldKind::Data && field->columnIndex() < 0 && isOpen())
        return nullptr;
    return field;
}

Field *Dataset::fieldByName(const QString &name)
{
    Field *field = findField(name);
    if (!field)
        throw FieldNotFoundError(QStringLiteral("フィールド '%1' が見つかりません").arg(name));
    return field;
}

QStringList Dataset::fieldNames() const
{
    QStringList names;
    for (const Field *field : d->fields)
        names.append(field->fieldName());
    return names;
}

Field *Dataset::addLookupField(const QString &name, FieldType type, int size, const LookupDef &lookup)
{
    if (d->find(name))
        throw DatabaseError(QStringLiteral("フィールド '%1' はすでにあります").arg(name));
    d->ownedFields.push_back(std::make_unique<Field>(this, name, type, size, FieldKind::Lookup));
    Field *field = d->ownedFields.back().get();
    field->setLookup(lookup);
    field->setReadOnly(true);
    if (isOpen())
        d->fields.append(field);
    return field;
}

QVariant Dataset::fieldValue(const QString &name) { return fieldByName(name)->value(); }
void Dataset::setFieldValue(const QString &name, const QVariant &value) { fieldByName(name)->setValue(value); }
QString Dataset::fieldText(const QString &name) { return fieldByName(name)->displayText(); }
void Dataset::setFieldText(const QString &name, const QString &text) { fieldByName(name)->setText(text); }

QVariant Dataset::storedValue(const Field &field) const
{
    if (!isOpen() || field.columnIndex() < 0)
        return {};
    if (d->state == DatasetState::Insert)
        return {};
    return d->current().value(field.columnIndex());
}

std::optional<qint64> Dataset::browsedRowId() const
{
    if (d->state != DatasetState::Browse || d->cur < 0 || d->cur >= d->rows.knownIds())
        return std::nullopt;
    return d->rows.idAt(d->cur);
}

const RowView *Dataset::browsedRow() const
{
    if (d->state != DatasetState::Browse)
        return nullptr;
    return &d->current();
}

const QVariant &Dataset::bufferedValue(const Field &field) const
{
    static const QVariant null;
    const int column = field.columnIndex();
    if (column < 0 || (d->state != DatasetState::Edit && d->state != DatasetState::Insert))
        return null;
    return column < d->buffer.size() ? d->buffer.at(column) : null;
}

QVariant Dataset::currentValue(const Field &field) const
{
    if (!isOpen() || field.columnIndex() < 0)
        return {};
    if (isEditing())
        return field.columnIndex() < d->buffer.size() ? d->buffer.at(field.columnIndex()) : QVariant();
    return d->current().value(field.columnIndex());
}

void Dataset::writeValue(Field &field, const QVariant &value)
{
    const int column = field.columnIndex();
    if (column < 0 || column >= d->buffer.size())
        throw DatasetStateError(QStringLiteral("フィールド '%1' には書き込めません").arg(field.fieldName()));
    d->buffer[column] = value;
    d->changed[column] = true;
    d->modified = true;
}

void Dataset::setModifiedFlag(bool modified) { d->modified = modified; }
void Dataset::fieldWritten(Field *field) { d->notifyRecord(field); }

// ---------------------------------------------------------------- navigation

void Dataset::setRowsShown(int rows)
{
    d->rowsShown = qMax(0, rows);
    d->rows.setRowsShown(d->rowsShown);
}

int Dataset::rowsShown() const { return d->rowsShown; }

int Dataset::recordCount() const
{
    if (!isOpen())
        return 0;
    return d->recordCount();
}

int Dataset::recordCountUpTo(int limit) const
{
    if (!isOpen())
        return 0;
    return d->rows.countUpTo(limit);
}

void Dataset::countAhead()
{
    // A query's result may be a temporary table, which another connection does not see.
    if (!isOpen() || d->source.tableName.isEmpty() || d->source.heldRows)
        return;
    d->rows.countAhead(d->database->backgroundCount());
}

bool Dataset::isCountingAhead() const { return isOpen() && d->rows.isCountingAhead(); }

void Dataset::backgroundCountEnded()
{
    // Also when this view's count was dropped meanwhile (a new filter): whoever waits for it counts then.
    if (isOpen())
        Q_EMIT countedAhead();
}

int Dataset::recNo() const
{
    if (!isOpen() || d->cur < 0)
        return 0;
    return d->cur + 1;
}

bool Dataset::isEmpty() const
{
    if (!isOpen())
        return true;
    return !d->exists(0);
}

bool Dataset::bof() const { return !isOpen() || d->bof; }
bool Dataset::eof() const { return !isOpen() || d->eof; }

void Dataset::first()
{
    checkOpen();
    checkBrowseMode();
    if (!d->exists(0)) {
        d->bof = d->eof = true;
        return;
    }
    d->run(DatasetEvent::BeforeScroll);
    d->cur = 0;
    d->currentRowValid = false;
    d->bof = true;
    d->eof = false;
    d->notifyScroll();
    d->run(DatasetEvent::AfterScroll);
}

void Dataset::last()
{
    checkOpen();
    checkBrowseMode();
    d->rows.readAllIds();
    if (d->rows.knownIds() == 0) {
        d->bof = d->eof = true;
        return;
    }
    d->run(DatasetEvent::BeforeScroll);
    d->cur = d->rows.knownIds() - 1;
    d->currentRowValid = false;
    d->eof = true;
    d->bof = false;
    d->notifyScroll();
    d->run(DatasetEvent::AfterScroll);
}

int Dataset::moveBy(int distance)
{
    checkOpen();
    checkBrowseMode();
    if (distance == 0 || d->cur < 0)
        return 0;
    int target = d->cur + distance;
    bool clamped = false;
    if (target < 0) {
        target = 0;
        clamped = true;
    } else if (!d->rows.existsDeferringRows(target)) {
        d->rows.readAllIds();
        target = d->rows.knownIds() - 1;
        clamped = true;
    }
    const int moved = target - d->cur;
    if (moved != 0) {
        d->run(DatasetEvent::BeforeScroll);
        d->cur = target;
        d->currentRowValid = false;
    }
    d->bof = clamped && distance < 0;
    d->eof = clamped && distance > 0;
    if (moved != 0) {
        d->notifyScroll();
        d->run(DatasetEvent::AfterScroll);
    }
    return moved;
}

void Dataset::next() { moveBy(1); }
void Dataset::prior() { moveBy(-1); }

void Dataset::setRecNo(int recNo)
{
    checkOpen();
    if (d->cur < 0)
        return;
    moveBy(recNo - 1 - d->cur);
}

std::optional<QVariant> Dataset::valueAt(int offset, const QString &fieldName) const
{
    checkOpen();
    return valueAt(offset, *const_cast<Dataset *>(this)->fieldByName(fieldName));
}

std::optional<QVariant> Dataset::valueAt(int offset, Field &fieldOfThis) const
{
    checkOpen();
    if (fieldOfThis.dataset() != this)
        return valueAt(offset, fieldOfThis.fieldName());
    Field *field = &fieldOfThis;
    const int base = d->state == DatasetState::Insert ? d->insertAt : d->cur;
    const int index = base + offset;
    d->needRows(field->isLookup() ? index + kLookupBatch : index);
    if (base < 0 || index < 0 || !d->exists(index))
        return std::nullopt;
    if (field->isLookup()) {
        // Another record's lookup: its key fields' stored values looked up as the current record's are.
        // A cached lookup on one stored key reads the keys of the rows that follow too and looks them up
        // with one statement: a grid reads a screenful of rows from the top.
        Field *keyField = nullptr;
        if (field->lookup().cached) {
            // The key field of each lookup field, found once while the view stays.
            auto known = d->lookupKeyFields.constFind(field);
            if (known == d->lookupKeyFields.cend()) {
                const QStringList keyNames = field->lookup().keyFields.split(QLatin1Char(';'), Qt::SkipEmptyParts);
                known = d->lookupKeyFields.insert(field, keyNames.size() == 1 ? d->find(keyNames.first().trimmed())
                                                                             : nullptr);
            }
            keyField = *known;
        }
        if (keyField && keyField->columnIndex() >= 0) {
            const auto keyAt = [&](int at) {
                return detail::fromStorage(keyField->dataType(), d->rows.value(at, keyField->columnIndex()));
            };
            // A whole-number key (a customer number) is taken from the row as it is stored.
            if (isWholeNumber(keyField->dataType())) {
                RowView row;
                d->rows.readRow(index, row);
                if (row.isNull(keyField->columnIndex()))
                    return QVariant(); // a null key needs no look-up
                if (row.type(keyField->columnIndex()) == detail::Cell::Integer) {
                    if (std::optional<QVariant> known
                        = field->cachedLookupOfNumber(int(row.integer(keyField->columnIndex()))))
                        return known;
                }
            }
            const QVariant key = keyAt(index);
            if (std::optional<QVariant> known = field->cachedLookup(key))
                return known;
            QVariantList keys{key};
            for (int at = index + 1; at < index + kLookupBatch && d->exists(at); ++at)
                keys.append(keyAt(at));
            field->prefetchLookups(keys);
            return field->lookupValueFor({key});
        }
        QVariantList keys;
        for (const QString &key : field->lookup().keyFields.split(QLatin1Char(';'), Qt::SkipEmptyParts))
            keys.append(valueAt(offset, key.trimmed()).value_or(QVariant()));
        return field->lookupValueFor(keys);
    }
    if (field->columnIndex() < 0)
        return QVariant();
    return detail::fromStorage(field->dataType(), d->rows.value(index, field->columnIndex()));
}

std::optional<QString> Dataset::textAt(int offset, Field &field) const
{
    checkOpen();
    if (field.dataset() != this || field.isLookup() || field.columnIndex() < 0) {
        const std::optional<QVariant> value = valueAt(offset, field);
        return value ? std::optional<QString>(field.textOf(*value)) : std::nullopt;
    }
    const int base = d->state == DatasetState::Insert ? d->insertAt : d->cur;
    const int index = base + offset;
    d->needRows(index);
    if (base < 0 || index < 0 || !d->exists(index))
        return std::nullopt;
    RowView row;
    d->rows.readRow(index, row);
    return field.textOfStored(row);
}

// ---------------------------------------------------------------- searching

namespace {

QString matchCondition(Field *field, const QVariant &value, LocateOptions options, const QString &param,
                       QVariantMap &params)
{
    const QString column = detail::quoteIdentifier(field->fieldName());
    const QVariant stored = detail::toStorage(field->dataType() == FieldType::String ? FieldType::Memo : field->dataType(),
                                              field->size(), value);
    if (stored.isNull())
        return column + QLatin1String(" IS NULL");
    params.insert(param, stored);
    const bool textual = stored.typeId() == QMetaType::QString;
    QString left = column;
    QString right = QLatin1Char(':') + param;
    if (textual && options.testFlag(LocateOption::CaseInsensitive)) {
        left = QStringLiteral("lower(%1)").arg(left);
        right = QStringLiteral("lower(%1)").arg(right);
    }
    if (textual && options.testFlag(LocateOption::PartialKey))
        return QStringLiteral("substr(%1, 1, length(%2)) = %2").arg(left, right);
    return left + QLatin1String(" = ") + right;
}

} // namespace

bool Dataset::locate(const QString &fieldNames, const QVariantList &values, LocateOptions options)
{
    checkOpen();
    checkBrowseMode();
    const QStringList names = fieldNames.split(QLatin1Char(';'), Qt::SkipEmptyParts);
    if (names.isEmpty() || names.size() != values.size())
        throw DatabaseError(QStringLiteral("検索するフィールドと値の数が合いません"));
    d->fillSource(); // the search reads the table
    QVariantMap params = d->whereParams;
    QStringList conditions;
    for (int i = 0; i < names.size(); ++i) {
        Field *field = fieldByName(names.at(i).trimmed());
        if (field->columnIndex() < 0)
            throw DatabaseError(QStringLiteral("フィールド '%1' では検索できません").arg(field->fieldName()));
        conditions.append(matchCondition(field, values.at(i), options, QStringLiteral("bike_l%1").arg(i), params));
    }
    const QString where = (d->whereClause.isEmpty() ? QStringLiteral(" WHERE ") : d->whereClause + QLatin1String(" AND "))
                          + conditions.join(QLatin1String(" AND "));
    detail::Statement search(d->handle(), QStringLiteral("SELECT %1 FROM %2%3%4 LIMIT 1")
                                              .arg(d->rowidExpr, d->fromClause, where, d->orderClause));
    search.bindNamed(params);
    if (!search.step())
        return false;
    const qint64 rowId = search.int64(0);
    search.finalize();
    const int position = d->positionOf(rowId);
    if (position < 0)
        return false;
    d->run(DatasetEvent::BeforeScroll);
    d->cur = position;
    d->currentRowValid = false;
    d->bof = d->eof = false;
    d->notifyScroll();
    d->run(DatasetEvent::AfterScroll);
    return true;
}

bool Dataset::locate(const QString &fieldName, const QVariant &value, LocateOptions options)
{
    return locate(fieldName, QVariantList{value}, options);
}

QVariant Dataset::lookup(const QString &keyFields, const QVariantList &keyValues, const QString &resultField) const
{
    if (!isOpen())
        return {};
    Dataset *self = const_cast<Dataset *>(this);
    for (const QVariant &value : keyValues) {
        if (value.isNull())
            return {};
    }
    d->fillSource(); // the lookup reads the table
    const QString planKey = keyFields + QChar(0x1f) + resultField;
    auto plan = d->lookupPlans.constFind(planKey);
    if (plan == d->lookupPlans.cend()) {
        Private::LookupPlan made;
        const QStringList names = keyFields.split(QLatin1Char(';'), Qt::SkipEmptyParts);
        if (names.size() != keyValues.size())
            return {};
        made.result = self->fieldByName(resultField);
        QStringList conditions;
        for (const QString &name : names) {
            made.keys.append(self->fieldByName(name.trimmed()));
            conditions.append(detail::quoteIdentifier(made.keys.last()->fieldName()) + QLatin1String(" = ?"));
        }
        made.sql = QStringLiteral("SELECT %1 FROM %2 WHERE %3 LIMIT 1")
                       .arg(detail::quoteIdentifier(made.result->fieldName()), splitSourceTable(d->source.table).first,
                            conditions.join(QLatin1String(" AND ")));
        plan = d->lookupPlans.insert(planKey, made);
    }
    if (plan->keys.size() != keyValues.size())
        return {};
    // The key values as stored; one that stores as null (an empty text) is looked up by the general way.
    QVariantList stored;
    stored.reserve(keyValues.size());
    for (int i = 0; i < keyValues.size(); ++i) {
        const Field *field = plan->keys.at(i);
        stored.append(detail::toStorage(field->dataType() == FieldType::String ? FieldType::Memo : field->dataType(),
                                        field->size(), keyValues.at(i)));
        if (stored.last().isNull())
            break;
    }
    if (stored.size() == keyValues.size() && !stored.last().isNull()) {
        detail::Statement statement(d->handle(), plan->sql);
        statement.bindAll(stored);
        if (!statement.step())
            return {};
        return detail::fromStorage(plan->result->dataType(), statement.value(0));
    }
    Field *result = plan->result;
    QVariantMap params;
    QStringList conditions;
    for (int i = 0; i < plan->keys.size(); ++i) {
        conditions.append(matchCondition(plan->keys.at(i), keyValues.at(i), {}, QStringLiteral("bike_k%1").arg(i), params));
    }
    const QString table = splitSourceTable(d->source.table).first;
    detail::Statement statement(d->handle(), QStringLiteral("SELECT %1 FROM %2 WHERE %3 LIMIT 1")
                                                 .arg(detail::quoteIdentifier(result->fieldName()), table,
                                                      conditions.join(QLatin1String(" AND "))));
    statement.bindNamed(params);
    if (!statement.step())
        return {};
    return detail::fromStorage(result->dataType(), statement.value(0));
}

QList<std::optional<QVariant>> Dataset::lookupMany(const QString &keyField, const QVariantList &keyValues,
                                                   const QString &resultField) const
{
    QList<std::optional<QVariant>> found(keyValues.size());
    if (!isOpen())
        return found;
    d->fillSource(); // the lookup reads the table
    Dataset *self = const_cast<Dataset *>(this);
    Field *key = self->fieldByName(keyField);
    Field *result = self->fieldByName(resultField);
    const FieldType keyType = key->dataType() == FieldType::String ? FieldType::Memo : key->dataType();
    // The requested values in their stored form; the statement gives each key back as stored, and it is
    // matched to the requests by that form (a whole number as itself, anything else by its text).
    struct Request {
        qsizetype position;
        QVariant stored;
        bool isNumber;
        qint64 number;
    };
    QList<Request> requests;
    requests.reserve(keyValues.size());
    for (qsizetype i = 0; i < keyValues.size(); ++i) {
        if (keyValues.at(i).isNull())
            continue;
        QVariant stored = detail::toStorage(keyType, key->size(), keyValues.at(i));
        if (stored.isNull())
            continue;
        const bool isNumber = stored.typeId() == QMetaType::LongLong;
        const qint64 number = isNumber ? stored.toLongLong() : 0;
        requests.append({i, std::move(stored), isNumber, number});
    }
    // A fixed number of parameters keeps one prepared statement; the unused ones are null and match nothing.
    // One list of values: SQLite seeks them in key order through one cursor, where a compound of one
    // search per value would open and close a cursor for each (and scan an unindexed key once per value).
    if (d->lookupManySql.isEmpty() || d->lookupManyKey != key || d->lookupManyResult != result) {
        d->lookupManySql = QStringLiteral("SELECT %1, %2 FROM %3 WHERE %1 IN (%4)")
                               .arg(detail::quoteIdentifier(key->fieldName()),
                                    detail::quoteIdentifier(result->fieldName()),
                                    splitSourceTable(d->source.table).first,
                                    QStringList(kLookupBatch, QStringLiteral("?")).join(QLatin1String(", ")));
        d->lookupManyKey = key;
        d->lookupManyResult = result;
    }
    QVariantList values;
    values.reserve(kLookupBatch);
    QHash<qint64, qsizetype> firstOfNumber;
    std::vector<qsizetype> nextOfNumber;
    QList<qsizetype> textual;
    for (qsizetype start = 0; start < requests.size(); start += kLookupBatch) {
        const qsizetype end = std::min(requests.size(), start + kLookupBatch);
        values.clear();
        for (qsizetype i = start; i < end; ++i)
            values.append(requests.at(i).stored);
        while (values.size() < kLookupBatch)
            values.append(QVariant());
        // The whole-number requests by their number (the first of each, the others chained after it),
        // so that a screenful of customer numbers is matched without comparing every pair.
        firstOfNumber.clear();
        nextOfNumber.assign(size_t(end - start), -1);
        textual.clear();
        for (qsizetype i = end - 1; i >= start; --i) {
            const Request &request = requests.at(i);
            if (!request.isNumber) {
                textual.prepend(i);
                continue;
            }
            const auto first = firstOfNumber.find(request.number);
            if (first != firstOfNumber.end()) {
                nextOfNumber[size_t(i - start)] = *first;
                *first = i;
            } else {
                firstOfNumber.insert(request.number, i);
            }
        }
        detail::Statement statement(d->handle(), d->lookupManySql);
        statement.bindAll(values);
        sqlite3_stmt *row = statement.handle();
        while (statement.step()) {
            const bool isNumber = sqlite3_column_type(row, 0) == SQLITE_INTEGER;
            const qint64 number = isNumber ? sqlite3_column_int64(row, 0) : 0;
            std::optional<QVariant> value;
            const auto give = [&](const Request &request) {
                if (found.at(request.position)) // the first record of a key, as lookup() gives it
                    return;
                if (!value)
                    value = detail::fromStorage(result->dataType(), statement.value(1));
                found[request.position] = value;
            };
            // A key that compares equal but reads otherwise is left to the single look-up.
            if (isNumber) {
                for (qsizetype i = firstOfNumber.value(number, -1); i >= 0; i = nextOfNumber[size_t(i - start)])
                    give(requests.at(i));
                if (!textual.isEmpty()) {
                    const QString text = QString::number(number);
                    for (const qsizetype i : std::as_const(textual)) {
                        if (requests.at(i).stored.toString() == text)
                            give(requests.at(i));
                    }
                }
                continue;
            }
            const QString text = statement.value(0).toString();
            for (qsizetype i = start; i < end; ++i) {
                if (requests.at(i).stored.toString() == text)
                    give(requests.at(i));
            }
        }
    }
    return found;
}

qint64 Dataset::changeCount() const
{
    if (!d->database || !d->database->isOpen())
        return -1;
    return sqlite3_total_changes64(d->database->handle());
}

// ---------------------------------------------------------------- filters

void Dataset::setFilter(const QString &filterText)
{
    if (filterText == d->filterText)
        return;
    d->filterText = filterText;
    d->matchesValid = false;
    if (isOpen() && d->filtered) {
        checkBrowseMode();
        reopenView(false);
        d->run(DatasetEvent::AfterScroll);
    }
}

QString Dataset::filter() const { return d->filterText; }

void Dataset::setFiltered(bool filtered)
{
    if (filtered == d->filtered)
        return;
    if (isOpen())
        checkBrowseMode();
    d->filtered = filtered;
    if (isOpen()) {
        reopenView(false);
        d->run(DatasetEvent::AfterScroll);
    }
}

bool Dataset::isFiltered() const { return d->filtered; }

bool Dataset::findFirst() { return findNextFrom(0, true); }

bool Dataset::findNext()
{
    checkOpen();
    return findNextFrom(d->cur + 1, true);
}

bool Dataset::findPrior()
{
    checkOpen();
    return findNextFrom(d->cur - 1, false);
}

bool Dataset::findLast()
{
    checkOpen();
    d->rows.readAllIds();
    return findNextFrom(d->rows.knownIds() - 1, false);
}

// The bit of a row id among the 2^16 bits that tell ids that may match from ids that do not.
constexpr size_t kMatchBitWords = 1024;
static size_t matchBit(qint64 rowId) { return size_t(quint64(rowId) % (kMatchBitWords * 64)); }

bool Dataset::findNextFrom(int from, bool forward)
{
    checkOpen();
    checkBrowseMode();
    if (!d->matchesValid) {
        d->fillSource(); // the search reads the table
        d->matches.clear();
        d->matchRows = detail::Page();
        const FilterSql filter = filterToSql(d->filterText, [this](const QString &name) {
            Field *field = d->find(name);
            if (!field || field->columnIndex() < 0)
                throw FieldNotFoundError(QStringLiteral("フィールド '%1' が見つかりません").arg(name));
            return field->dataType();
        });
        QVariantMap params = d->whereParams;
        QString where = d->whereClause;
        if (!filter.condition.isEmpty()) {
            where += (where.isEmpty() ? QStringLiteral(" WHERE ") : QStringLiteral(" AND ")) + QLatin1Char('(')
                     + nameParameters(filter.condition, filter.values, QStringLiteral("bike_s"), params) + QLatin1Char(')');
        }
        // The values of the matches are read with their ids, as the view reads them, and the first ones
        // kept: the records a search moves to are then shown without a read of their own.
        const detail::ViewQuery &view = d->rows.view();
        const int columns = view.columns;
        const QString selected = columns > 0 ? d->rowidExpr + QLatin1String(", ") + view.selectList : d->rowidExpr;
        detail::Statement search(d->handle(), QStringLiteral("SELECT %1 FROM %2%3").arg(selected, d->fromClause, where));
        search.bindNamed(params);
        constexpr int kKeptRows = 4096;
        constexpr qsizetype kKeptBytes = 2 << 20;
        int kept = 0;
        while (search.step()) {
            int slot = -1;
            if (columns > 0 && kept < kKeptRows && d->matchRows.used < kKeptBytes) {
                slot = kept++;
                d->matchRows.storeRow(size_t(slot), columns, search.handle(), 1);
            }
            d->matches.insert(search.int64(0), slot);
        }
        d->matchBits.assign(kMatchBitWords, 0);
        for (auto match = d->matches.cbegin(); match != d->matches.cend(); ++match)
            d->matchBits[matchBit(match.key()) / 64] |= quint64(1) << (matchBit(match.key()) % 64);
        d->matchesValid = true;
    }
    if (d->matches.isEmpty())
        return false;
    // The known ids are walked in place; more are read as the walk passes their end.
    int found = -1;
    if (forward) {
        for (int i = qMax(0, from); found < 0 && d->rows.idExists(i);) {
            const QVector<qint64> &ids = d->rows.ids();
            const quint64 *bits = d->matchBits.data();
            for (const int known = int(ids.size()); i < known; ++i) {
                const size_t bit = matchBit(ids.at(i));
                if ((bits[bit / 64] >> (bit % 64) & 1) && d->matches.contains(ids.at(i))) {
                    found = i;
                    break;
                }
            }
        }
    } else {
        for (int i = from; i >= 0 && found < 0; --i) {
            if (d->rows.idExists(i) && d->matches.contains(d->rows.idAt(i)))
                found = i;
        }
    }
    if (found < 0)
        return false;
    const int slot = d->matches.value(d->rows.idAt(found), -1);
    if (slot >= 0)
        d->rows.offerRow(found, d->matchRows, size_t(slot));
    d->run(DatasetEvent::BeforeScroll);
    d->cur = found;
    d->currentRowValid = false;
    d->bof = d->eof = false;
    d->notifyScroll();
    d->run(DatasetEvent::AfterScroll);
    return true;
}

// ---------------------------------------------------------------- editing

bool Dataset::canModify() const { return isOpen() && !d->source.readOnly; }

void Dataset::edit()
{
    checkOpen();
    if (isEditing())
        return;
    if (!canModify())
        throw DatasetStateError(QStringLiteral("読み出し専用のデータは変更できません"));
    if (isEmpty()) {
        append();
        return;
    }
    d->run(DatasetEvent::BeforeEdit);
    // The record is read again: the edit starts from what is stored now, and the post checks that nobody
    // changed it meanwhile.
    d->forgetRow(d->cur);
    d->buffer = d->current().toRow();
    d->buffer.resize(d->columnNames.size());
    d->original = d->buffer;
    d->changed = QVector<bool>(d->columnNames.size(), false);
    d->editRowId = d->currentId();
    d->modified = false;
    d->state = DatasetState::Edit;
    d->notifyState();
    d->run(DatasetEvent::AfterEdit);
}

void Dataset::insert()
{
    checkOpen();
    if (!canModify())
        throw DatasetStateError(QStringLiteral("読み出し専用のデータは変更できません"));
    checkBrowseMode();
    d->run(DatasetEvent::BeforeInsert);
    // The new record becomes the current one: the move's events run around it, as for any move.
    d->run(DatasetEvent::BeforeScroll);
    d->insertAt = d->appending ? d->recordCount() : qMax(0, d->cur);
    d->buffer = Row(d->columnNames.size());
    d->changed = QVector<bool>(d->columnNames.size(), false);
    d->modified = false;
    d->state = DatasetState::Insert;
    try {
        applyLink();
        d->notifyState();
        d->notifyRecord(nullptr);
        d->run(DatasetEvent::OnNewRecord);
        // The link and the new-record handler only initialise the record: an insert the user leaves
        // untouched is still cancelled when the cursor moves away.
        d->modified = false;
        d->run(DatasetEvent::AfterInsert);
    } catch (...) {
        d->state = DatasetState::Browse;
        d->buffer.clear();
        d->modified = false;
        d->notifyState();
        d->notifyRecord(nullptr);
        throw;
    }
    d->notifyScroll();
    d->run(DatasetEvent::AfterScroll);
}

void Dataset::append()
{
    d->appending = true;
    try {
        insert();
    } catch (...) {
        d->appending = false;
        throw;
    }
    d->appending = false;
}

void Dataset::updateRecord()
{
    for (const QPointer<DataSource> &source : std::as_const(d->sources)) {
        if (source && source->dataset() == this)
            source->commitControls();
    }
}

void Dataset::post()
{
    checkOpen();
    if (!isEditing())
        return;
    updateRecord();
    d->run(DatasetEvent::BeforePost);
    for (Field *field : std::as_const(d->fields)) {
        if (field->kind() != FieldKind::Data || !field->isRequired() || field->columnIndex() < 0)
            continue;
        const QVariant value = d->buffer.value(field->columnIndex());
        if (value.isNull() || (value.typeId() == QMetaType::QString && value.toString().isEmpty()))
            throw RequiredFieldError(field->displayLabel() + QStringLiteral("が未入力です"), field->fieldName());
    }
    sqlite3 *connection = d->handle();
    const QString table = splitSourceTable(d->source.table).first;
    qint64 rowId = d->editRowId;
    qint64 newRowId = rowId;
    {
        Database::Transaction transaction(*d->database);
        detail::RowWriter writer(connection, table, d->writeColumns());
        if (d->state == DatasetState::Insert) {
            rowId = newRowId = writer.insert(d->buffer);
        } else {
            const std::optional<qint64> stored = writer.update(rowId, d->buffer, d->changed, d->original);
            if (!stored && !writer.exists(rowId))
                throw DatabaseError(QStringLiteral("レコードはほかで削除されています"));
            if (!stored)
                throw RecordChangedError(QStringLiteral("このレコードはほかのユーザーが変更しました。入力した内容は残っています。"
                                                        "取り消して最新の内容を読み込んでから、もう一度編集してください。"));
            newRowId = *stored;
        }
        transaction.commit();
    }
    const bool inserted = d->state == DatasetState::Insert;
    const int oldCur = inserted ? d->insertAt : d->cur;
    QVector<bool> written = inserted ? QVector<bool>(d->columnNames.size(), true) : d->changed;
    d->state = DatasetState::Browse;
    d->buffer.clear();
    d->original.clear();
    d->modified = false;
    // The known ids are kept: an edited row that keeps its place is only read again, a row whose place
    // may have changed (or a new one) is put where the order says.
    int position = -2;
    if (d->rowsStale) {
        // The known rows are out of date: read them again below.
    } else if (!inserted && newRowId == rowId && !d->viewUses(written)) {
        position = d->cur;
        d->forgetRow(d->cur);
    } else {
        if (!inserted)
            d->removeId(d->cur);
        position = d->placeId(newRowId);
    }
    d->rowsStale = false;
    if (position == -2) {
        d->resetRows();
        position = d->positionOf(newRowId);
    }
    if (position < 0)
        position = qMin(oldCur, d->recordCount() - 1);
    d->cur = position;
    d->bof = d->eof = d->cur < 0;
    d->currentRowValid = false;
    if (d->database) {
        QStringList columns;
        for (int c = 0; c < written.size() && c < d->originNames.size(); ++c) {
            if (written.at(c))
                columns.append(d->originNames.at(c));
        }
        if (inserted)
            d->database->notifyTableChanged(d->source.tableName, this);
        else
            d->database->notifyRowChanged(d->source.tableName, this, rowId, columns, newRowId);
    }
    d->notifyState();
    d->notifyData();
    d->notifyScroll();
    d->run(DatasetEvent::AfterPost);
}

void Dataset::cancel()
{
    if (!isEditing())
        return;
    d->run(DatasetEvent::BeforeCancel);
    // A cancelled insert moves back to the record that was current before it.
    const bool wasInsert = d->state == DatasetState::Insert;
    if (wasInsert)
        d->run(DatasetEvent::BeforeScroll);
    d->state = DatasetState::Browse;
    d->buffer.clear();
    d->original.clear();
    d->modified = false;
    d->currentRowValid = false;
    if (d->rowsStale) {
        d->rowsStale = false;
        d->sourceValid = false;
        reopenView(true);
    }
    d->notifyState();
    d->notifyRecord(nullptr);
    if (wasInsert)
        d->notifyScroll();
    d->run(DatasetEvent::AfterCancel);
    if (wasInsert)
        d->run(DatasetEvent::AfterScroll);
}

void Dataset::deleteRecord()
{
    checkOpen();
    if (d->state == DatasetState::Insert) {
        cancel();
        return;
    }
    if (!canModify())
        throw DatasetStateError(QStringLiteral("読み出し専用のデータは変更できません"));
    if (isEmpty())
        throw DatasetStateError(QStringLiteral("削除するレコードがありません"));
    if (d->state == DatasetState::Edit)
        cancel();
    d->run(DatasetEvent::BeforeDelete);
    d->run(DatasetEvent::BeforeScroll);
    const qint64 rowId = d->currentId();
    const QString table = splitSourceTable(d->source.table).first;
    {
        Database::Transaction transaction(*d->database);
        detail::RowWriter(d->handle(), table, d->writeColumns()).remove(rowId);
        transaction.commit();
    }
    const int oldCur = d->cur;
    d->resetRows();
    const int count = d->recordCount();
    d->cur = qMin(oldCur, count - 1);
    d->bof = d->cur <= 0;
    d->eof = d->cur < 0;
    d->currentRowValid = false;
    if (d->database)
        d->database->notifyTableChanged(d->source.tableName, this);
    d->notifyData();
    d->notifyScroll();
    d->run(DatasetEvent::AfterDelete);
    d->run(DatasetEvent::AfterScroll);
}

bool Dataset::isModified() const { return isEditing() && d->modified; }

void Dataset::checkBrowseMode()
{
    if (!isEditing())
        return;
    updateRecord();
    if (d->modified)
        post();
    else
        cancel();
}

// ---------------------------------------------------------------- events, bookmarks, controls

void Dataset::on(DatasetEvent event, Handler handler) { d->handlers[size_t(event)] = std::move(handler); }

Bookmark Dataset::bookmark() const
{
    if (!isOpen() || d->cur < 0 || d->cur >= d->rows.knownIds())
        return {};
    return {d->rows.idAt(d->cur), true};
}

void Dataset::gotoBookmark(const Bookmark &bookmark)
{
    checkOpen();
    checkBrowseMode();
    const int position = bookmark.valid ? d->positionOf(bookmark.rowId) : -1;
    if (position < 0)
        throw DatabaseError(QStringLiteral("レコードが見つかりません"));
    d->run(DatasetEvent::BeforeScroll);
    d->cur = position;
    d->currentRowValid = false;
    d->bof = d->eof = false;
    d->notifyScroll();
    d->run(DatasetEvent::AfterScroll);
}

bool Dataset::bookmarkValid(const Bookmark &bookmark) const
{
    return isOpen() && bookmark.valid && d->positionOf(bookmark.rowId) >= 0;
}

void Dataset::disableControls() { ++d->disabled; }

void Dataset::enableControls()
{
    if (d->disabled > 0 && --d->disabled == 0 && d->pendingNotice) {
        d->pendingNotice = false;
        Q_EMIT stateChanged();
        Q_EMIT dataChanged();
        Q_EMIT scrolled();
    }
}

bool Dataset::controlsDisabled() const { return d->disabled > 0; }

// ---------------------------------------------------------------- for the engine

QString Dataset::selectStatement(QVariantMap *params) const
{
    checkOpen();
    d->fillSource(); // the caller reads the table with the statement
    if (params)
        *params = d->whereParams;
    return QStringLiteral("SELECT %1 FROM %2%3%4").arg(d->source.selectList, d->fromClause, d->whereClause, d->orderClause);
}

QList<FieldDef> Dataset::fieldDefs() const { return d->columnDefs; }

QString Dataset::sourceTableName() const { return d->source.tableName; }
QStringList Dataset::sourcePrimaryKey() const { return d->source.primaryKey; }

void Dataset::attachDataSource(DataSource *source)
{
    if (!d->sources.contains(source))
        d->sources.append(source);
}

void Dataset::detachDataSource(DataSource *source) { d->sources.removeAll(source); }

} // namespace db
