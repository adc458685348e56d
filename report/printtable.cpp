/*
 * Reads one SQLite table record by record in row-id order for the report windows, keeping one page
 * of rows in memory, and adds and later removes blank rows at its head. Statement wraps prepare,
 * bind, step and finalise on the table's connection and turns each SQLite error into a
 * DatabaseError that names the table. The PrintTable constructor opens the database and reads the
 * table's name and columns. load fills the page cache on demand for eof and value, either reading
 * on after the last row id or jumping with OFFSET. insertBlanks and removeBlanks call changed,
 * which drops the cache and the count so the next read starts over.
 */
#include "printtable.h"

#include "database.h"
#include "engineerrors.h"

#include <sqlite3.h>

namespace {

// Makes an SQL identifier: each double quote is doubled and the whole is enclosed in quotes, so
// a"b becomes "a""b".
QString quoted(const QString &name)
{
    QString text = name;
    text.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + text + QLatin1Char('"');
}

// One statement on the table's connection, finalised when it goes, so that no read stays open.
class Statement {
public:
    // The UTF-8 byte length is passed so SQLite reads exactly the converted text; a prepare error
    // throws from the constructor.
    Statement(sqlite3 *connection, const QString &sql)
        : m_connection(connection)
    {
        const QByteArray text = sql.toUtf8();
        if (sqlite3_prepare_v2(connection, text.constData(), int(text.size()), &m_statement, nullptr) != SQLITE_OK)
            fail();
    }
    ~Statement() { sqlite3_finalize(m_statement); }
    Statement(const Statement &) = delete;
    Statement &operator=(const Statement &) = delete;

    // Only QString values are bound as text; every other type is bound as a 64-bit integer through
    // toLongLong. SQLITE_TRANSIENT makes SQLite copy the text, which matters because the UTF-8
    // buffer is a temporary that ends with this statement.
    void bind(int index, const QVariant &value)
    {
        const int rc = value.typeId() == QMetaType::QString
                           ? sqlite3_bind_text(m_statement, index, value.toString().toUtf8().constData(), -1, SQLITE_TRANSIENT)
                           : sqlite3_bind_int64(m_statement, index, value.toLongLong());
        if (rc != SQLITE_OK)
            fail();
    }
    // True for each row, false once the statement is done, and a throw for any other result, so
    // callers can simply loop while step() is true.
    bool step()
    {
        const int rc = sqlite3_step(m_statement);
        if (rc == SQLITE_ROW)
            return true;
        if (rc != SQLITE_DONE)
            fail();
        return false;
    }
    // Needed before binding and stepping the same statement again, as the insert and delete loops
    // do.
    void reset() { sqlite3_reset(m_statement); }
    qint64 int64(int column) const { return sqlite3_column_int64(m_statement, column); }
    // Text takes the default branch; an empty text becomes a null QVariant, so an empty value and
    // SQL NULL read the same.
    QVariant value(int column) const
    {
        switch (sqlite3_column_type(m_statement, column)) {
        case SQLITE_NULL: return {};
        case SQLITE_INTEGER: return QVariant::fromValue<qlonglong>(sqlite3_column_int64(m_statement, column));
        case SQLITE_FLOAT: return sqlite3_column_double(m_statement, column);
        default: {
            const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(m_statement, column));
            const QString s = QString::fromUtf8(text, sqlite3_column_bytes(m_statement, column));
            return s.isEmpty() ? QVariant() : QVariant(s);
        }
        }
    }

private:
    [[noreturn]] void fail()
    {
        throw db::DatabaseError(QStringLiteral("%1 を読み書きできません: %2")
                                    .arg(PrintTable::tableFileName(), QString::fromUtf8(sqlite3_errmsg(m_connection))));
    }
    sqlite3 *m_connection;
    sqlite3_stmt *m_statement = nullptr;
};

} // namespace

// If the table is missing, the database is closed before the throw because a constructor that
// throws never runs the destructor.
PrintTable::PrintTable(const QString &aliasName)
    : m_database(std::make_unique<db::Database>())
{
    m_database->setAliasName(aliasName);
    m_database->open();
    const QString table = m_database->resolveTableOrEmpty(tableFileName());
    if (table.isEmpty()) {
        m_database->close();
        throw db::TableNotFoundError(
            QStringLiteral("印刷するデータの表 %1 がデータベース %2 にありません。").arg(tableFileName(), aliasName));
    }
    m_table = quoted(table);
    Statement info(m_database->handle(), QStringLiteral("PRAGMA table_info(%1)").arg(m_table));
    while (info.step())
        m_fields.append(info.value(1).toString());
}

PrintTable::~PrintTable()
{
    // removeBlanks can throw a DatabaseError, and an exception must not leave a destructor.
    try {
        removeBlanks();
    } catch (...) {
        // The blanks stay for the program's next copy into the table, which replaces it whole.
    }
    m_database->close();
}

int PrintTable::fieldIndex(const QString &name) const
{
    for (int i = 0; i < m_fields.size(); ++i) {
        // Case-insensitive linear search; the first match wins.
        if (m_fields[i].compare(name, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

void PrintTable::requireFields(const QStringList &names) const
{
    for (const QString &name : names) {
        if (!hasField(name))
            throw db::FieldNotFoundError(QStringLiteral("%1 の項目 '%2' が見つかりません").arg(tableFileName(), name));
    }
}

void PrintTable::setPageSize(int records)
{
    // Zero or negative sizes become 1, so every page read asks for at least one row.
    m_pageSize = std::max(1, records);
}

int PrintTable::recordCount() const
{
    // -1 means not yet counted; changed resets it after blanks are inserted or removed.
    if (m_count < 0) {
        Statement count(m_database->handle(), QStringLiteral("SELECT count(*) FROM %1").arg(m_table));
        m_count = count.step() ? int(count.int64(0)) : 0;
    }
    return m_count;
}

void PrintTable::moveTo(int recordNo)
{
    // Nothing is checked here: eof and value find out whether the record exists by loading it.
    m_current = recordNo;
}

void PrintTable::readRows(const QString &condition, const QVariantList &binds) const
{
    // Column 0 is the row id, kept so the next page can start after the last row read; the fields
    // follow from column 1.
    QStringList columns{QStringLiteral("rowid")};
    for (const QString &field : m_fields)
        columns.append(quoted(field));
    Statement read(m_database->handle(), QStringLiteral("SELECT %1 FROM %2 %3")
                                             .arg(columns.join(QLatin1String(", ")), m_table, condition));
    int index = 1;
    for (const QVariant &bind : binds)
        read.bind(index++, bind);
    m_rows.clear();
    while (read.step()) {
        Row row{read.int64(0), {}};
        row.values.reserve(m_fields.size());
        for (int c = 0; c < m_fields.size(); ++c)
            row.values.append(read.value(c + 1));
        m_rows.append(std::move(row));
    }
    // A short page means the table ended; a full page can still be the last, and then the next
    // read returns no rows. With a page size of 64, a read of 10 rows marks the end.
    m_atEnd = m_rows.size() < m_pageSize;
}

bool PrintTable::load(int recordNo) const
{
    if (recordNo < 1)
        return false;
    const int cacheEnd = m_cacheFirst + int(m_rows.size()); // first record after the cache
    if (recordNo >= m_cacheFirst && recordNo < cacheEnd)
        return true;
    // The cache reached the table's end, so no record at or past cacheEnd exists and no query is
    // needed.
    if (m_loaded && m_atEnd && recordNo >= cacheEnd)
        return false;
    // With a page size of 64 and records 1 to 64 cached, record 65 reads the next 64 rows after
    // the last row id; record 200, or any record before the cache, jumps with OFFSET 199 or its
    // own offset.
    if (recordNo == cacheEnd && !m_rows.isEmpty()) {
        // Reading on: the rows after the last one read.
        readRows(QStringLiteral("WHERE rowid > ? ORDER BY rowid LIMIT ?"), {m_rows.last().rowId, m_pageSize});
    } else {
        // A jump: the page that starts at the record's position.
        readRows(QStringLiteral("ORDER BY rowid LIMIT ? OFFSET ?"), {m_pageSize, recordNo - 1});
    }
    // Set even when nothing was read: the empty page has m_atEnd set, so later calls for that
    // record or any after it return false without a query.
    m_cacheFirst = recordNo;
    m_loaded = true;
    return !m_rows.isEmpty();
}

bool PrintTable::hasRecord(int recordNo) const
{
    // Answers without touching the cache: the known count first, then the cached page and its end
    // mark, and only otherwise a one-row probe at the record's offset.
    if (recordNo < 1)
        return false;
    if (m_count >= 0)
        return recordNo <= m_count;
    if (recordNo >= m_cacheFirst && recordNo < m_cacheFirst + m_rows.size())
        return true;
    if (m_loaded && m_atEnd && recordNo >= m_cacheFirst)
        return false;
    Statement probe(m_database->handle(), QStringLiteral("SELECT 1 FROM %1 ORDER BY rowid LIMIT 1 OFFSET ?").arg(m_table));
    probe.bind(1, recordNo - 1);
    return probe.step();
}

bool PrintTable::eof() const
{
    // Loading the current record is the test, so eof may read a page.
    return !load(m_current);
}

QVariant PrintTable::value(int fieldIndex) const
{
    if (fieldIndex < 0 || !load(m_current))
        return {};
    // QList::value gives a null QVariant for a field index past the row's values.
    return m_rows[m_current - m_cacheFirst].values.value(fieldIndex);
}

void PrintTable::changed()
{
    // Back to the state after construction, so the next read starts from the page of the requested
    // record and the count is taken again.
    m_count = -1;
    m_rows.clear();
    m_cacheFirst = 1;
    m_atEnd = false;
    m_loaded = false;
}

void PrintTable::insertBlanks(int count)
{
    if (count <= 0)
        return;
    // Each blank sets ID to 1, so the table must have an ID field.
    requireFields({QStringLiteral("ID")});
    sqlite3 *connection = m_database->handle();
    QList<qint64> inserted;
    {
        db::Database::Transaction transaction(*m_database);
        Statement first(connection, QStringLiteral("SELECT min(rowid) FROM %1").arg(m_table));
        // New row ids go below the smallest one, so the blanks come first in row-id order: with a
        // smallest row id of 5 and a count of 3 the blanks get 4, 3 and 2; an empty table gives 0,
        // -1 and so on.
        qint64 head = first.step() && !first.value(0).isNull() ? first.int64(0) : 1;
        Statement insert(connection, QStringLiteral("INSERT INTO %1 (rowid, %2) VALUES (?, 1)").arg(m_table, quoted(QStringLiteral("ID"))));
        for (int i = 0; i < count; ++i) {
            // Each blank goes before the record that is first at that moment.
            insert.reset();
            insert.bind(1, --head);
            insert.step();
            inserted.append(head);
        }
        transaction.commit();
    }
    // The ids are recorded only after the commit, so an insert that throws leaves the list of
    // blanks unchanged.
    m_blanks.append(inserted);
    changed();
}

void PrintTable::removeBlanks()
{
    if (m_blanks.isEmpty())
        return;
    {
        db::Database::Transaction transaction(*m_database);
        Statement remove(m_database->handle(), QStringLiteral("DELETE FROM %1 WHERE rowid = ?").arg(m_table));
        // Only the recorded row ids are deleted, whatever those rows hold now.
        for (qint64 rowId : std::as_const(m_blanks)) {
            remove.reset();
            remove.bind(1, rowId);
            remove.step();
        }
        transaction.commit();
    }
    // Cleared only after the commit, so after a failure the ids stay listed and a later call tries
    // them again.
    m_blanks.clear();
    changed();
}
