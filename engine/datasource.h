#pragma once

#include "dataset.h"

#include <QObject>
#include <QPointer>

#include <functional>

// The link between a dataset and the controls bound to it, and the master side of detail links.
//
// Contract:
// - The data source relays its dataset's notifications: stateChanged, dataChanged (the records changed),
//   recordChanged (a field of the current record changed; nullptr for several), scrolled (the current
//   record moved), and datasetChanged when it is bound to another dataset. Nothing is sent while the data
//   source is disabled or the dataset's controls are disabled.
// - Auto-edit is off unless set: then typing into a control does not start editing (controls ask edit()).
// - Before a post the dataset calls commitControls(), which runs every commit handler: a control writes its
//   pending text into its field there and may throw (a bad date) to refuse the post.
namespace db {

class DataSource : public QObject {
    Q_OBJECT

public:
    explicit DataSource(QObject *parent = nullptr);
    explicit DataSource(Dataset *dataset, QObject *parent = nullptr);
    ~DataSource() override;

    void setDataset(Dataset *dataset);
    Dataset *dataset() const;

    void setAutoEdit(bool autoEdit);
    bool autoEdit() const;
    void setEnabled(bool enabled);
    bool isEnabled() const;

    DatasetState state() const; // Inactive without a dataset
    // For a control about to change its field: true when the dataset is in edit or insert state, after
    // starting the edit when auto-edit is on.
    bool edit();

    // Commit handlers are removed when their owner is destroyed.
    void addCommitHandler(const QObject *owner, std::function<void()> commit);
    void removeCommitHandlers(const QObject *owner);
    void commitControls();

Q_SIGNALS:
    void stateChanged();
    void dataChanged();
    void recordChanged(db::Field *field);
    void scrolled();
    void datasetChanged();

private:
    struct Handler {
        const QObject *owner;
        std::function<void()> commit;
    };
    QPointer<Dataset> m_dataset;
    bool m_autoEdit = false;
    bool m_enabled = true;
    QList<Handler> m_handlers;
    QList<QMetaObject::Connection> m_connections;
};

} // namespace db
