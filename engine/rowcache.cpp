#include "rowcache_p.h"

#include "engineerrors.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace db::detail {

bool mentions(const QString &text, const QString &name)
{
    if (name.isEmpty())
        return false;
    auto wordChar = [](QChar c) { return c.isLetterOrNumber() || c == QLatin1Char('_'); };
    for (qsizetype at = text.indexOf(name, 0, Qt::CaseInsensitive); at >= 0;
         at = text.indexOf(name, at + 1, Qt::CaseInsensitive)) {
        const qsizetype end = at + name.size();
        if ((at == 0 || !wordChar(text.at(at - 1))) && (end >= text.size() || !wordChar(text.at(end))))
            return true;
    }
    return false;
}

RowCache::RowCache(int pageSize, int maxPages) : m_pageSize(qMax(1, pageSize)), m_maxPages(qMax(1, maxPages)) {}

void RowCache::setConnection(std::function<sqlite3 *()> connection) { m_connection = std::move(connection); }
void RowCache::setBeforeReading(std::function<void()> beforeReading) { m_beforeReading = std::move(beforeReading); }

sqlite3 *RowCache::reading()
{
    if (m_held) {
        m_held = false;
        if (m_beforeReading)
            m_beforeReading();
    }
    return handle();
}

void RowCache::hold(const Page &rows, int heldCount, int count)
{
    forgetRows();
    heldCount = qMin(qMin(heldCount, count), m_pageSize);
    if (heldCount > 0) {
        // Copied into the room of a page held before: an open of a small result allocates little.
        Page &page = pageFor(0);
        const size_t cells = size_t(heldCount) * size_t(m_view.columns);
        page.cells.assign(rows.cells.begin(), rows.cells.begin() + qMin(cells, rows.cells.size()));
        page.bytes.assign(rows.bytes.begin(), rows.bytes.begin() + rows.used);
        page.used = rows.used;
        page.loaded.assign(size_t(heldCount), true);
    }
    m_ids.resize(count);
    for (int i = 0; i < count; ++i)
        m_ids[i] = i + 1;
    finish();
    ++m_generation;
    m_held = true;
}

void RowCache::reset(const ViewQuery &view)
{
    clearRows();
    m_view = view;
    prepareReading();
}

std::optional<RowCache::Stamp> RowCache::stamp() const
{
    sqlite3 *connection = handle();
    if (!sqlite3_get_autocommit(connection))
        return std::nullopt;
    // Two plain pragmas, kept prepared: the same through the pragmas' table functions is prepared
    // again on every step.
    Statement data(connection, QStringLiteral("PRAGMA data_version"));
    const qint64 schema = readSchemaVersion(connection);
    if (!data.step() || schema < 0)
        return std::nullopt;
    return Stamp{data.int64(0), schema, sqlite3_total_changes64(connection)};
}

void RowCache::clear()
{
    clearRows();
    m_known.reset();
}

void RowCache::clearRows()
{
    releaseStatements();
    forgetRows();
}

void RowCache::rebind(const QVariantMap &whereParams)
{
    // Every reader binds the view's parameters each time it reads: none depends on their values.
    m_view.whereParams = whereParams;
    forgetRows();
}

void RowCache::forgetRows()
{
    ++m_generation;
    m_held = false;
    m_lastKey.clear();
    m_resume.finalize();
    m_resumeNext = -1;
    m_lastWindowEnd = -1;
    m_deferredFrom = -1;
    m_ids.clear();
    m_positions.clear();
    m_complete = false;
    m_count = -1;
    m_ahead.reset();
    // The blocks of one page are kept: a detail following its master reads a few rows each time. Its one
    // page is the last one used, dropped by its number rather than by walking the table's room.
    if (m_pages.size() == 1 && m_lastPage) {
        m_spare.reuse(std::move(*m_lastPage));
        m_pages.remove(m_lastPageNumber);
    } else if (!m_pages.isEmpty()) {
        m_spare.reuse(std::move(m_pages.begin().value()));
        m_pages.removeIf([](const auto &) { return true; }); // keeps the table's room
    }
    m_lastPage = nullptr;
}

void RowCache::releaseStatements()
{
    for (Statement &statement : m_idReader)
        statement.finalize();
    for (Statement &statement : m_rowReader)
        statement.finalize();
    m_rowStatement.finalize();
    m_oneRowStatement.finalize();
    m_resume.finalize();
    m_resumeNext = -1;
}

QList<int> RowCache::pagesHeld() const
{
    QList<int> held = m_pages.keys();
    std::sort(held.begin(), held.end());
    return held;
}

namespace {

// An unquoted name of ASCII letters, digits and underscores, or a quoted one without quotes inside.
bool plainName(QStringView name)
{
    if (name.size() >= 3 && name.front() == QLatin1Char('"') && name.back() == QLatin1Char('"'))
        return !name.mid(1, name.size() - 2).contains(QLatin1Char('"'));
    auto word = [](QChar c) {
        return c.unicode() < 128 && (c.isLetterOrNumber() || c == QLatin1Char('_'));
    };
    return !name.isEmpty() && std::all_of(name.begin(), name.end(), word);
}

// An order expression the cache can continue after: a plain column, perhaps with the table's alias.
// (Read on every new order, so it is checked by hand rather than by a regular expression.)
bool plainColumn(const QString &expression)
{
    const QStringView trimmed = QStringView(expression).trimmed();
    const qsizetype dot = trimmed.indexOf(QLatin1Char('.'));
    const bool plain = plainName(trimmed)
                       || (dot > 0 && !trimmed.left(dot).contains(QLatin1Char('"')) && plainName(trimmed.left(dot))
                           && plainName(trimmed.mid(dot + 1)));
    if (!plain)
        return false;
    for (const QString &word : {QStringLiteral("DESC"), QStringLiteral("ASC"), QStringLiteral("COLLATE"),
                                QStringLiteral("NULLS"), QStringLiteral("CASE")}) {
        if (mentions(expression, word))
            return false;
    }
    return true;
}

} // namespace

void RowCache::prepareReading()
{
    m_keyColumns.clear();
    m_byOffset = false;
    for (const QString &expression : std::as_const(m_view.orderBy)) {
        if (!plainColumn(expression)) {
            m_byOffset = true;
            m_keyColumns.clear();
            break;
        }
        m_keyColumns.append(expression.trimmed());
    }
}

// The statement that reads the view on after the known ids: from the start, after the last known key
// (the order's values and the row id), or - for an order that cannot be continued by key - after as many
// rows as are known. Each reading ends its statement, so no read is held open between calls.
Statement &RowCache::readerFor(bool withRows)
{
    const bool fromStart = m_ids.isEmpty() && m_lastKey.isEmpty();
    bool hasNull = false;
    for (const QVariant &value : std::as_const(m_lastKey))
        hasNull = hasNull || value.isNull();
    const int kind = fromStart ? 0 : (m_byOffset ? 2 : (hasNull ? 3 : 1));
    Statement &statement = withRows ? m_rowReader[kind] : m_idReader[kind];
    // A statement once prepared is read again with new values (a detail following its master reads
    // through the same one each time); only the statement after a key with nulls is spelt out anew.
    if (!statement.isValid() || kind == 3)
        statement = Statement(reading(), readerText(withRows, kind));
    QVariantMap params = m_view.whereParams;
    for (int i = 0; i < m_lastKey.size(); ++i)
        params.insert(QStringLiteral("bike_k%1").arg(i), m_lastKey.at(i));
    if (kind == 2)
        params.insert(QStringLiteral("bike_o"), m_ids.size());
    statement.reset();
    statement.bindNamed(params);
    return statement;
}

QString RowCache::readerText(bool withRows, int kind) const
{
    QStringList selected{m_view.rowidExpr};
    selected += m_keyColumns;
    if (withRows)
        selected.append(m_view.selectList);
    QString condition;
    if (kind == 1 || kind == 3) {
        QStringList keys = m_keyColumns;
        keys.append(m_view.rowidExpr);
        if (kind == 1) {
            QStringList marks;
            for (int i = 0; i < keys.size(); ++i)
                marks.append(QStringLiteral(":bike_k%1").arg(i));
            condition = QStringLiteral("(%1) > (%2)").arg(keys.join(QLatin1String(", ")), marks.join(QLatin1String(", ")));
        } else {
            // Nulls sort first and compare as unknown: the order is spelled out column by column.
            QStringList alternatives;
            for (int i = 0; i < keys.size(); ++i) {
                QStringList parts;
                for (int j = 0; j < i; ++j)
                    parts.append(QStringLiteral("%1 IS :bike_k%2").arg(keys.at(j)).arg(j));
                parts.append(m_lastKey.at(i).isNull() ? QStringLiteral("%1 IS NOT NULL").arg(keys.at(i))
                                                      : QStringLiteral("%1 > :bike_k%2").arg(keys.at(i)).arg(i));
                alternatives.append(QLatin1Char('(') + parts.join(QLatin1String(" AND ")) + QLatin1Char(')'));
            }
            condition = alternatives.join(QLatin1String(" OR "));
        }
    }
    QString where = m_view.whereClause;
    if (!condition.isEmpty())
        where = (where.isEmpty() ? QStringLiteral(" WHERE ") : where + QLatin1String(" AND ")) + QLatin1Char('(')
                + condition + QLatin1Char(')');
    return QStringLiteral("SELECT %1 FROM %2%3%4%5")
        .arg(selected.join(QLatin1String(", ")), m_view.fromClause, where, m_view.orderClause,
             kind == 2 ? QStringLiteral(" LIMIT -1 OFFSET :bike_o") : QString());
}

// Reads the view's ids up to index `upTo` (or to the end when upTo < 0). The rows of page `loadPage` are
// kept as they pass; the ids before that page are read through a lighter statement without the rows.
void RowCache::fetchIds(int upTo, int loadPage)
{
    if (m_complete)
        return;
    if (loadPage >= 0 && m_ids.size() < qsizetype(loadPage) * m_pageSize)
        read(false, loadPage * m_pageSize - 1, -1);
    read(loadPage >= 0, upTo, loadPage);
}

void RowCache::read(bool withRows, int upTo, int loadPage)
{
    if (m_complete || (upTo >= 0 && m_ids.size() > upTo))
        return;
    Statement &reader = readerFor(withRows);
    sqlite3_stmt *s = reader.handle();
    const int keys = int(m_keyColumns.size()) + 1;
    const int before = int(m_ids.size());
    try {
        bool onRow = false;
        while (upTo < 0 || m_ids.size() <= upTo) {
            if (!reader.step()) {
                finish();
                onRow = false;
                break;
            }
            onRow = true;
            const int index = int(m_ids.size());
            m_ids.append(sqlite3_column_int64(s, 0));
            if (withRows && index / m_pageSize == loadPage)
                storeFrom(s, index, keys);
        }
        // The key the next reading continues after: that of the last row read, taken while the
        // statement is still on it rather than converted for every row that passes.
        if (onRow && !m_byOffset) {
            m_lastKey.resize(keys);
            for (int k = 1; k < keys; ++k)
                m_lastKey[k - 1] = columnValue(s, k);
            m_lastKey[keys - 1] = sqlite3_column_int64(s, 0);
        }
    } catch (...) {
        reader.reset();
        // The ids read since the last key are dropped, so that the next reading does not repeat them.
        if (!m_byOffset && m_ids.size() > before) {
            m_ids.resize(before);
            m_positions.clear();
            idsChangedFrom(before);
        }
        throw;
    }
    reader.reset();
}

void RowCache::finish()
{
    m_complete = true;
    m_count = int(m_ids.size());
}

bool RowCache::idExists(int index)
{
    if (index < m_ids.size())
        return index >= 0;
    fetchIds(index + 4095, -1);
    return index < m_ids.size();
}

void RowCache::readAllIds() { fetchIds(-1, -1); }

Page &RowCache::pageFor(int page)
{
    if (m_lastPage && m_lastPageNumber == page) {
        m_lastPage->lastUse = ++m_useCounter;
        return *m_lastPage;
    }
    auto it = m_pages.find(page);
    if (it == m_pages.end()) {
        Page fresh;
        if (m_pages.size() >= m_maxPages) {
            auto oldest = m_pages.begin();
            for (auto p = m_pages.begin(); p != m_pages.end(); ++p) {
                if (p.value().lastUse < oldest.value().lastUse)
                    oldest = p;
            }
            // The oldest page's blocks are taken over, which spares their allocations.
            fresh.reuse(std::move(oldest.value()));
            m_pages.erase(oldest);
        } else {
            fresh.reuse(std::move(m_spare));
        }
        ++m_generation; // a page's blocks were taken over
        it = m_pages.emplace(page, std::move(fresh));
    }
    it->lastUse = ++m_useCounter;
    m_lastPage = &*it;
    m_lastPageNumber = page;
    return *it;
}

namespace {

QVariant cellValue(const Cell &cell, const char *bytes)
{
    switch (cell.type) {
    case Cell::Integer:
        return QVariant(qlonglong(cell.integer));
    case Cell::Float:
        return QVariant(cell.real);
    case Cell::Text: {
        // Built in place: the text is not copied into the variant.
        QVariant value(QMetaType::fromType<QString>());
        *static_cast<QString *>(value.data()) = QString::fromUtf8(bytes + cell.offset, cell.length);
        return value;
    }
    case Cell::Blob:
        return QVariant(QByteArray(bytes + cell.offset, cell.length));
    case Cell::Null:
        break;
    }
    return {};
}

} // namespace

QVariant Page::value(qsizetype index) const { return cellValue(cells[size_t(index)], bytes.data()); }

qsizetype Page::store(const char *data, qsizetype length)
{
    const qsizetype at = used;
    if (qsizetype(bytes.size()) < at + length)
        bytes.resize(size_t(qMax(qsizetype(2 * bytes.size()), at + length + 4096)));
    if (length > 0)
        std::memcpy(bytes.data() + at, data, size_t(length));
    used = at + length;
    return at;
}

Cell *Page::rowCells(size_t slot, int columns)
{
    const size_t end = (slot + 1) * size_t(columns);
    if (cells.size() < end)
        cells.resize(end);
    if (loaded.size() <= slot)
        loaded.resize(slot + 1, false);
    return cells.data() + slot * size_t(columns);
}

void Page::reuse(Page &&other)
{
    cells = std::move(other.cells);
    bytes = std::move(other.bytes);
    loaded = std::move(other.loaded);
    cells.clear();
    loaded.clear();
    used = 0;
    other.cells.clear();
    other.bytes.clear();
    other.loaded.clear();
    other.used = 0;
}

void Page::clear()
{
    cells.clear();
    loaded.clear();
    used = 0;
}

void RowView::clear()
{
    m_cells.clear();
    m_bytes.clear();
    m_cellAt = nullptr;
    m_bytesAt = nullptr;
    m_size = 0;
}

void RowView::assign(const Page &page, qsizetype first, int columns)
{
    m_cells.assign(page.cells.begin() + first, page.cells.begin() + first + columns);
    m_cellAt = m_cells.data();
    m_size = columns;
    // A row's texts were stored one after another: their span is copied at once and the offsets moved.
    qsizetype from = -1;
    qsizetype to = 0;
    for (const Cell &cell : m_cells) {
        if (cell.type == Cell::Text || cell.type == Cell::Blob) {
            if (from < 0 || cell.offset < from)
                from = cell.offset;
            to = qMax(to, qsizetype(cell.offset) + cell.length);
        }
    }
    if (from < 0) {
        m_bytes.clear();
        m_bytesAt = m_bytes.data();
        return;
    }
    m_bytes.assign(page.bytes.begin() + from, page.bytes.begin() + to);
    m_bytesAt = m_bytes.data();
    for (Cell &cell : m_cells) {
        if (cell.type == Cell::Text || cell.type == Cell::Blob)
            cell.offset -= from;
    }
}

RowView &RowView::operator=(const RowView &other)
{
    if (this == &other)
        return *this;
    m_cells = other.m_cells;
    m_bytes = other.m_bytes;
    const bool owned = other.m_size > 0 && other.m_cellAt == other.m_cells.data();
    m_cellAt = owned ? m_cells.data() : other.m_cellAt;
    m_bytesAt = owned ? m_bytes.data() : other.m_bytesAt;
    m_size = other.m_size;
    return *this;
}

void RowView::borrow(const Page &page, qsizetype first, int columns)
{
    m_cellAt = page.cells.data() + first;
    m_bytesAt = page.bytes.data();
    m_size = columns;
}

QVariant RowView::value(int column) const
{
    return inRange(column) ? cellValue(m_cellAt[column], m_bytesAt) : QVariant();
}

Row RowView::toRow() const
{
    Row row;
    row.reserve(size());
    for (int c = 0; c < size(); ++c)
        row.append(value(c));
    return row;
}

// Stores the statement's current row (its values from column `first` on) as the row at `index`.
void RowCache::storeFrom(sqlite3_stmt *statement, int index, int first)
{
    ++m_generation; // the page's cells and bytes may move as it grows
    pageFor(index / m_pageSize).storeRow(size_t(index % m_pageSize), m_view.columns, statement, first);
}

void Page::storeRow(size_t slot, int columns, sqlite3_stmt *statement, int first)
{
    Cell *cells = rowCells(slot, columns);
    for (int c = 0; c < columns; ++c) {
        Cell &cell = cells[c];
        const int column = c + first;
        switch (sqlite3_column_type(statement, column)) {
        case SQLITE_INTEGER:
            cell.type = Cell::Integer;
            cell.integer = sqlite3_column_int64(statement, column);
            break;
        case SQLITE_FLOAT:
            cell.type = Cell::Float;
            cell.real = sqlite3_column_double(statement, column);
            break;
        case SQLITE_TEXT: {
            const char *data = reinterpret_cast<const char *>(sqlite3_column_text(statement, column));
            cell.type = Cell::Text;
            cell.length = sqlite3_column_bytes(statement, column);
            cell.offset = store(data, cell.length);
            break;
        }
        case SQLITE_BLOB: {
            const char *data = static_cast<const char *>(sqlite3_column_blob(statement, column));
            cell.type = Cell::Blob;
            cell.length = sqlite3_column_bytes(statement, column);
            cell.offset = store(data, cell.length);
            break;
        }
        default:
            cell.type = Cell::Null;
            break;
        }
    }
    loaded[slot] = true;
}

void RowCache::offerRow(int index, const Page &from, size_t slot)
{
    const int columns = m_view.columns;
    if (columns == 0 || index < 0 || index >= m_ids.size() || !from.isLoaded(slot))
        return;
    Page &page = pageFor(index / m_pageSize);
    const size_t at = size_t(index % m_pageSize);
    if (page.isLoaded(at))
        return;
    ++m_generation;
    Cell *cells = page.rowCells(at, columns);
    const Cell *source = from.cells.data() + slot * size_t(columns);
    for (int c = 0; c < columns; ++c) {
        cells[c] = source[c];
        if (source[c].type == Cell::Text || source[c].type == Cell::Blob)
            cells[c].offset = page.store(from.bytes.data() + source[c].offset, source[c].length);
    }
    page.loaded[at] = true;
}

bool RowCache::exists(int index)
{
    if (index < 0)
        return false;
    if (index < m_ids.size())
        return true;
    const int page = index / m_pageSize;
    int upTo = qMin(index + m_pageSize, (page + 1) * m_pageSize - 1);
    // A view just opened reads its first rows only: a card shows one record and a grid a screenful; the
    // rest of the page is read on from the last key when asked for.
    constexpr int kFirstRows = 32;
    if (index == 0 && m_ids.isEmpty())
        upTo = qMin(upTo, qMax(m_rowsShown, kFirstRows));
    fetchIds(upTo, page);
    return index < m_ids.size();
}

bool RowCache::existsDeferringRows(int index)
{
    if (index < 0)
        return false;
    if (index < m_ids.size())
        return true;
    if (!m_view.orderBy.isEmpty() || m_byOffset)
        return exists(index);
    const int page = index / m_pageSize;
    if (m_ids.size() < qsizetype(page) * m_pageSize)
        read(false, page * m_pageSize - 1, -1);
    const int from = int(m_ids.size());
    read(false, qMin(index + m_pageSize, (page + 1) * m_pageSize - 1), -1);
    if (m_ids.size() > from && from / m_pageSize == page)
        m_deferredFrom = from;
    return index < m_ids.size();
}

int RowCache::countUpTo(int limit)
{
    if (limit <= 0)
        return 0;
    if (m_ids.size() >= limit)
        return limit;
    if (!m_complete && m_count < 0 && m_view.orderBy.isEmpty()) {
        fetchIds(limit - 1, -1);
        return qMin(int(m_ids.size()), limit);
    }
    return qMin(count(), limit);
}

bool RowCache::knownCountHolds(const Stamp &now) const
{
    return m_known && now == m_known->stamp && m_known->fromClause == m_view.fromClause
        && m_known->whereClause == m_view.whereClause && m_known->whereParams == m_view.whereParams;
}

QString RowCache::countText() const
{
    return QStringLiteral("SELECT count(*) FROM %1%2").arg(m_view.fromClause, m_view.whereClause);
}

void RowCache::countAhead(BackgroundCount &counter)
{
    if (m_complete || m_count >= 0 || m_ahead)
        return;
    const std::optional<Stamp> now = stamp();
    if (!now || knownCountHolds(*now))
        return;
    counter.start(countText(), m_view.whereParams);
    m_ahead = AheadCount{&counter, *now};
}

int RowCache::count()
{
    if (m_complete)
        return int(m_ids.size());
    if (m_count < 0) {
        // Stamped before counting: a change committed meanwhile makes the stamp differ later on.
        const std::optional<Stamp> now = stamp();
        if (now && knownCountHolds(*now)) {
            m_count = m_known->count;
            return m_count;
        }
        // A count of another thread holds while the database is as it was when that count began.
        std::optional<qint64> counted;
        if (const std::optional<AheadCount> ahead = std::exchange(m_ahead, std::nullopt)) {
            counted = ahead->counter->take(countText(), m_view.whereParams);
            if (!now || *now != ahead->stamp)
                counted.reset();
        }
        if (!counted) {
            Statement counter(reading(), countText());
            counter.bindNamed(m_view.whereParams);
            counted = counter.step() ? counter.int64(0) : 0;
        }
        m_count = int(*counted);
        m_known.reset();
        if (now)
            m_known = KnownCount{m_view.fromClause, m_view.whereClause, m_view.whereParams, m_count, *now};
    }
    return m_count;
}

QVariant RowCache::value(int index, int column)
{
    if (column < 0 || column >= m_view.columns)
        return {};
    const Page &page = loadedPage(index);
    return page.value(qsizetype(index % m_pageSize) * m_view.columns + column);
}

RowView RowCache::row(int index)
{
    RowView view;
    if (m_view.columns > 0) {
        const Page &page = loadedPage(index);
        view.assign(page, qsizetype(index % m_pageSize) * m_view.columns, m_view.columns);
    }
    return view;
}

void RowCache::readRow(int index, RowView &into)
{
    if (m_view.columns == 0) {
        into.clear();
        return;
    }
    const Page &page = loadedPage(index);
    into.borrow(page, qsizetype(index % m_pageSize) * m_view.columns, m_view.columns);
}

const Page &RowCache::loadedPage(int index)
{
    const int page = index / m_pageSize;
    const size_t slot = size_t(index % m_pageSize);
    if (pageFor(page).isLoaded(slot))
        return pageFor(page);
    if (index >= m_ids.size())
        fetchIds((page + 1) * m_pageSize - 1, page);
    if (pageFor(page).isLoaded(slot))
        return pageFor(page);
    // The rows whose ids a move read without them: read on from the first of them, as the move would have.
    if (m_deferredFrom >= 0 && m_deferredFrom / m_pageSize == page && index >= m_deferredFrom) {
        const int from = std::exchange(m_deferredFrom, -1);
        if (from < m_ids.size() && resumeRows(from, page) && pageFor(page).isLoaded(slot))
            return pageFor(page);
    }
    // In row-id order (integer keys, query results) the passed rows are read on with a range scan.
    if (m_view.orderBy.isEmpty() && (index == m_resumeNext || index == m_lastWindowEnd) && resumeRows(index, page))
        return pageFor(page);
    // Reading on from the last window takes a whole window; a single jump (a search) takes a screenful,
    // or the row alone when no view said how many it shows (a card): a move on from there reads on.
    constexpr int kWindow = 64;
    const int window = index == m_lastWindowEnd ? kWindow : qBound(1, m_rowsShown, kWindow);
    const int last = qMin(qMin(int(m_ids.size()), (page + 1) * m_pageSize), index + window);
    m_lastWindowEnd = last;
    QHash<qint64, int> wanted;
    {
        const Page &filled = pageFor(page);
        for (int i = index; i < last; ++i) {
            if (!filled.isLoaded(size_t(i % m_pageSize)))
                wanted.insert(m_ids.at(i), i);
        }
    }
    // One row is read by its id alone; more with one statement that lists their ids (SQLite builds a
    // table of the list, which costs more than the row itself when there is one).
    Statement &reader = wanted.size() == 1 ? m_oneRowStatement : m_rowStatement;
    if (!reader.isValid()) {
        QStringList marks;
        for (int i = 1; i <= (wanted.size() == 1 ? 1 : kWindow); ++i)
            marks.append(QStringLiteral("?%1").arg(i));
        reader = Statement(reading(), QStringLiteral("SELECT %1, %2 FROM %3 WHERE %1 IN (%4)")
                                          .arg(m_view.rowidExpr, m_view.selectList, m_view.fromClause,
                                               marks.join(QLatin1String(", "))));
    }
    reader.reset();
    int mark = 0;
    for (auto w = wanted.cbegin(); w != wanted.cend(); ++w)
        reader.bind(++mark, w.key());
    sqlite3_stmt *statement = reader.handle();
    try {
        while (reader.step()) {
            const int at = wanted.value(sqlite3_column_int64(statement, 0), -1);
            if (at >= 0)
                storeFrom(statement, at, 1);
        }
    } catch (...) {
        reader.reset();
        throw;
    }
    reader.reset();
    // A row deleted meanwhile reads as empty values.
    ++m_generation;
    Page &filled = pageFor(page);
    for (int i = index; i < last; ++i) {
        const size_t at = size_t(i % m_pageSize);
        if (!filled.isLoaded(at)) {
            Cell *cells = filled.rowCells(at, m_view.columns);
            for (int c = 0; c < m_view.columns; ++c)
                cells[c] = Cell();
            filled.loaded[at] = true;
        }
    }
    return filled;
}

// Reads the rows from `index` to the end of its page with one forward range statement, continued page by
// page while the reader goes on. False when the rows are not where the ids say.
bool RowCache::resumeRows(int index, int page)
{
    if (!m_resume.isValid()) {
        m_resume = Statement(reading(), QStringLiteral("SELECT %1, %2 FROM %3%4 %5 %1 >= :bike_r ORDER BY %1")
                                           .arg(m_view.rowidExpr, m_view.selectList, m_view.fromClause, m_view.whereClause,
                                                m_view.whereClause.isEmpty() ? QStringLiteral("WHERE") : QStringLiteral("AND")));
    }
    QVariantMap params = m_view.whereParams;
    params.insert(QStringLiteral("bike_r"), m_ids.at(index));
    m_resume.reset();
    m_resume.bindNamed(params);
    const int last = qMin(int(m_ids.size()), (page + 1) * m_pageSize);
    sqlite3_stmt *statement = m_resume.handle();
    bool whole = true;
    int i = index;
    try {
        for (; i < last; ++i) {
            if (!m_resume.step() || sqlite3_column_int64(statement, 0) != m_ids.at(i)) {
                whole = false;
                break;
            }
            storeFrom(statement, i, 1);
        }
    } catch (...) {
        m_resume.reset();
        throw;
    }
    m_resume.reset();
    m_resumeNext = whole ? last : -1;
    return whole || i > index;
}

int RowCache::positionOf(qint64 rowId, int from)
{
    from = qMax(0, from);
    // A short stretch is walked; a long view is looked up in the position index, which costs a pass over
    // the ids once instead of one per search.
    constexpr int kWalked = 2048;
    auto search = [&](int begin) {
        if (m_ids.size() - begin <= kWalked && m_positions.isEmpty()) {
            for (int i = begin; i < m_ids.size(); ++i) {
                if (m_ids.at(i) == rowId)
                    return i;
            }
            return -1;
        }
        m_positions.extend(m_ids);
        const int at = m_positions.find(m_ids, rowId);
        return at >= from ? at : -1;
    };
    // A view read from its start (a new order) is shown next from its top or from the row looked for,
    // which is often among the first: the ids of the first screen come with their values.
    if (m_ids.isEmpty() && !m_complete && m_rowsShown > 0)
        fetchIds(qMin(m_rowsShown, m_pageSize) - 1, 0);
    int found = search(from);
    // Ids are read in growing steps: a row near the top (the current record kept through a new order)
    // is found without reading thousands of ids.
    int step = 256;
    while (found < 0 && !m_complete) {
        const int before = int(m_ids.size());
        fetchIds(before + step - 1, -1);
        step = qMin(step * 2, 4096);
        found = search(qMax(before, from));
    }
    return found;
}

void PositionIndex::clear()
{
    m_slots.clear();
    m_indexed = 0;
}

size_t PositionIndex::slotOf(qint64 rowId) const
{
    // Fibonacci hashing: row ids are often consecutive, the product spreads them over the table.
    return size_t((quint64(rowId) * 0x9E3779B97F4A7C15ULL) >> 32) & (m_slots.size() - 1);
}

void PositionIndex::insert(const QVector<qint64> &ids, int position)
{
    size_t slot = slotOf(ids.at(position));
    while (m_slots[slot] >= 0)
        slot = (slot + 1) & (m_slots.size() - 1);
    m_slots[slot] = position;
}

void PositionIndex::extend(const QVector<qint64> &ids)
{
    const int count = int(ids.size());
    if (count == m_indexed)
        return;
    if (size_t(count) * 10 > m_slots.size() * 7) {
        size_t size = 1024;
        while (size * 7 < size_t(count) * 10)
            size *= 2;
        m_slots.assign(size, -1);
        m_indexed = 0;
    }
    for (int i = m_indexed; i < count; ++i)
        insert(ids, i);
    m_indexed = count;
}

int PositionIndex::find(const QVector<qint64> &ids, qint64 rowId) const
{
    if (m_slots.empty())
        return -1;
    for (size_t slot = slotOf(rowId);; slot = (slot + 1) & (m_slots.size() - 1)) {
        const qint32 position = m_slots[slot];
        if (position < 0)
            return -1;
        if (position < m_indexed && ids.at(position) == rowId)
            return position;
    }
}

void RowCache::forget(int index)
{
    ++m_generation;
    const auto page = m_pages.find(index / m_pageSize);
    if (page != m_pages.end() && page->isLoaded(size_t(index % m_pageSize)))
        page->loaded[size_t(index % m_pageSize)] = false;
}

// The known ids changed from `index` on: the pages from there and the statements that follow the ids are
// dropped (a statement restarted skips the known ids, which still begin the view).
void RowCache::idsChangedFrom(int index)
{
    ++m_generation;
    for (auto page = m_pages.begin(); page != m_pages.end();) {
        if (page.key() >= index / m_pageSize)
            page = m_pages.erase(page);
        else
            ++page;
    }
    m_lastPage = nullptr;
    m_resumeNext = -1;
    m_lastWindowEnd = -1;
    m_deferredFrom = -1;
}

void RowCache::remove(int index)
{
    m_ids.remove(index);
    m_positions.clear();
    if (!m_complete && m_count > 0)
        --m_count;
    m_known.reset();
    idsChangedFrom(index);
}

int RowCache::place(qint64 rowId)
{
    sqlite3 *connection = reading();
    {
        QVariantMap params = m_view.whereParams;
        params.insert(QStringLiteral("bike_p"), rowId);
        const QString condition = m_view.whereClause.isEmpty() ? QString()
                                                               : QStringLiteral(" AND (%1)").arg(m_view.whereClause.mid(7));
        Statement inView(connection, QStringLiteral("SELECT 1 FROM %1 WHERE %2 = :bike_p%3")
                                         .arg(m_view.fromClause, m_view.rowidExpr, condition));
        inView.bindNamed(params);
        if (!inView.step())
            return -1;
    }
    // after(i): whether the known row at i comes after the new row in the order. Only plain ascending
    // columns compare as one row value; another order (a query's DESC, COLLATE, ...) reads the ids again.
    Statement compare;
    if (!m_view.orderBy.isEmpty()) {
        for (const QString &word : {QStringLiteral("DESC"), QStringLiteral("ASC"), QStringLiteral("COLLATE"),
                                    QStringLiteral("NULLS"), QStringLiteral("CASE")}) {
            if (mentions(m_view.orderTuple, word))
                return -2;
        }
        if (m_view.orderTuple.contains(QLatin1Char('(')))
            return -2;
        compare = Statement(connection, QStringLiteral("SELECT (%1) > (SELECT %1 FROM %2 WHERE %3 = ?1) FROM %2 WHERE %3 = ?2")
                                            .arg(m_view.orderTuple, m_view.fromClause, m_view.rowidExpr));
    }
    bool failed = false;
    auto after = [&](int i) {
        if (!compare.isValid())
            return m_ids.at(i) > rowId;
        compare.reset(); // clears the bindings too
        compare.bind(1, rowId);
        compare.bind(2, m_ids.at(i));
        if (!compare.step() || sqlite3_column_type(compare.handle(), 0) == SQLITE_NULL) {
            failed = true; // a row gone meanwhile, or null order values
            return false;
        }
        return compare.int64(0) != 0;
    };
    int low = 0;
    int high = int(m_ids.size());
    while (low < high && !failed) {
        const int middle = low + (high - low) / 2;
        if (after(middle))
            high = middle;
        else
            low = middle + 1;
    }
    if (failed)
        return -2;
    if (low == m_ids.size() && !m_complete) {
        idsChangedFrom(low);
        return positionOf(rowId, low);
    }
    m_ids.insert(low, rowId);
    m_positions.clear();
    if (!m_complete && m_count >= 0)
        ++m_count;
    if (m_complete)
        m_count = int(m_ids.size());
    m_known.reset();
    idsChangedFrom(low);
    return low;
}

} // namespace db::detail
