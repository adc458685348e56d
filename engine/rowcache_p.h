#pragma once

// The rows of a dataset's view, private to the engine: the ordered row ids, the pages of row values that
// were read, the statements that read them, the position of a row id, and the eviction of old pages.

#include "backgroundcount_p.h"
#include "sqlite_p.h"

#include <QHash>
#include <QStringList>
#include <QVariant>
#include <QVector>

#include <array>
#include <functional>
#include <optional>
#include <vector>

namespace db::detail {

using Row = QVector<QVariant>;

// The rows of a page of a view.
constexpr int kPageRows = 256;

// What the cache reads: one table (with its alias), a condition and an order, ending with the row id.
struct ViewQuery {
    QString rowidExpr;    // "rowid" or "K.rowid"
    QString selectList;   // the data columns
    QString fromClause;   // "\"KOKYAKU\"" or "\"KAZOKU\" K"
    QString whereClause;  // " WHERE ..." or empty
    QVariantMap whereParams;
    QStringList orderBy;  // the order expressions before the row id; empty: row-id order
    QString orderTuple;   // the order expressions, row id last: "\"NAME\", rowid"
    QString orderClause;  // " ORDER BY " + orderTuple
    int columns = 0;      // the data columns of selectList
};

// One stored value of a page, by its type: a number in place, a text or blob as bytes of the page's block.
struct Cell {
    enum Type : quint8 { Null, Integer, Float, Text, Blob };
    Type type = Null;
    qint32 length = 0;
    union {
        qint64 integer = 0;
        double real;
        qint64 offset; // of a text (UTF-8) or blob in the page's bytes
    };
};

// The rows of one page: their cells, row after row, and one block of bytes for their texts, so that a
// page costs a few allocations instead of one per text. A page grows to the rows stored in it (a detail
// of a few rows neither fills nor clears room for a whole page); its blocks are reused when the page is.
struct Page {
    std::vector<Cell> cells;
    std::vector<char> bytes;
    qsizetype used = 0; // bytes of the block in use
    std::vector<bool> loaded;
    quint64 lastUse = 0;
    QVariant value(qsizetype cell) const;
    // Appends bytes to the block; returns their offset.
    qsizetype store(const char *data, qsizetype length);
    bool isLoaded(size_t slot) const { return slot < loaded.size() && loaded[slot]; }
    // The cells of the row at `slot`, the page grown to hold it (new cells are null).
    Cell *rowCells(size_t slot, int columns);
    // Stores the statement's current row, its `columns` values from column `first` on, at `slot`.
    void storeRow(size_t slot, int columns, sqlite3_stmt *statement, int first);
    // Takes over the blocks of another page, empty, keeping their room.
    void reuse(Page &&other);
    // Forgets every row, keeping the room.
    void clear();
};

// The values of one row by type: numbers in place, texts as their UTF-8 bytes until a caller asks for them.
// Either copied out of its page into buffers that the next row read into the same view reuses, or read in
// place in the page (borrow), valid while the cache's generation stays the same.
class RowView {
public:
    RowView() = default;
    RowView(const RowView &other) { *this = other; }
    RowView &operator=(const RowView &other);
    RowView(RowView &&other) noexcept = default; // the buffers move with their contents
    RowView &operator=(RowView &&other) noexcept = default;

    bool isEmpty() const { return m_size == 0; }
    int size() const { return m_size; }
    void clear();
    // Copies `columns` cells of the page from `first` on.
    void assign(const Page &page, qsizetype first, int columns);
    // Refers to those cells in the page itself.
    void borrow(const Page &page, qsizetype first, int columns);

    Cell::Type type(int column) const { return inRange(column) ? m_cellAt[column].type : Cell::Null; }
    bool isNull(int column) const { return type(column) == Cell::Null; }
    qint64 integer(int column) const { return m_cellAt[column].integer; }
    double real(int column) const { return m_cellAt[column].real; }
    // The bytes of a text (UTF-8) or blob.
    const char *data(int column) const { return m_bytesAt + m_cellAt[column].offset; }
    qsizetype length(int column) const { return m_cellAt[column].length; }
    // The stored value: null, qlonglong, double, QString or QByteArray; null out of range.
    QVariant value(int column) const;
    Row toRow() const;

private:
    bool inRange(int column) const { return column >= 0 && column < m_size; }
    const Cell *m_cellAt = nullptr;
    const char *m_bytesAt = nullptr;
    int m_size = 0;
    std::vector<Cell> m_cells;
    std::vector<char> m_bytes;
};

// Where each known row id stands among a view's ids, for finding a row of a long view without walking
// its ids: an open-addressing table of positions keyed by the id each points at, 4 bytes a slot and at
// least three slots in ten empty, built on first use and extended as ids are appended.
class PositionIndex {
public:
    void clear();
    // Takes in the ids appended since the last call.
    void extend(const QVector<qint64> &ids);
    // The position of the id among `ids` (those last extended over), or -1.
    int find(const QVector<qint64> &ids, qint64 rowId) const;
    bool isEmpty() const { return m_indexed == 0; }

private:
    size_t slotOf(qint64 rowId) const;
    void insert(const QVector<qint64> &ids, int position);
    std::vector<qint32> m_slots; // positions, -1 for an empty slot
    int m_indexed = 0;           // the ids taken in
};

class RowCache {
public:
    // Rows are held in pages of `pageSize` rows; at most `maxPages` pages are kept, the least recently
    // used one is dropped first.
    explicit RowCache(int pageSize = kPageRows, int maxPages = 8);

    // The connection of the view; it throws when the database is closed.
    void setConnection(std::function<sqlite3 *()> connection);
    // Called before the view is first read with a statement after hold(): the table is filled then.
    void setBeforeReading(std::function<void()> beforeReading);
    // How many rows a view of the cache shows at once (0: not told). Rows read for a jump come a screenful
    // at a time, and a view read from its start (a new order) reads its first screen with their values.
    void setRowsShown(int rows) { m_rowsShown = qMax(0, rows); }
    // Starts over on a view: no row is known; the count of the rows last counted stays known while the
    // database is unchanged, for a view of the same condition (the same rows in another order).
    void reset(const ViewQuery &view);
    // Forgets every row, id and count, keeping the view.
    void clear();
    // Takes the view's ids as 1 to `count` in order, with the values of the first `heldCount` rows (at most
    // one page) from `rows`: a result read whole once, whose table is filled only when read further.
    void hold(const Page &rows, int heldCount, int count);
    // The same, but the count stays known as through reset().
    void clearRows();
    // Starts over on the same view with other values of its condition's parameters; the statements stay
    // prepared (a detail following its master reads with them again).
    void rebind(const QVariantMap &whereParams);
    const ViewQuery &view() const { return m_view; }

    // The number of rows, at most `limit`: known when that many ids are. Otherwise, in row-id order the
    // ids are read as far as the limit, which costs little beside counting a long view; another order
    // may need every row sorted to give its next ids, so it is counted.
    int countUpTo(int limit);
    // Starts counting the view's rows in another thread, unless they are known already: count() takes
    // that count when the database is still in the state it was in now (a window built meanwhile finds
    // its table counted).
    void countAhead(BackgroundCount &counter);
    // Whether such a count was started, not yet taken, and is still under way.
    bool isCountingAhead() const { return m_ahead && m_ahead->counter->isRunning(); }
    // Whether the view has a row at `index`, reading ids as far as needed.
    bool exists(int index);
    // The same for a move that may not need the row's values: in row-id order the ids of its page are read
    // without their rows, and the first read of one of those rows reads them all with one statement (as
    // exists() would have); another order reads the rows at once.
    bool existsDeferringRows(int index);
    // The values of the row at `index` (which must exist). A row deleted meanwhile reads as empty values.
    RowView row(int index);
    // The same into a view that refers to the row in its page, valid while generation() stays.
    void readRow(int index, RowView &into);
    // Changes whenever a page held may have changed its cells or been dropped.
    quint64 generation() const { return m_generation; }
    // One value of that row.
    QVariant value(int index, int column);
    // Whether the view has a row at `index`, reading ids only (in large steps) as far as needed.
    bool idExists(int index);
    // Reads every id of the view.
    void readAllIds();
    // The number of rows of the view (counted without reading the ids when they are not all known).
    int count();
    bool isComplete() const { return m_complete; }
    int knownIds() const { return int(m_ids.size()); }
    qint64 idAt(int index) const { return m_ids.at(index); }
    const QVector<qint64> &ids() const { return m_ids; }

    // Position of the row id in the view, reading further ids as needed; -1 when it is not in the view.
    int positionOf(qint64 rowId, int from = 0);
    // Puts a stored row among the known ids at its place in the order, found by binary search, and returns
    // its position: -1 when the row is not in the view, -2 when the place cannot be told (the ids must be
    // read again). A row that sorts after the known part of an unfinished view is found by reading on.
    int place(qint64 rowId);
    // Takes the row at `index` from the row at `slot` of another page (of the same columns), unless the
    // row is held already: values read by another statement of the view spare reading them again.
    void offerRow(int index, const Page &from, size_t slot);
    // Drops the id at `index` from the view.
    void remove(int index);
    // The row at `index` is read again when next asked for.
    void forget(int index);
    // Ends the statements that follow the view (they are started again on demand).
    void releaseStatements();

    // What the cache holds, for tests.
    int pageSize() const { return m_pageSize; }
    int maxPages() const { return m_maxPages; }
    QList<int> pagesHeld() const;

private:
    sqlite3 *handle() const { return m_connection(); }
    // The connection for a statement that reads the view's table.
    sqlite3 *reading();
    void prepareReading();
    Statement &readerFor(bool withRows);
    // The text of the reader of that kind (0 from the start, 1 after a key, 2 after a count of rows,
    // 3 after a key with nulls).
    QString readerText(bool withRows, int kind) const;
    void fetchIds(int upTo, int loadPage);
    void read(bool withRows, int upTo, int loadPage);
    void finish();
    void forgetRows(); // the ids, the pages and where reading stopped
    Page &pageFor(int page);
    void storeFrom(sqlite3_stmt *statement, int index, int first);
    const Page &loadedPage(int index);
    bool resumeRows(int index, int page);
    void idsChangedFrom(int index);

    int m_pageSize;
    int m_maxPages;
    int m_rowsShown = 0;
    std::function<sqlite3 *()> m_connection;
    std::function<void()> m_beforeReading;
    bool m_held = false; // rows were taken by hold() and the table has not been read since
    ViewQuery m_view;

    QVector<qint64> m_ids;
    PositionIndex m_positions; // for positionOf on long views; dropped when an id is inserted or removed
    bool m_complete = false;
    int m_count = -1;
    // How the view is read on: after the key of the last known row (its order values and row id), or,
    // for an order that is not plain columns, after as many rows as are known.
    QStringList m_keyColumns;
    bool m_byOffset = false;
    QVariantList m_lastKey;
    // The readers of ids only and of ids with rows: from the start, after a key, after an offset, after
    // a key with nulls.
    std::array<Statement, 4> m_idReader;
    std::array<Statement, 4> m_rowReader;
    QHash<int, Page> m_pages;
    Page m_spare; // the blocks of a page of rows forgotten, for the next page read
    quint64 m_useCounter = 0;
    quint64 m_generation = 0;
    Page *m_lastPage = nullptr; // the page used last, found without a lookup
    int m_lastPageNumber = -1;
    Statement m_rowStatement; // rows by a list of ids
    Statement m_oneRowStatement; // a row by its id
    Statement m_resume;
    int m_resumeNext = -1;
    int m_lastWindowEnd = -1;
    int m_deferredFrom = -1; // the first of the ids read by existsDeferringRows() whose rows were not read

    // The state of the database: its data and structure versions and this connection's changes.
    struct Stamp {
        qint64 data = -1;
        qint64 schema = -1;
        qint64 changes = -1;
        bool operator==(const Stamp &) const = default;
    };
    std::optional<Stamp> stamp() const; // none within a transaction, whose changes may yet be undone
    // The rows last counted under a condition and the state they were counted in. They outlive the view:
    // the same condition read again (in another order, or refreshed) takes the count while the state
    // is the same.
    struct KnownCount {
        QString fromClause;
        QString whereClause;
        QVariantMap whereParams;
        int count = 0;
        Stamp stamp;
    };
    std::optional<KnownCount> m_known;
    // Whether the known count is of this view's condition, in the state `now`.
    bool knownCountHolds(const Stamp &now) const;
    // A count started in another thread, and the state it counts.
    struct AheadCount {
        BackgroundCount *counter = nullptr;
        Stamp stamp;
    };
    std::optional<AheadCount> m_ahead;
    QString countText() const;
};

// Whether the SQL text names the column (as a whole word, any case).
bool mentions(const QString &text, const QString &name);

} // namespace db::detail
