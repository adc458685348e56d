#pragma once

#include "datasource.h"
#include "displayerrors.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

class QWidget;

namespace db {
class DataSource;
class Dataset;
class Field;
} // namespace db

// The link between one control and one field of a data source's current record, used by every
// data-aware control. The control gives two callables: `load` shows the field's value (called when the
// record moves, the records change, the field changes or the editing state changes) and `commit` writes
// the control's pending text through the field (called by the dataset before it posts, and by the
// control when the user leaves it). The link makes its control known to the record rules, which look
// for the control that shows a field, through the control's properties "dataSource" and "dataField".
//
// A control writes only while its dataset is in edit or insert state: the link does not start editing
// by itself unless the data source's auto-edit is on.
//
// No exception leaves a refresh: a control reads its field's texts through displayText() and editText(),
// which show the stored text or a placeholder for a value that cannot be read or shown, and whatever
// else `load` throws is caught too. Each failure is reported once (DisplayErrors) until the dataset is
// closed or the link shows another dataset or field.
class FieldDataLink : public QObject {
    Q_OBJECT
public:
    explicit FieldDataLink(QWidget *control);
    ~FieldDataLink() override;

    void setDataSource(db::DataSource *source);
    db::DataSource *dataSource() const { return m_source; }
    void setFieldName(const QString &name);
    const QString &fieldName() const { return m_fieldName; }

    void setLoad(std::function<void()> load) { m_load = std::move(load); }
    void setCommit(std::function<void()> commit);

    QWidget *control() const;
    db::Dataset *dataset() const;
    // The field of the open dataset; nullptr while unbound, closed or missing.
    db::Field *field() const;
    // Edit or insert state.
    bool isEditing() const;
    // True when the control may change the field now: editing (after starting it when the data source's
    // auto-edit is on), the field exists and neither it nor the link is read-only.
    bool canModify() const;
    bool edit();

    void setReadOnly(bool readOnly);
    bool isReadOnly() const { return m_readOnly; }

    // Runs load now.
    void reload();

    // A window that lives hidden between its uses (a card made at start) lets its controls wait while it
    // is hidden: a record moved or changed meanwhile is loaded when the window is shown again, instead of
    // every move of the table laying out texts that nobody sees. The window loads them with loadWaiting()
    // just before it shows (in its setVisible), while its controls are still hidden; otherwise they load
    // as it is shown. Other windows load at once, shown or not.
    static void loadOnlyWhenShown(QWidget *window);
    static void loadWaiting(QWidget *window);
    // A load waits for the window to be shown.
    bool isWaiting() const { return m_waiting; }

    // The field's texts for the control; never throw (see above). Empty while there is no field.
    QString displayText();
    QString editText();
    // The guard of this control's other reads for display (a list read from another dataset).
    DisplayErrors &displayErrors() { return m_errors; }

Q_SIGNALS:
    // The editing state or the read-only flag changed; controls update their read-only look.
    void editingChanged(bool canModify);

private:
    void connectSource();
    void onRecordChanged(db::Field *field);
    // Loads now, or when its window is shown if the window waits (loadOnlyWhenShown) and is hidden.
    void refresh();

    QPointer<db::DataSource> m_source;
    QString m_fieldName;
    // The field last found by name and its dataset, which keeps its fields as long as it lives.
    mutable QPointer<QObject> m_fieldOf;
    mutable db::Field *m_field = nullptr;
    std::function<void()> m_load;
    std::function<void()> m_commit;
    bool m_readOnly = false;
    bool m_waiting = false;
    QList<QMetaObject::Connection> m_connections;
    DisplayErrors m_errors;
};
