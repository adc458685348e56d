#pragma once

#include "catalogue.h"
#include "field.h"

#include <QFlags>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <memory>
#include <optional>

// A dataset is a cursor over the records of a table or a query: it has a current record, a record number
// and a count, the states inactive / browse / edit / insert, record events, filters and bookmarks.
//
//   db::Database database;                       // bound to the alias "Vova"
//   database.setAliasName("Vova");
//   database.open();
//   db::Table customers(&database);
//   customers.setTableName("KOKYAKU.DB");
//   customers.on(db::DatasetEvent::BeforePost, [](db::Dataset &ds) {
//       if (ds.fieldByName("NAME")->isNull()) throw AppError("NAMEが未入力です");  // refuses the post
//   });
//   customers.open();                            // browse state, on the first record
//   customers.append();                          // insert state, an empty buffer
//   customers.fieldByName("ID")->setAsInteger(7);
//   customers.setFieldText("NAME", "山田太郎");   // cut at 32 bytes of code page 932
//   customers.post();                            // one transaction; browse state on the new record
//   for (customers.first(); !customers.eof(); customers.next())
//       qDebug() << customers.fieldByName("NAME")->asString();
//   if (customers.locate("NAME", "山田太郎")) customers.edit();
//   customers.setFilter("POST_CODE='430*'");     // prefix match on the trailing "*"
//   customers.setFiltered(true);
//
// Contract:
// - Position. An open dataset with records always has a current record (1 <= recNo() <= recordCount()).
//   bof() is true after open(), first(), or a prior() that could not move; eof() is true after a next()
//   (or moveBy) that could not move past the last record, and after last(). For an empty dataset both are
//   true. Any successful move clears them.
// - The dataset keeps the ordered row identities of its view (order, filter, master range) and fetches
//   row values in pages, so opening or showing the first records of a large table costs no more than the
//   rows shown. recordCount() counts the view.
// - Order: a Table's primary key order unless an index is chosen (Table::setIndexName/IndexFieldNames);
//   equal keys keep insertion order. A Query's rows come in the order of its statement.
// - States. open() -> Browse; close() -> Inactive (a pending edit is cancelled). edit() -> Edit on the
//   current record (on an empty dataset it appends). insert()/append() -> Insert with an empty buffer
//   (master link fields already set). post() stores the buffer as one transaction and returns to Browse
//   on the stored record; cancel() drops the buffer (a cancelled insert leaves no record). Moving, filtering
//   or opening another order while editing first posts a modified record (or cancels an unmodified one).
// - Events run in this order and each may throw an AppError (or Abort) to refuse the operation:
//   insert/append: BeforeInsert, BeforeScroll, [state Insert], OnNewRecord, AfterInsert, AfterScroll (a failure in OnNewRecord or
//   AfterInsert cancels the insert; the writes of the link and of OnNewRecord do not count as a
//   modification, so an untouched new record is cancelled, not posted, by a move); edit: BeforeEdit, [Edit], AfterEdit; post: the data sources' commit
//   handlers, BeforePost, required-field check, [store], AfterPost - a failure before the store leaves the
//   state and the buffer as they were and stores nothing; a post over a record that was changed since the
//   edit began (through another connection or view) is refused with RecordChangedError in the same way; cancel: BeforeCancel, [Browse], AfterCancel (a cancelled insert
//   adds BeforeScroll after BeforeCancel and AfterScroll at the end);
//   delete: BeforeDelete, [delete], AfterDelete; moves: BeforeScroll, [move], AfterScroll;
//   open: BeforeOpen, [open], AfterOpen; close: BeforeClose, [close], AfterClose.
// - Filters: "FIELD='value'" (a value ending in "*" is a prefix match; a date value is "yyyy/mm/dd" or
//   ISO; an empty value matches null), joined by "and"/"or"; operators = <> < > <= >=. setFiltered(true)
//   restricts the view; findFirst()/findNext()/findPrior()/findLast() move to matching records while
//   the view stays whole when filtering is off. A filter that does not parse throws DatabaseError.
// - Rows are tracked by SQLite's row id. A post that changes an integer primary key (the row id itself)
//   carries the record to its new id in every open view, so it stays current where it was current.
// - No read statement stays open between calls: each page is read by a statement that ends, and the view
//   is read on after the last known row's order key. Another connection's commits are seen by the rows
//   read afterwards, and never block this connection's writes.
// - Locate compares whole values, case-sensitively, unless the options say otherwise; it moves to the
//   first matching record in the current order and returns false (not moving) when none matches.
// - Notifications (Qt signals) reach controls through DataSource; disableControls() suspends them until
//   the matching enableControls(), which then sends one dataChanged().
// - Failures throw db::DatabaseError subclasses or the AppError of a refusing handler.
namespace db {

class Database;
class DataSource;
namespace detail {
class RowView;
struct Page;
}

enum class DatasetState { Inactive, Browse, Edit, Insert };

enum class DatasetEvent {
    BeforeOpen, AfterOpen, BeforeClose, AfterClose,
    BeforeInsert, OnNewRecord, AfterInsert,
    BeforeEdit, AfterEdit,
    BeforePost, AfterPost,
    BeforeCancel, AfterCancel,
    BeforeDelete, AfterDelete,
    BeforeScroll, AfterScroll,
};

enum class LocateOption { CaseInsensitive = 0x1, PartialKey = 0x2 };
Q_DECLARE_FLAGS(LocateOptions, LocateOption)

// A remembered record. Valid while the record exists; survives refreshes, reorders and filters.
struct Bookmark {
    qint64 rowId = 0;
    bool valid = false;
};

struct IndexInfo {
    QString name; // empty for the primary key
    QStringList fields;
    bool primary = false;
    bool unique = false;
};

class Dataset : public QObject {
    Q_OBJECT

public:
    using Handler = std::function<void(Dataset &dataset)>;

    explicit Dataset(Database *database = nullptr, QObject *parent = nullptr);
    ~Dataset() override;

    Database *database() const;
    void setDatabase(Database *database); // only while closed

    // --- Opening
    void open();
    void close();
    void setActive(bool active);
    bool isOpen() const;
    DatasetState state() const;
    bool isEditing() const; // Edit or Insert
    // Re-reads the records, keeping the current record when it still belongs to the view.
    void refresh();

    // --- Fields
    const QList<Field *> &fields() const; // data fields in order, then computed fields
    int fieldCount() const;
    Field *field(int index) const;
    Field *fieldByName(const QString &name); // case-insensitive; throws FieldNotFoundError
    Field *findField(const QString &name);   // nullptr when missing
    QStringList fieldNames() const;
    // Adds a computed lookup field (see LookupDef); it persists across close and open.
    Field *addLookupField(const QString &name, FieldType type, int size, const LookupDef &lookup);
    // Shortcuts for fieldByName(name)->...
    QVariant fieldValue(const QString &name);
    void setFieldValue(const QString &name, const QVariant &value);
    QString fieldText(const QString &name);
    void setFieldText(const QString &name, const QString &text);

    // --- Navigation
    // How many records a view of the dataset shows at once (a grid's screen; 0: not told). The rows read
    // after a jump, and the first ones after a new order, come a screenful in one statement. The view
    // that last told it is followed.
    void setRowsShown(int rows);
    int rowsShown() const;
    int recordCount() const;
    // The same, but at most `limit`, which may cost less than counting every record (a grid reporting
    // its first rows).
    int recordCountUpTo(int limit) const;
    // Starts counting the records of a table's view in another thread, so that a window being built
    // meanwhile finds recordCount() at hand. The count is taken only while the database is unchanged
    // since; otherwise, and for a query's result, recordCount() counts as usual.
    void countAhead();
    // Whether that count is still under way: recordCount() would wait for it. countedAhead() follows
    // when it ends (or when the database's other thread ends a count after this view dropped its own).
    bool isCountingAhead() const;
    int recNo() const; // 1-based; 0 when empty or closed
    void setRecNo(int recNo);
    bool isEmpty() const;
    bool bof() const;
    bool eof() const;
    void first();
    void last();
    void next();
    void prior();
    int moveBy(int distance); // returns how far it moved

    // The value of a field in the record `offset` positions away in the current order (-1: the record
    // before), without moving; nullopt when there is no such record. Reads the stored value.
    std::optional<QVariant> valueAt(int offset, const QString &fieldName) const;
    // The same for one of this dataset's fields, without finding it by name (a grid reads every cell so).
    std::optional<QVariant> valueAt(int offset, Field &field) const;
    // The text of that value as Field::textOf() gives it; a stored text, number or date is read from the
    // stored row without a QVariant in between.
    std::optional<QString> textAt(int offset, Field &field) const;

    // --- Searching
    bool locate(const QString &fieldNames, const QVariantList &values, LocateOptions options = {});
    bool locate(const QString &fieldName, const QVariant &value, LocateOptions options = {});
    // The result field of the first record whose key fields equal the values, without moving; null when none.
    QVariant lookup(const QString &keyFields, const QVariantList &keyValues, const QString &resultField) const;
    // The same for many values of one key field at once: for each value in turn, the result field of a
    // record with that key, nullopt when none was found. One statement per kLookupBatch values; values
    // that store as null are left out (nullopt).
    QList<std::optional<QVariant>> lookupMany(const QString &keyField, const QVariantList &keyValues,
                                        const QString &resultField) const;
    static constexpr int kLookupBatch = 64; // more than a grid's screenful of rows
    // How many rows were written through this dataset's database so far (by any dataset or statement);
    // values read from it stay valid while the count is the same. -1 while the database is closed.
    qint64 changeCount() const;

    // --- Filters
    void setFilter(const QString &filterText);
    QString filter() const;
    void setFiltered(bool filtered);
    bool isFiltered() const;
    bool findFirst();
    bool findNext();
    bool findPrior();
    bool findLast();

    // --- Editing
    bool canModify() const; // false for read-only tables and queries
    void append();
    void insert();
    void edit();
    void post();
    void cancel();
    void deleteRecord();
    bool isModified() const; // a field was written since edit/insert began
    // Posts a modified record or cancels an unmodified one when editing; nothing otherwise.
    void checkBrowseMode();
    // Asks the attached data sources to write their controls' pending texts into the fields.
    void updateRecord();

    // --- Events
    void on(DatasetEvent event, Handler handler); // replaces a previous handler of the event

    // --- Bookmarks
    Bookmark bookmark() const;
    void gotoBookmark(const Bookmark &bookmark); // throws DatabaseError when the record is gone
    bool bookmarkValid(const Bookmark &bookmark) const;

    // --- Controls
    void disableControls();
    void enableControls();
    bool controlsDisabled() const;

    // --- For the engine's own classes (batch moves, data sources, links)
    // The statement that yields the current view's data fields in order, with its parameters.
    QString selectStatement(QVariantMap *params) const;
    // Data fields of the view with their declared column types ("VARCHAR(32)").
    QList<FieldDef> fieldDefs() const;
    void attachDataSource(DataSource *source);
    void detachDataSource(DataSource *source);
    // Drops the pending read statement (the rows re-read on demand).
    void releaseStatements();
    // Fills the table of a result read lazily, before this connection writes: the rows shown stay those
    // of the open. When another connection changed the data meanwhile, the result is read again.
    void fillPendingResult();
    // Another dataset changed the rows of this dataset's table.
    void tableChangedElsewhere();
    // A count of the database's other thread has ended.
    void backgroundCountEnded();
    // Another dataset changed these columns of one row of this dataset's table; a changed integer key
    // gives the row the id `newRowId`.
    void rowChangedElsewhere(qint64 rowId, const QStringList &columns, qint64 newRowId);
    // The database name of the table the rows come from ("KOKYAKU"); empty for a read-only query result.
    QString sourceTableName() const;
    // The primary key fields of that table.
    QStringList sourcePrimaryKey() const;
    // The row id of the current record while browsing, known without reading the record's values;
    // nullopt otherwise.
    std::optional<qint64> browsedRowId() const;

Q_SIGNALS:
    void stateChanged();
    void dataChanged();                  // the records changed: open, close, refresh, filter, post, delete
    void recordChanged(db::Field *field); // a field of the current record changed (nullptr: several)
    void scrolled();                     // the current record moved
    void countedAhead();                 // a count of the database's other thread has ended

protected:
    // What a subclass gives the cursor to read: one table of the database (a real table, or the temporary
    // result table of a query), an optional condition, and the order.
    struct Source {
        QString table;          // SQL name, quoted, with the statement's alias after a space: "\"KAZOKU\" K"
        QString tableName;      // normalised name for change notices ("KOKYAKU"); empty for temp results
        QString selectList;     // "*" or the statement's columns
        QString where;          // SQL condition over the table, may be empty
        QVariantMap params;     // parameters of `where`
        QStringList orderBy;    // order expressions; empty: rowid order
        bool readOnly = false;
        QStringList primaryKey; // fields of the table's primary key, for batch moves
        // A read-only result whose `table` is still empty: the open kept the values of its first
        // `heldCount` rows (row ids 1 to heldCount) and counted `rowCount` rows. `fill` fills the table
        // with the same rows, in the same order, before anything reads it with a statement (a row further
        // on, a filter, a search, a batch move, a write of this connection); it returns whether the
        // database changed since the open, in which case the rows are read again.
        std::shared_ptr<const detail::Page> heldRows;
        int heldCount = 0;
        int rowCount = 0;
        std::function<bool()> fill;
    };
    virtual Source openSource() = 0;  // called by open() and refresh()
    virtual void closeSource() {}      // called by close()
    // Conditions and values of a master link, added to the view (empty when none).
    virtual QString linkCondition(QVariantMap *params) const;
    // Sets the master link fields of a new record.
    virtual void applyLink() {}
    // Re-reads the view after the master moved. A source that does not depend on the master (a table,
    // whose link is only the view's condition) keeps its columns: the view is read again with the new
    // link values, without looking at the table's structure again.
    void masterChanged(bool sourceDependsOnMaster = true);
    // Reads the view again in another order, keeping the current record: the columns, the fields and the
    // condition stay as they are. Without a source read yet it refreshes.
    void reorder(const QStringList &orderBy);
    void reopenView(bool keepPosition);
    void checkOpen() const;
    void setModifiedFlag(bool modified);

private:
    friend class Field;
    struct Private;
    std::unique_ptr<Private> d;

    // Field access for Field
    bool findNextFrom(int from, bool forward);
    QVariant currentValue(const Field &field) const;
    // The current record as stored, while browsing: fields read its typed cells without making a QVariant.
    // nullptr when closed or editing (the edit buffer holds the values then).
    const detail::RowView *browsedRow() const;
    // A field's value in the edit buffer while editing, without copying; null otherwise.
    const QVariant &bufferedValue(const Field &field) const;
    QVariant storedValue(const Field &field) const;
    void writeValue(Field &field, const QVariant &value);
    void fieldWritten(Field *field);
};

} // namespace db

Q_DECLARE_OPERATORS_FOR_FLAGS(db::LocateOptions)
