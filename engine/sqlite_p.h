#pragma once

// Thin RAII helpers over the SQLite C API, private to the engine.

#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <sqlite3.h>

namespace db::detail {

// Throws the DatabaseError subclass that fits the SQLite result code, with a readable Japanese message.
[[noreturn]] void throwError(sqlite3 *connection, int resultCode, const QString &context = {});

QString quoteIdentifier(const QString &name);

// Prepared statements kept between uses on a connection that asked for it (the program's database
// connections): opening the same dataset or query again then prepares nothing. A kept statement is reset,
// so it holds no read snapshot and no lock. The owner of the connection finalizes them all before it
// closes the connection. A change of the schema needs no care here: SQLite prepares a stepped statement
// again when the schema changed under it (a statement read only for its columns is stepped first).
namespace statementcache {
void enable(sqlite3 *connection);
// Finalizes every kept statement of the connection and keeps no more.
void disable(sqlite3 *connection);
// The number of statements kept for the connection, for tests.
int size(sqlite3 *connection);
// The version of the structure of the connection's database (its tables, columns and indexes), as the
// connection saw it last: read again only after the file changed at all, through this connection or
// another. For what is kept as long as the structure stays the same.
int schemaVersion(sqlite3 *connection);
} // namespace statementcache

// A prepared statement, finalised on destruction (or, on a connection that keeps its statements, reset
// and kept for the next statement of the same text).
class Statement {
public:
    // Fresh: prepared anew and never kept, for a statement read only for its columns that cannot be
    // stepped to bring a kept one up to date.
    enum Use { Keepable, Fresh };
    Statement() = default;
    Statement(sqlite3 *connection, const QString &sql, Use use = Keepable);
    ~Statement();
    Statement(Statement &&other) noexcept;
    Statement &operator=(Statement &&other) noexcept;
    Statement(const Statement &) = delete;
    Statement &operator=(const Statement &) = delete;

    bool isValid() const { return m_statement != nullptr; }
    sqlite3_stmt *handle() const { return m_statement; }
    void finalize();

    void bind(int index, const QVariant &value); // 1-based
    // Binds ":Name" parameters from the map (case-insensitive names); missing ones stay null.
    void bindNamed(const QVariantMap &values);
    void bindAll(const QVariantList &values);
    // Steps once: true when a row is ready, false at the end. Throws on errors.
    bool step();
    void reset();

    int columnCount() const;
    QString columnName(int column) const;
    QString columnDeclaredType(int column) const;
    QString columnOriginName(int column) const;
    QVariant value(int column) const;
    qint64 int64(int column) const { return sqlite3_column_int64(m_statement, column); }

private:
    sqlite3 *m_connection = nullptr;
    sqlite3_stmt *m_statement = nullptr;
    QByteArray m_cacheKey; // the text, when the statement goes back to its connection's cache
    // The names of its parameters without their sign (empty for a numbered one), found at the first
    // bindNamed(): a statement read again and again is bound without spelling them out each time.
    QStringList m_parameterNames;
    bool m_parameterNamesKnown = false;
};

// The raw value of a column: null, qlonglong, double, QString or QByteArray.
QVariant columnValue(sqlite3_stmt *statement, int column);
void bindValue(sqlite3_stmt *statement, int index, const QVariant &value);

// Runs statements without results; throws on failure.
void exec(sqlite3 *connection, const QString &sql);

// The version of the structure of the connection's database as the file has it now (a change inside this
// connection's open transaction counts); -1 when it cannot be read.
qint64 readSchemaVersion(sqlite3 *connection);

} // namespace db::detail
