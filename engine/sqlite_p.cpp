/*
 * Wraps the SQLite C API for the engine: it turns result codes into the engine's exception types
 * and converts values between QVariant and SQLite columns and parameters. Statement owns one
 * prepared statement and, on release, either finalizes it or hands it back to a per-connection
 * cache keyed by its UTF-8 text. That cache is a process-wide hash of connections guarded by one
 * mutex. A connection's statements are kept only after enable(), and disable() finalizes them all.
 * The same entry remembers the last schema version read, with the file's data version, so
 * schemaVersion() can skip the query while the file is unchanged.
 */
#include "sqlite_p.h"

#include "engineerrors.h"

#include <QDate>
#include <QHash>
#include <QMutex>
#include <QDateTime>
#include <QTime>

namespace db::detail {

// Chooses the exception by the primary result code and, for constraints, by the extended code.
// Without a connection the message is SQLite's generic text for the code.
void throwError(sqlite3 *connection, int resultCode, const QString &context)
{
    const QString detail = connection ? QString::fromUtf8(sqlite3_errmsg(connection))
                                      : QString::fromUtf8(sqlite3_errstr(resultCode));
    const int extended = connection ? sqlite3_extended_errcode(connection) : resultCode;
    const QString suffix = context.isEmpty() ? QString() : QStringLiteral("\n") + context;
    // Masking keeps the low 8 bits, so an extended code such as SQLITE_CONSTRAINT_NOTNULL still
    // reaches the SQLITE_CONSTRAINT case.
    switch (resultCode & 0xff) {
    case SQLITE_CONSTRAINT:
        if (extended == SQLITE_CONSTRAINT_PRIMARYKEY || extended == SQLITE_CONSTRAINT_UNIQUE)
            throw KeyViolationError(QStringLiteral("キー違反です。同じキーのレコードがすでにあります。") + suffix);
        if (extended == SQLITE_CONSTRAINT_NOTNULL) {
            // SQLite's message ends with "table.column", so the text after the last "." is the
            // column: "NOT NULL constraint failed: KOKYAKU.NAME" gives "NAME".
            QString field = detail.section(QLatin1Char('.'), -1).trimmed();
            throw RequiredFieldError(field + QStringLiteral("が未入力です"), field);
        }
        throw DatabaseError(QStringLiteral("レコードを保存できません: ") + detail + suffix);
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        throw DatabaseBusyError(QStringLiteral("テーブルはほかで使用中です: ") + detail + suffix);
    case SQLITE_CANTOPEN:
    case SQLITE_NOTADB:
    case SQLITE_CORRUPT:
        throw DatabaseOpenError(QStringLiteral("データベースを開けません: ") + detail + suffix);
    case SQLITE_ERROR:
        // The message reads "no such table: X", so the part after the first ":" is the table's
        // name.
        if (detail.startsWith(QLatin1String("no such table")))
            throw TableNotFoundError(QStringLiteral("テーブルが見つかりません: ") + detail.section(QLatin1Char(':'), 1).trimmed() + suffix);
        throw SqlError(QStringLiteral("SQL 文を実行できません: ") + detail + suffix);
    default:
        throw DatabaseError(QStringLiteral("データベースのエラーです: ") + detail + suffix);
    }
}

// Embedded quotes are doubled, so a"b becomes "a""b", which SQLite reads back as a"b.
QString quoteIdentifier(const QString &name)
{
    QString quoted = name;
    quoted.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

namespace statementcache {
namespace {

// At most this many statements are kept per connection; the one used longest ago goes first.
constexpr int kLimit = 48;

struct Kept {
    // A statement in the cache is owned by the cache until take() removes it.
    sqlite3_stmt *statement = nullptr;
    // The connection's use counter at the time the statement was given back; a smaller value means
    // it was returned longer ago.
    quint64 lastUse = 0;
};

struct Connection {
    QHash<QByteArray, Kept> kept;
    // Incremented on every give(), so each kept statement gets a larger stamp than all before it.
    quint64 uses = 0;
    // The structure's version as last read, and the file's data version then.
    bool schemaKnown = false;
    int schema = 0;
    unsigned int dataVersion = 0;
};

// The program's connections may be used on more than one thread (each connection on one at a time).
QMutex mutex;
QHash<sqlite3 *, Connection> &connections()
{
    static QHash<sqlite3 *, Connection> all;
    return all;
}

// A kept statement of that text, taken out of the cache; nullptr when there is none.
sqlite3_stmt *take(sqlite3 *connection, const QByteArray &sql, bool *caching)
{
    const QMutexLocker locker(&mutex);
    const auto it = connections().find(connection);
    *caching = it != connections().end();
    if (!*caching)
        return nullptr;
    const auto kept = it->kept.find(sql);
    if (kept == it->kept.end())
        return nullptr;
    sqlite3_stmt *statement = kept->statement;
    it->kept.erase(kept);
    return statement;
}

// Keeps a statement that is done with; finalizes it when the connection keeps none or has one of that
// text already (two statements of one text were in use at once).
void give(sqlite3 *connection, const QByteArray &sql, sqlite3_stmt *statement)
{
    // A kept statement is reset and unbound before it goes back, so it holds no read snapshot or
    // lock and carries no old values into its next use.
    sqlite3_reset(statement);
    sqlite3_clear_bindings(statement);
    // Handles to finalize are collected and finalized after the mutex is released.
    QList<sqlite3_stmt *> finalized;
    {
        const QMutexLocker locker(&mutex);
        const auto it = connections().find(connection);
        // If a statement of the same text is already back, another copy was in use at the same
        // time; this one is finalized rather than replacing the kept one.
        if (it == connections().end() || it->kept.contains(sql)) {
            finalized.append(statement);
        } else {
            // Eviction is a linear scan for the smallest lastUse. With 48 statements kept, giving
            // back a 49th finalizes the one returned longest ago.
            if (it->kept.size() >= kLimit) {
                auto oldest = it->kept.begin();
                for (auto k = it->kept.begin(); k != it->kept.end(); ++k) {
                    if (k->lastUse < oldest->lastUse)
                        oldest = k;
                }
                finalized.append(oldest->statement);
                it->kept.erase(oldest);
            }
            it->kept.insert(sql, {statement, ++it->uses});
        }
    }
    for (sqlite3_stmt *done : std::as_const(finalized))
        sqlite3_finalize(done);
}

} // namespace

void enable(sqlite3 *connection)
{
    const QMutexLocker locker(&mutex);
    // A second enable() leaves the existing entry, with its kept statements and schema data,
    // untouched.
    if (!connections().contains(connection))
        connections().insert(connection, {});
}

void disable(sqlite3 *connection)
{
    Connection dropped;
    {
        const QMutexLocker locker(&mutex);
        // The entry is taken out under the lock, and its statements are finalized after the lock
        // is released.
        dropped = connections().take(connection);
    }
    for (const Kept &kept : std::as_const(dropped.kept))
        sqlite3_finalize(kept.statement);
}

int size(sqlite3 *connection)
{
    const QMutexLocker locker(&mutex);
    const auto it = connections().constFind(connection);
    return it == connections().cend() ? 0 : int(it->kept.size());
}

int schemaVersion(sqlite3 *connection)
{
    // The file's data version is read without a transaction; the structure's version needs one.
    unsigned int dataVersion = 0;
    // The data version changes whenever the file changes, through this connection or another. If
    // it equals the value stored with the schema, the stored schema is returned without a query.
    const bool known = sqlite3_file_control(connection, "main", SQLITE_FCNTL_DATA_VERSION, &dataVersion) == SQLITE_OK;
    {
        const QMutexLocker locker(&mutex);
        const auto it = connections().constFind(connection);
        if (known && it != connections().cend() && it->schemaKnown && it->dataVersion == dataVersion)
            return it->schema;
    }
    // readSchemaVersion() returns -1 when it cannot read; that is stored and returned as 0.
    const int schema = int(qMax<qint64>(0, readSchemaVersion(connection)));
    const QMutexLocker locker(&mutex);
    const auto it = connections().find(connection);
    // For a connection that never called enable(), the version is read each time and nothing is
    // stored.
    if (it != connections().end()) {
        it->schemaKnown = known;
        it->schema = schema;
        it->dataVersion = dataVersion;
    }
    return schema;
}

} // namespace statementcache

Statement::Statement(sqlite3 *connection, const QString &sql, Use use) : m_connection(connection)
{
    QByteArray utf8 = sql.toUtf8();
    bool caching = false;
    // Fresh skips the cache entirely, and caching stays false, so the statement is finalized,
    // never kept.
    if (use == Keepable)
        m_statement = statementcache::take(connection, utf8, &caching);
    // The key is set whenever the connection keeps statements, even when this one is prepared
    // anew, so finalize() hands it back.
    if (caching)
        m_cacheKey = utf8;
    if (m_statement)
        return;
    const int rc = sqlite3_prepare_v2(connection, utf8.constData(), int(utf8.size()), &m_statement, nullptr);
    if (rc != SQLITE_OK) {
        // If preparation fails, the exception leaves the constructor without a destructor run, so
        // no handle is left behind.
        m_statement = nullptr;
        throwError(connection, rc);
    }
}

Statement::~Statement() { finalize(); }

Statement::Statement(Statement &&other) noexcept
    : m_connection(other.m_connection), m_statement(other.m_statement), m_cacheKey(std::move(other.m_cacheKey)),
      m_parameterNames(std::move(other.m_parameterNames)), m_parameterNamesKnown(other.m_parameterNamesKnown)
{
    // The source is left empty, so its destructor neither finalizes nor gives back the moved
    // handle.
    other.m_statement = nullptr;
    other.m_cacheKey.clear();
    other.m_parameterNames.clear();
    other.m_parameterNamesKnown = false;
}

Statement &Statement::operator=(Statement &&other) noexcept
{
    if (this != &other) {
        // The statement held now is finalized or returned to the cache before the other's is taken
        // over.
        finalize();
        m_connection = other.m_connection;
        m_statement = other.m_statement;
        m_cacheKey = std::move(other.m_cacheKey);
        m_parameterNames = std::move(other.m_parameterNames);
        m_parameterNamesKnown = other.m_parameterNamesKnown;
        other.m_statement = nullptr;
        other.m_cacheKey.clear();
        other.m_parameterNames.clear();
        other.m_parameterNamesKnown = false;
    }
    return *this;
}

void Statement::finalize()
{
    if (m_statement) {
        // An empty key means the connection keeps no statements or the statement was Fresh.
        if (m_cacheKey.isEmpty())
            sqlite3_finalize(m_statement);
        else
            statementcache::give(m_connection, m_cacheKey, m_statement);
    }
    m_statement = nullptr;
    m_cacheKey.clear();
    // The names belong to the released statement; a later one is read afresh.
    m_parameterNames.clear();
    m_parameterNamesKnown = false;
}

void Statement::bind(int index, const QVariant &value) { bindValue(m_statement, index, value); }

void Statement::bindNamed(const QVariantMap &values)
{
    // The parameter names are read once per Statement object and stored without their leading ":",
    // "@" or "$". A numbered "?" parameter has no name and is stored empty, so it is skipped
    // below.
    if (!m_parameterNamesKnown) {
        const int count = sqlite3_bind_parameter_count(m_statement);
        for (int i = 1; i <= count; ++i) {
            const char *name = sqlite3_bind_parameter_name(m_statement, i);
            m_parameterNames.append(name && (name[0] == ':' || name[0] == '@' || name[0] == '$') ? QString::fromUtf8(name + 1)
                                                                                            : QString());
        }
        m_parameterNamesKnown = true;
    }
    for (int i = 1; i <= m_parameterNames.size(); ++i) {
        const QString &key = m_parameterNames.at(i - 1);
        if (key.isEmpty())
            continue;
        // An exact match is tried first, then a case-insensitive scan: a ":Code" parameter takes
        // the map's "CODE" entry. A parameter with no entry is bound null, overwriting any earlier
        // value.
        auto it = values.constFind(key);
        if (it == values.constEnd()) {
            for (auto j = values.constBegin(); j != values.constEnd(); ++j) {
                if (j.key().compare(key, Qt::CaseInsensitive) == 0) {
                    it = j;
                    break;
                }
            }
        }
        bindValue(m_statement, i, it == values.constEnd() ? QVariant() : it.value());
    }
}

void Statement::bindAll(const QVariantList &values)
{
    // List position 0 binds parameter 1.
    for (int i = 0; i < values.size(); ++i)
        bindValue(m_statement, i + 1, values.at(i));
}

bool Statement::step()
{
    const int rc = sqlite3_step(m_statement);
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        return false;
    // After an error the statement is reset before the exception leaves, so it is ready to be
    // stepped or returned to the cache.
    sqlite3_reset(m_statement);
    throwError(m_connection, rc);
}

void Statement::reset()
{
    sqlite3_reset(m_statement);
    sqlite3_clear_bindings(m_statement);
}

int Statement::columnCount() const { return sqlite3_column_count(m_statement); }

QString Statement::columnName(int column) const
{
    return QString::fromUtf8(sqlite3_column_name(m_statement, column));
}

QString Statement::columnDeclaredType(int column) const
{
    const char *type = sqlite3_column_decltype(m_statement, column);
    return type ? QString::fromUtf8(type) : QString();
}

QString Statement::columnOriginName(int column) const
{
    const char *name = sqlite3_column_origin_name(m_statement, column);
    return name ? QString::fromUtf8(name) : QString();
}

QVariant Statement::value(int column) const { return columnValue(m_statement, column); }

QVariant columnValue(sqlite3_stmt *statement, int column)
{
    // The value follows the storage class of the current row's cell, not the column's declared
    // type; SQL NULL gives an invalid QVariant.
    switch (sqlite3_column_type(statement, column)) {
    case SQLITE_INTEGER:
        return QVariant(qlonglong(sqlite3_column_int64(statement, column)));
    case SQLITE_FLOAT:
        return QVariant(sqlite3_column_double(statement, column));
    case SQLITE_TEXT: {
        const char *text = reinterpret_cast<const char *>(sqlite3_column_text(statement, column));
        // Built in place: the text is not copied into the variant.
        QVariant value(QMetaType::fromType<QString>());
        *static_cast<QString *>(value.data()) = QString::fromUtf8(text, sqlite3_column_bytes(statement, column));
        return value;
    }
    case SQLITE_BLOB: {
        const char *data = static_cast<const char *>(sqlite3_column_blob(statement, column));
        return QVariant(QByteArray(data, sqlite3_column_bytes(statement, column)));
    }
    default:
        return QVariant();
    }
}

void bindValue(sqlite3_stmt *statement, int index, const QVariant &value)
{
    // Both an invalid variant and a null one of any type bind SQL NULL.
    if (!value.isValid() || value.isNull()) {
        sqlite3_bind_null(statement, index);
        return;
    }
    switch (value.typeId()) {
    case QMetaType::Bool:
        sqlite3_bind_int(statement, index, value.toBool() ? 1 : 0);
        return;
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
        sqlite3_bind_int64(statement, index, value.toLongLong());
        return;
    case QMetaType::Double:
    case QMetaType::Float:
        sqlite3_bind_double(statement, index, value.toDouble());
        return;
    // Dates and times are bound as text: "2001-02-03", "13:05:09" and "2001-02-03T13:05:09",
    // without milliseconds or an offset. The recursive call reaches the text branch.
    case QMetaType::QDate:
        bindValue(statement, index, QVariant(value.toDate().toString(Qt::ISODate)));
        return;
    case QMetaType::QTime:
        bindValue(statement, index, QVariant(value.toTime().toString(QStringLiteral("HH:mm:ss"))));
        return;
    case QMetaType::QDateTime:
        bindValue(statement, index, QVariant(value.toDateTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss"))));
        return;
    case QMetaType::QByteArray: {
        const QByteArray bytes = value.toByteArray();
        // SQLITE_TRANSIENT makes SQLite copy the bytes, because the local array is gone when this
        // function returns.
        sqlite3_bind_blob64(statement, index, bytes.constData(), sqlite3_uint64(bytes.size()), SQLITE_TRANSIENT);
        return;
    }
    // Every other type, including QString, is bound as UTF-8 text of its toString().
    default: {
        const QByteArray utf8 = value.toString().toUtf8();
        sqlite3_bind_text64(statement, index, utf8.constData(), sqlite3_uint64(utf8.size()), SQLITE_TRANSIENT,
                            SQLITE_UTF8);
        return;
    }
    }
}

void exec(sqlite3 *connection, const QString &sql)
{
    char *error = nullptr;
    // sqlite3_exec runs every statement in the text in turn. Its error string is only freed,
    // because throwError reads the message from the connection.
    const int rc = sqlite3_exec(connection, sql.toUtf8().constData(), nullptr, nullptr, &error);
    if (error)
        sqlite3_free(error);
    if (rc != SQLITE_OK)
        throwError(connection, rc);
}

qint64 readSchemaVersion(sqlite3 *connection)
{
    // Prepared as Keepable, so on a caching connection the same statement is reused on every call.
    Statement version(connection, QStringLiteral("PRAGMA schema_version"));
    return version.step() ? version.int64(0) : -1;
}

} // namespace db::detail
