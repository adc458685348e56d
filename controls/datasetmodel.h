#pragma once

#include "displayerrors.h"
#include "inputmode.h"

#include <QAbstractTableModel>
#include <QList>
#include <QPointer>
#include <QStringList>

namespace db {
class DataSource;
class Dataset;
class Field;
} // namespace db

// A column of a data grid: the field it shows, its title, an optional pick list offered by its cell
// editor, whether it is read-only, the input mode of its cell editor and its width in pixels (0: fit).
struct DBGridColumn {
    QString fieldName;
    QString title;
    QStringList pickList;
    bool readOnly = false;
    InputMode inputMode = InputMode::Hiragana;
    int width = 0;
};

// The table model over a data source's dataset, one row per record and one column per entry of its
// column list (without a list: every visible field under its display label).
//
// The dataset keeps only row identities and fetches rows in pages, and the model asks only for the rows
// a view paints, so a view over a table of a million rows opens and scrolls at once. For the same reason
// the rows of a large dataset are reported in growing steps: at first kFirstRows records (a view keeps
// per-row bookkeeping for every row it is told of), more when a view scrolls to the end (fetchMore), and
// always as far as the current record, so that moving to the last record shows it at once. Cells read as their
// field formats them: the current record through the field itself (display text, edit buffer), other
// records by their distance from it through the field's text of their stored value. While a record is
// inserted, the new record is an extra row at its place.
//
// data() never throws: a value that cannot be read shows a placeholder and one that its format does not
// read shows its stored text; the error is reported once (see DisplayErrors) until the dataset is
// closed or another one is shown. Only DisplayRole and EditRole carry data; the look of the cells belongs to the view.
class DatasetModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit DatasetModel(QObject *parent = nullptr);

    void setDataSource(db::DataSource *source);
    db::DataSource *dataSource() const { return m_source; }
    db::Dataset *dataset() const;

    // The column list; an empty list shows every visible field, rebuilt whenever the dataset changes.
    void setColumns(const QList<DBGridColumn> &columns);
    const QList<DBGridColumn> &columns() const { return m_columns; }
    int columnOfField(const QString &fieldName) const; // -1 when no column shows it (case-insensitive)
    // A title of its own fixes the column list: it is no longer rebuilt from the dataset's fields.
    void setColumnTitle(int column, const QString &title);
    void setPickList(int column, const QStringList &items);

    // How many rows the view shows at once; the dataset shown (now and later) reads its rows so many at a time.
    void setRowsShown(int rows);

    // The records reported at first; a dataset with at most this many shows all of them at once.
    static constexpr int kFirstRows = 1000;

    int rowCount(const QModelIndex &parent = {}) const override;
    bool canFetchMore(const QModelIndex &parent) const override;
    void fetchMore(const QModelIndex &parent) override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    // Horizontal: the column titles. Vertical: the current record's marker (▶ browsing, I editing,
    // * inserting); other rows have none.
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

    // The row of the current record; -1 when there is none.
    int currentRow() const;
    // The record number that a row shows (while inserting, the rows below the new record belong to one
    // record number less); 0 for the new record's own row.
    int recNoOfRow(int row) const;
    // The field of a column; nullptr when the dataset lacks it or is closed.
    db::Field *fieldAt(int column) const;
    // A cell can be edited in the current row while the dataset is in edit or insert state, when neither
    // its column nor its field is read-only and the field is not a lookup.
    bool isEditable(const QModelIndex &index) const;

    // Reads everything again (the columns or the records changed).
    void reset();
    // While the model tells its views of a reset or of rows that come or go: the current index they move
    // meanwhile is no choice of the user.
    bool isChangingRows() const { return m_changing; }

    // Changes of the records that come before the views have painted the last one are told once, at the
    // latest when control is back in the event loop or a view paints or takes input (flushRecords()), so
    // that a detail following its master through several records lays its view out once. A hidden view is
    // told when it is shown. Data, rowCount() and the current row are always those of the dataset: only
    // the views' notices wait. The view that shows the model turns this on and reports what it does.
    void setRecordsHeldForView(bool held);
    void setViewShown(bool shown);
    void viewPainted();
    // Tells the views of records that changed while held (nothing when none did or the view is hidden).
    void flushRecords();

Q_SIGNALS:
    // The dataset moved to another record, or the records changed: a view follows the current record.
    void currentRecordMoved();

private:
    QString cellText(int row, int column, bool forEditing) const;
    db::Field *fieldOf(db::Dataset *ds, int column) const; // fieldAt() for the dataset already at hand
    int computeInsertRow() const;
    void recordsChanged(); // the records changed, the columns stay
    void tellRecords();    // tells the views of the records that changed
    void signalRow(int row); // the cells and the marker of one row changed
    int shownRecords() const; // the stored records that the rows report
    void showRecordsUpTo(int count); // reports more stored records (at most the dataset's count)
    void rebuildAutoColumns();

    QPointer<db::DataSource> m_source;
    QList<QMetaObject::Connection> m_connections;
    QList<DBGridColumn> m_columns;
    bool m_autoColumns = true;
    int m_insertRow = -1; // the row of a record being inserted; -1 otherwise
    int m_markedRow = -1; // the row that views last learnt to be current
    bool m_changing = false; // views are being told of a reset or of added rows
    int m_rowsShown = 0;  // the rows the view shows at once; 0: not told
    int m_shownLimit = 0; // how many stored records the rows report at most; 0: start again at kFirstRows
    int m_knownRows = 0;  // the rows the views were last told of
    bool m_holdingRows = false; // rowCount() reports m_knownRows while views learn of rows that came or went
    bool m_columnsStale = false; // another dataset is shown: its fields are measured by a reset
    bool m_rowsJustChanged = false; // the views learnt of changed records and of the current one since
    bool m_heldForView = false;    // changes of the records wait for the view (setRecordsHeldForView)
    bool m_viewShown = true;       // the view is shown
    bool m_awaitingPaint = false;  // the views were told of changed records that they have not painted yet
    bool m_recordsPending = false; // the records changed since the views were last told
    bool m_flushPosted = false;    // flushRecords() is on its way through the event loop
    mutable DisplayErrors m_errors;
    // The field of each column, found by name once per column list and dataset (fields live as long as
    // their dataset); null entries are looked for again.
    mutable QList<db::Field *> m_fields;
    mutable const db::Dataset *m_fieldsOf = nullptr;
};
