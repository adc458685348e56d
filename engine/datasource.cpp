/*
 * Relays a dataset's notifications to the controls bound to it and lets those controls start
 * editing and commit their pending input. setDataset rewires everything: it drops the old signal
 * connections, detaches from the old dataset, attaches to the new one and reconnects. A forwarded
 * signal is sent only while m_enabled is true. Commit handlers are kept per owner and run in the
 * order they were added when commitControls is called.
 */
#include "datasource.h"

namespace db {

DataSource::DataSource(QObject *parent) : QObject(parent) {}

DataSource::DataSource(Dataset *dataset, QObject *parent) : QObject(parent) { setDataset(dataset); }

// Detaching keeps the dataset from holding a pointer to a destroyed data source; m_dataset is
// already null if the dataset went first.
DataSource::~DataSource()
{
    if (m_dataset)
        m_dataset->detachDataSource(this);
}

void DataSource::setDataset(Dataset *dataset)
{
    if (dataset == m_dataset)
        return;
    // The old connections are cut first so the previous dataset's signals are no longer relayed
    // once the switch is made.
    for (const auto &connection : std::as_const(m_connections))
        disconnect(connection);
    m_connections.clear();
    if (m_dataset)
        m_dataset->detachDataSource(this);
    m_dataset = dataset;
    if (dataset) {
        dataset->attachDataSource(this);
        m_connections.append(connect(dataset, &Dataset::stateChanged, this, [this]() {
            if (m_enabled)
                Q_EMIT stateChanged();
        }));
        m_connections.append(connect(dataset, &Dataset::dataChanged, this, [this]() {
            if (m_enabled)
                Q_EMIT dataChanged();
        }));
        m_connections.append(connect(dataset, &Dataset::recordChanged, this, [this](Field *field) {
            if (m_enabled)
                Q_EMIT recordChanged(field);
        }));
        m_connections.append(connect(dataset, &Dataset::scrolled, this, [this]() {
            if (m_enabled)
                Q_EMIT scrolled();
        }));
        // Cleared without disconnecting, since the dataset that owns these connections is being
        // destroyed.
        m_connections.append(connect(dataset, &QObject::destroyed, this, [this]() {
            m_connections.clear();
            Q_EMIT datasetChanged();
        }));
    }
    // Both signals are sent even for a null dataset and while disabled, so bound controls refresh
    // and show an empty state.
    Q_EMIT datasetChanged();
    Q_EMIT dataChanged();
}

Dataset *DataSource::dataset() const { return m_dataset; }

void DataSource::setAutoEdit(bool autoEdit) { m_autoEdit = autoEdit; }
bool DataSource::autoEdit() const { return m_autoEdit; }

void DataSource::setEnabled(bool enabled)
{
    if (enabled == m_enabled)
        return;
    m_enabled = enabled;
    // Re-enabling sends dataChanged because notifications missed while disabled are not queued;
    // disabling sends nothing.
    if (enabled)
        Q_EMIT dataChanged();
}

bool DataSource::isEnabled() const { return m_enabled; }

DatasetState DataSource::state() const { return m_dataset ? m_dataset->state() : DatasetState::Inactive; }

bool DataSource::edit()
{
    if (!m_dataset || !m_dataset->isOpen())
        return false;
    if (m_dataset->isEditing())
        return true;
    // The dataset's edit() may still leave it outside edit state, so the result is read back
    // rather than assumed.
    if (m_autoEdit && m_dataset->canModify()) {
        m_dataset->edit();
        return m_dataset->isEditing();
    }
    return false;
}

void DataSource::addCommitHandler(const QObject *owner, std::function<void()> commit)
{
    m_handlers.append({owner, std::move(commit)});
    if (owner) {
        // A connection is made on every call, so an owner registered twice also gets two
        // connections; each of them removes all of that owner's handlers.
        connect(owner, &QObject::destroyed, this, [this, owner]() { removeCommitHandlers(owner); });
    }
}

void DataSource::removeCommitHandlers(const QObject *owner)
{
    m_handlers.removeIf([owner](const Handler &handler) { return handler.owner == owner; });
}

void DataSource::commitControls()
{
    // A copy is walked so that a handler which adds or removes handlers does not disturb the loop.
    // An exception from a handler stops the remaining handlers and reaches the caller.
    const QList<Handler> handlers = m_handlers;
    for (const Handler &handler : handlers) {
        if (handler.commit)
            handler.commit();
    }
}

} // namespace db
