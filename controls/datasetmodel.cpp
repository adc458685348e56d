#include "datasetmodel.h"

#include "dataset.h"
#include "datasource.h"
#include "field.h"

#include <QScopedValueRollback>

#include <algorithm>
#include <utility>

DatasetModel::DatasetModel(QObject *parent)
    : QAbstractTableModel(parent)
{
}

db::Dataset *DatasetModel::dataset() const
{
    return m_source ? m_source->dataset() : nullptr;
}

void DatasetModel::setDataSource(db::DataSource *source)
{
    for (const auto &connection : std::as_const(m_connections))
        disconnect(connection);
    m_connections.clear();
    m_source = source;
    m_errors.rearm();
    if (m_source) {
        m_connections = {
            connect(m_source, &db::DataSource::dataChanged, this, &DatasetModel::recordsChanged),
            connect(m_source, &db::DataSource::stateChanged, this, [this] {
                if (!dataset() || !dataset()->isOpen())
                    m_errors.rearm();
                reset();
            }),
            connect(m_source, &db::DataSource::datasetChanged, this, [this] {
                setRowsShown(m_rowsShown);
                m_errors.rearm();
                m_fields.clear();
                m_shownLimit = 0;
                m_columnsStale = true;
                // Another dataset is followed by dataChanged, which reads it once; a dataset that went
                // away is not.
                if (!dataset())
                    reset();
            }),
            connect(m_source, &db::DataSource::scrolled, this, [this] {
                // The views learn of the current record with the records that changed.
                if (m_recordsPending)
                    return;
                // The records just changed and the views learnt of them where the current record is
                // now (a detail that followed its master): nothing more to tell.
                if (std::exchange(m_rowsJustChanged, false) && currentRow() == m_markedRow)
                    return;
                // Only the record left and the one reached change: their cells (current or stored
                // values) and their marker.
                const int left = m_markedRow;
                showRecordsUpTo(currentRow() + 1);
                m_markedRow = currentRow();
                signalRow(left);
                if (m_markedRow != left)
                    signalRow(m_markedRow);
                Q_EMIT currentRecordMoved();
            }),
            connect(m_source, &db::DataSource::recordChanged, this, [this] {
                flushRecords();
                m_rowsJustChanged = false;
                // An append places the new record after the last one only once it is under way.
                if (computeInsertRow() != m_insertRow) {
                    reset();
                    return;
                }
                const int row = currentRow();
                if (row >= 0 && columnCount() > 0)
                    Q_EMIT dataChanged(index(row, 0), index(row, columnCount() - 1));
            }),
        };
    }
    m_shownLimit = 0;
    setRowsShown(m_rowsShown);
    reset();
}

void DatasetModel::setRowsShown(int rows)
{
    m_rowsShown = rows;
    if (db::Dataset *ds = dataset(); ds && rows > 0)
        ds->setRowsShown(rows);
}

void DatasetModel::reset()
{
    // Nothing is fetched while the views learn of the reset (a view fetches again afterwards).
    const QScopedValueRollback<bool> changing(m_changing, true);
    m_rowsJustChanged = false;
    m_recordsPending = false;
    beginResetModel();
    db::Dataset *ds = dataset();
    if (!ds || !ds->isOpen())
        m_shownLimit = 0;
    // The limit stays through a reset of the same dataset (a post, a refresh), so that the rows the
    // view scrolled to stay reported.
    m_shownLimit = std::max(m_shownLimit, kFirstRows);
    m_insertRow = computeInsertRow();
    m_shownLimit = std::max({m_shownLimit, m_insertRow, currentRow() + 1});
    if (m_autoColumns)
        rebuildAutoColumns();
    m_columnsStale = false;
    m_markedRow = currentRow();
    m_knownRows = rowCount();
    endResetModel();
    Q_EMIT currentRecordMoved();
}

void DatasetModel::recordsChanged()
{
    // A grid of its own columns keeps them while only the records change (a detail following its master,
    // a filter, a refresh): the views learn which rows came or went and that the others show other
    // values, without a reset, which would lay out the whole view and measure its headers again.
    db::Dataset *ds = dataset();
    if (m_autoColumns || m_columnsStale || m_insertRow >= 0 || !ds || !ds->isOpen() || computeInsertRow() >= 0) {
        reset();
        return;
    }
    // As through a reset, the limit stays for the same dataset and reaches the current record.
    m_shownLimit = std::max({m_shownLimit, kFirstRows, currentRow() + 1});
    if (m_heldForView && (m_awaitingPaint || !m_viewShown)) {
        m_recordsPending = true;
        if (m_viewShown && !std::exchange(m_flushPosted, true))
            QMetaObject::invokeMethod(this, [this] {
                m_flushPosted = false;
                flushRecords();
            }, Qt::QueuedConnection);
        return;
    }
    tellRecords();
}

void DatasetModel::setRecordsHeldForView(bool held)
{
    m_heldForView = held;
    if (!held) {
        m_viewShown = true;
        flushRecords();
    }
}

void DatasetModel::setViewShown(bool shown)
{
    m_viewShown = shown;
    flushRecords();
}

void DatasetModel::viewPainted()
{
    m_awaitingPaint = false;
}

void DatasetModel::flushRecords()
{
    if (!m_recordsPending || !m_viewShown)
        return;
    tellRecords();
}

void DatasetModel::tellRecords()
{
    m_recordsPending = false;
    m_awaitingPaint = m_heldForView;
    const int before = m_knownRows;
    const int after = shownRecords();
    {
        // Until the views have learnt of it, they are told the number of rows they know.
        const QScopedValueRollback<bool> changing(m_changing, true);
        const QScopedValueRollback<bool> holding(m_holdingRows, true);
        if (after < before) {
            beginRemoveRows({}, after, before - 1);
            m_knownRows = after;
            endRemoveRows();
        } else if (after > before) {
            beginInsertRows({}, before, after - 1);
            m_knownRows = after;
            endInsertRows();
        }
    }
    // The rows that stayed show other records; those that came are new to the views anyway.
    const int kept = std::min(before, after);
    if (kept > 0 && columnCount() > 0)
        Q_EMIT dataChanged(index(0, 0), index(kept - 1, columnCount() - 1));
    // Only the current record has a marker: the rows that lost and gained it, unless it stays.
    const int left = m_markedRow;
    m_markedRow = currentRow();
    if (left != m_markedRow) {
        for (const int row : {left, m_markedRow}) {
            if (row >= 0 && row < kept)
                Q_EMIT headerDataChanged(Qt::Vertical, row, row);
        }
    }
    m_rowsJustChanged = true;
    Q_EMIT currentRecordMoved();
}

void DatasetModel::setColumns(const QList<DBGridColumn> &columns)
{
    m_columns = columns;
    m_fields.clear();
    m_autoColumns = columns.isEmpty();
    reset();
}

void DatasetModel::rebuildAutoColumns()
{
    m_columns.clear();
    m_fields.clear();
    db::Dataset *ds = dataset();
    if (!ds || !ds->isOpen())
        return;
    for (const db::Field *field : ds->fields()) {
        if (field->isVisible())
            m_columns.append({field->fieldName(), field->displayLabel(), {}, false, InputMode::Hiragana, 0});
    }
}

int DatasetModel::columnOfField(const QString &fieldName) const
{
    for (int i = 0; i < m_columns.size(); ++i) {
        if (m_columns.at(i).fieldName.compare(fieldName, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

void DatasetModel::setColumnTitle(int column, const QString &title)
{
    if (column < 0 || column >= m_columns.size())
        return;
    m_autoColumns = false;
    m_columns[column].title = title;
    Q_EMIT headerDataChanged(Qt::Horizontal, column, column);
}

void DatasetModel::setPickList(int column, const QStringList &items)
{
    if (column >= 0 && column < m_columns.size())
        m_columns[column].pickList = items;
}

void DatasetModel::signalRow(int row)
{
    if (row < 0 || row >= rowCount() || columnCount() == 0)
        return;
    Q_EMIT dataChanged(index(row, 0), index(row, columnCount() - 1));
    Q_EMIT headerDataChanged(Qt::Vertical, row, row);
}

int DatasetModel::computeInsertRow() const
{
    db::Dataset *ds = dataset();
    if (!ds || !ds->isOpen() || ds->state() != db::DatasetState::Insert)
        return -1;
    // While inserting, the cursor reads other records relative to the place of the new record: before
    // the current record (insert) or after the last one (append). An append leaves nothing at distance
    // zero, an insert finds the current record there.
    const int count = ds->recordCount();
    bool appending = false;
    m_errors.run([&] { appending = count > 0 && !ds->fields().isEmpty() && !ds->valueAt(0, ds->fields().first()->fieldName()); });
    if (appending)
        return count;
    return std::clamp(ds->recNo() - 1, 0, count);
}

int DatasetModel::shownRecords() const
{
    const db::Dataset *ds = dataset();
    if (!ds || !ds->isOpen())
        return 0;
    return ds->recordCountUpTo(m_shownLimit);
}

int DatasetModel::rowCount(const QModelIndex &parent) const
{
    const db::Dataset *ds = dataset();
    if (parent.isValid() || !ds || !ds->isOpen())
        return 0;
    if (m_holdingRows)
        return m_knownRows;
    return shownRecords() + (m_insertRow >= 0 ? 1 : 0);
}

bool DatasetModel::canFetchMore(const QModelIndex &parent) const
{
    const db::Dataset *ds = dataset();
    return !parent.isValid() && !m_changing && !m_recordsPending && ds && ds->isOpen()
           && ds->recordCountUpTo(m_shownLimit + 1) > m_shownLimit;
}

void DatasetModel::fetchMore(const QModelIndex &parent)
{
    if (canFetchMore(parent))
        showRecordsUpTo(2 * m_shownLimit);
}

void DatasetModel::showRecordsUpTo(int count)
{
    const db::Dataset *ds = dataset();
    if (!ds || !ds->isOpen() || count <= m_shownLimit)
        return;
    const int shown = shownRecords();
    const int target = ds->recordCountUpTo(std::max(count, 2 * m_shownLimit));
    if (target <= shown) {
        m_shownLimit = std::max(m_shownLimit, count);
        return;
    }
    // The new rows follow every row reported now (while inserting, the new record's row is among them).
    const int first = rowCount();
    const QScopedValueRollback<bool> changing(m_changing, true);
    beginInsertRows({}, first, first + target - shown - 1);
    m_shownLimit = target;
    m_knownRows = rowCount();
    endInsertRows();
}

int DatasetModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_columns.size());
}

int DatasetModel::currentRow() const
{
    if (m_insertRow >= 0)
        return m_insertRow;
    const db::Dataset *ds = dataset();
    return ds && ds->isOpen() && ds->recNo() > 0 ? ds->recNo() - 1 : -1;
}

int DatasetModel::recNoOfRow(int row) const
{
    if (m_insertRow < 0 || row < m_insertRow)
        return row + 1;
    return row == m_insertRow ? 0 : row;
}

db::Field *DatasetModel::fieldAt(int column) const { return fieldOf(dataset(), column); }

db::Field *DatasetModel::fieldOf(db::Dataset *ds, int column) const
{
    if (!ds || !ds->isOpen() || column < 0 || column >= m_columns.size())
        return nullptr;
    if (m_fieldsOf != ds || m_fields.size() != m_columns.size()) {
        m_fields = QList<db::Field *>(m_columns.size(), nullptr);
        m_fieldsOf = ds;
    }
    db::Field *&field = m_fields[column];
    if (!field)
        field = ds->findField(m_columns.at(column).fieldName);
    return field;
}

bool DatasetModel::isEditable(const QModelIndex &index) const
{
    const db::Dataset *ds = dataset();
    if (!index.isValid() || !ds || !ds->isEditing() || index.row() != currentRow())
        return false;
    const db::Field *field = fieldAt(index.column());
    return field && !m_columns.at(index.column()).readOnly && !field->isReadOnly() && !field->isLookup();
}

QString DatasetModel::cellText(int row, int column, bool forEditing) const
{
    // A view asks for every cell it paints: the dataset and its current record are looked up once here.
    db::Dataset *ds = dataset();
    db::Field *field = fieldOf(ds, column);
    if (!field)
        return {};
    const int recNo = ds->recNo();
    if (row == (m_insertRow >= 0 ? m_insertRow : recNo - 1)) {
        return m_errors.textOr([&] { return forEditing ? field->editText() : field->displayText(); },
                               [&] { return field->asString(); });
    }
    int offset = row + 1 - recNo;
    if (m_insertRow >= 0) // stored rows are read relative to the new record's place; those below it shift
        offset = row < m_insertRow ? row - m_insertRow : row - 1 - m_insertRow;
    return m_errors.textOr(
        [&] { return ds->textAt(offset, *field).value_or(QString()); },
        [&] {
            // The stored value without its format; none at all when it cannot be read either.
            const std::optional<QVariant> value = ds->valueAt(offset, *field);
            return value ? value->toString() : QString();
        });
}

QVariant DatasetModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::EditRole))
        return {};
    return cellText(index.row(), index.column(), role == Qt::EditRole);
}

QVariant DatasetModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return {};
    if (orientation == Qt::Horizontal)
        return section >= 0 && section < m_columns.size() ? m_columns.at(section).title : QString();
    if (section != currentRow())
        return QString();
    const db::Dataset *ds = dataset();
    return ds && ds->state() == db::DatasetState::Insert ? QStringLiteral("*")
         : ds && ds->isEditing()                         ? QStringLiteral("I")
                                                         : QStringLiteral("▶");
}

Qt::ItemFlags DatasetModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (isEditable(index))
        flags |= Qt::ItemIsEditable;
    return flags;
}
