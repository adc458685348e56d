#include "query.h"

#include "database.h"
#include "datasource.h"
#include "engineerrors.h"
#include "rowcache_p.h"
#include "sqldialect.h"
#include "sqlite_p.h"

#include <QRegularExpression>

#include <atomic>

namespace db {

namespace {

std::atomic<int> temporaryCounter{0};

QString withoutTrailingSemicolons(QString text)
{
    text = text.trimmed();
    while (text.endsWith(QLatin1Char(';')))
        text = text.chopped(1).trimmed();
    return text;
}

// Empties a result table through a kept statement (a query opened again and again prepares nothing);
// false when the connection has no such table.
bool emptyResultTable(sqlite3 *connection, const QString &qualified)
{
    try {
        detail::Statement empty(connection, QStringLiteral("DELETE FROM ") + qualified);
        empty.step();
        return true;
    } catch (const DatabaseError &) {
        return false;
    }
}

// The version of the main database's data as this connection last saw it; it moves with every change
// committed by any connection.
unsigned dataVersion(sqlite3 *connection)
{
    unsigned version = 0;
    sqlite3_file_control(connection, "main", SQLITE_FCNTL_DATA_VERSION, &version);
    return version;
}

} // namespace

struct Query::Private {
    QStringList lines;
    QVariantMap params;
    bool requestLive = false;
    bool uniDirectional = false;
    bool live = false;
    QPointer<DataSource> master;
    QList<QMetaObject::Connection> connections;
    QString temporaryTable;      // the result table, kept between opens while its columns stay the same
    QString temporaryColumns;    // its column definitions
    QString temporaryQualified;  // its name as statements give it: temp."bike_q1"
    sqlite3 *temporaryConnection = nullptr;
    bool temporaryEmpty = false; // emptied when the result closed
    std::shared_ptr<detail::Page> held; // the first page of the last result, as its open read it
    bool preparedReused = false; // the open uses what an earlier open learnt
    QMetaObject::Connection databaseClosed;
    QVariantMap lastMasterValues;

    // What an open of the same text on the same structure of the database finds again: the statement as
    // SQLite runs it, its parameters and, for a read-only result, its columns.
    struct Prepared {
        const Database *database = nullptr;
        int schema = -1;
        QString program;         // the text as given
        sql::Translation translation;
        QString text;            // translated, without trailing semicolons
        QStringList paramNames;
        bool shapeKnown = false;
        QStringList columns;     // the result's column names, made unique
        QString shape;           // their definitions for the result table
        QString fill;            // the statement that fills the result table
    } prepared;
};

Query::Query(Database *database, QObject *parent) : Dataset(database, parent), q(std::make_unique<Private>()) {}

Query::~Query()
{
    for (const auto &connection : std::as_const(q->connections))
        disconnect(connection);
    try {
        close();
        dropTemporary();
    } catch (...) {
    }
}

void Query::setSql(const QStringList &lines)
{
    close();
    q->lines = lines;
}

void Query::setSql(const QString &text) { setSql(text.split(QLatin1Char('\n'))); }

void Query::addSql(const QString &line)
{
    close();
    q->lines.append(line);
}

void Query::clearSql()
{
    close();
    q->lines.clear();
}

QStringList Query::sql() const { return q->lines; }
QString Query::sqlText() const { return q->lines.join(QLatin1Char('\n')); }

QStringList Query::paramNames() const
{
    QStringList names;
    const QString text = sqlText();
    QChar quote;
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
            continue;
        }
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            quote = c;
            continue;
        }
        if (c == QLatin1Char(':') && i + 1 < text.size()
            && (text.at(i + 1).isLetter() || text.at(i + 1) == QLatin1Char('_') || text.at(i + 1).unicode() >= 0x80)) {
            int end = i + 1;
            while (end < text.size()
                   && (text.at(end).isLetterOrNumber() || text.at(end) == QLatin1Char('_') || text.at(end).unicode() >= 0x80))
                ++end;
            const QString name = text.mid(i + 1, end - i - 1);
            if (!names.contains(name, Qt::CaseInsensitive))
                names.append(name);
            i = end - 1;
        }
    }
    return names;
}

void Query::setParam(const QString &name, const QVariant &value)
{
    for (auto it = q->params.begin(); it != q->params.end(); ++it) {
        if (it.key().compare(name, Qt::CaseInsensitive) == 0) {
            it.value() = value;
            return;
        }
    }
    q->params.insert(name, value);
}

void Query::setParamAsDate(const QString &name, const QDate &date) { setParam(name, date.isValid() ? QVariant(date) : QVariant()); }
void Query::setParamAsString(const QString &name, const QString &text) { setParam(name, text); }
void Query::setParamAsInteger(const QString &name, qint32 value) { setParam(name, value); }

QVariant Query::param(const QString &name) const
{
    for (auto it = q->params.constBegin(); it != q->params.constEnd(); ++it) {
        if (it.key().compare(name, Qt::CaseInsensitive) == 0)
            return it.value();
    }
    return {};
}

void Query::clearParams() { q->params.clear(); }

void Query::setRequestLive(bool live) { q->requestLive = live; }
bool Query::requestLive() const { return q->requestLive; }
bool Query::isLive() const { return isOpen() && q->live; }
void Query::setUniDirectional(bool forwardOnly) { q->uniDirectional = forwardOnly; }
bool Query::isUniDirectional() const { return q->uniDirectional; }

// The parameters as they go to the statement: those set by name, the others from the master's fields.
static QVariantMap effectiveParams(const QStringList &names, const QVariantMap &set, DataSource *master)
{
    QVariantMap params;
    for (const QString &name : names) {
        bool found = false;
        for (auto it = set.constBegin(); it != set.constEnd(); ++it) {
            if (it.key().compare(name, Qt::CaseInsensitive) == 0) {
                params.insert(name, it.value());
                found = true;
                break;
            }
        }
        if (found)
            continue;
        QVariant value;
        if (master && master->dataset() && master->dataset()->isOpen()
            && master->dataset()->state() != DatasetState::Insert) {
            if (Field *field = master->dataset()->findField(name))
                value = field->oldValue();
        }
        params.insert(name, value);
    }
    return params;
}

void Query::setDataSource(DataSource *master)
{
    for (const auto &connection : std::as_const(q->connections))
        disconnect(connection);
    q->connections.clear();
    q->master = master;
    if (master) {
        auto follow = [this]() {
            if (!isOpen())
                return;
            const QVariantMap values = effectiveParams(paramNames(), q->params, q->master);
            if (values == q->lastMasterValues)
                return;
            masterChanged();
        };
        q->connections.append(connect(master, &DataSource::scrolled, this, follow));
        q->connections.append(connect(master, &DataSource::dataChanged, this, follow));
        q->connections.append(connect(master, &DataSource::stateChanged, this, follow));
    }
}

DataSource *Query::dataSource() const { return q->master; }

Dataset::Source Query::openSource()
{
    if (!database())
        throw DatasetStateError(QStringLiteral("問い合わせにデータベースが指定されていません"));
    auto openResult = [this]() -> Source {
        Database &db = *database();
        Private::Prepared &prepared = q->prepared;
        {
            const QString program = sqlText();
            const int schema = detail::statementcache::schemaVersion(db.handle());
            q->preparedReused = prepared.database == &db && prepared.schema == schema && prepared.program == program;
            if (!q->preparedReused) {
                prepared = {};
                prepared.translation = db.translate(program);
                prepared.text = withoutTrailingSemicolons(prepared.translation.sql);
                prepared.paramNames = paramNames();
                prepared.database = &db;
                prepared.schema = schema;
                prepared.program = program;
                // What was learnt goes with the connection: the database may open another file next, and a
                // connection opened later (perhaps at the same address) has no result table.
                disconnect(q->databaseClosed);
                q->databaseClosed = connect(&db, &Database::closed, this, [this] {
                    q->prepared = {};
                    q->temporaryTable.clear();
                    q->temporaryColumns.clear();
                    q->temporaryQualified.clear();
                    q->temporaryConnection = nullptr;
                });
            }
        }
        if (prepared.translation.kind != sql::StatementKind::Select)
            throw SqlError(QStringLiteral("問い合わせは結果を返しません: %1").arg(prepared.program));
        const QString &text = prepared.text;
        const QVariantMap params = effectiveParams(prepared.paramNames, q->params, q->master);
        q->lastMasterValues = params;

        if (q->requestLive) {
            const sql::SimpleSelect select = sql::parseSimpleSelect(text);
            if (select.ok) {
                QString tableName = select.table;
                if (tableName.startsWith(QLatin1Char('"')))
                    tableName = tableName.mid(1, tableName.size() - 2);
                const QString table = db.resolveTable(tableName);
                Source source;
                source.table = detail::quoteIdentifier(table) + (select.alias.isEmpty() ? QString() : QLatin1Char(' ') + select.alias);
                source.tableName = table;
                source.selectList = select.selectList;
                source.where = select.where;
                source.params = params;
                if (!select.orderBy.isEmpty())
                    source.orderBy.append(select.orderBy);
                detail::Statement info(db.handle(), QStringLiteral("PRAGMA table_info(%1)").arg(detail::quoteIdentifier(table)));
                QMap<int, QString> keyFields;
                while (info.step()) {
                    if (info.int64(5) > 0)
                        keyFields.insert(int(info.int64(5)), info.value(1).toString());
                }
                source.primaryKey = keyFields.values();
                if (source.orderBy.isEmpty()) {
                    const QString prefix = select.alias.isEmpty() ? QString() : select.alias + QLatin1Char('.');
                    for (const QString &key : source.primaryKey)
                        source.orderBy.append(prefix + detail::quoteIdentifier(key));
                }
                q->live = true;
                return source;
            }
        }

        // A read-only result: a snapshot of the rows in a temporary table of the connection. The table is kept
        // for the next open of the same shape (the next-code query runs once per new record).
        q->live = false;
        if (!prepared.shapeKnown) {
            // The columns are read without running the statement, from a statement prepared for this purpose:
            // a kept one could still show the columns from before a change of the table. They hold as long as
            // the structure of the database does.
            detail::Statement probe(db.handle(), text, detail::Statement::Fresh);
            QStringList definitions;
            for (int c = 0; c < probe.columnCount(); ++c) {
                QString name = probe.columnName(c);
                const QString base = name;
                for (int n = 1; prepared.columns.contains(name, Qt::CaseInsensitive); ++n)
                    name = base + QLatin1Char('_') + QString::number(n);
                prepared.columns.append(name);
                definitions.append(detail::quoteIdentifier(name) + QLatin1Char(' ') + probe.columnDeclaredType(c));
            }
            prepared.shape = definitions.join(QLatin1String(", "));
            // DISTINCT results come sorted by their columns, as the program's statements expect of them.
            QString ordered = text;
            static const QRegularExpression distinct(QStringLiteral(R"(^\s*SELECT\s+DISTINCT\b)"), QRegularExpression::CaseInsensitiveOption);
            static const QRegularExpression orderBy(QStringLiteral(R"(\bORDER\s+BY\b)"), QRegularExpression::CaseInsensitiveOption);
            if (distinct.match(text).hasMatch() && !orderBy.match(text).hasMatch() && !prepared.columns.isEmpty()) {
                QStringList positions;
                for (int c = 1; c <= prepared.columns.size(); ++c)
                    positions.append(QString::number(c));
                ordered += QStringLiteral(" ORDER BY ") + positions.join(QLatin1String(", "));
            }
            prepared.fill = ordered;
            prepared.shapeKnown = true;
        }
        bool reuse = !q->temporaryTable.isEmpty() && q->temporaryColumns == prepared.shape
                     && q->temporaryConnection == db.handle();
        // A result closed normally was emptied then; otherwise its old rows go now.
        if (reuse && !q->temporaryEmpty)
            reuse = emptyResultTable(db.handle(), q->temporaryQualified);
        if (!reuse) {
            dropTemporary();
            const QString temporary = QStringLiteral("bike_q%1").arg(++temporaryCounter);
            detail::exec(db.handle(), QStringLiteral("CREATE TEMP TABLE %1 (%2)").arg(detail::quoteIdentifier(temporary), prepared.shape));
            q->temporaryTable = temporary;
            q->temporaryColumns = prepared.shape;
            q->temporaryConnection = db.handle();
            q->temporaryQualified = QStringLiteral("temp.") + detail::quoteIdentifier(temporary);
            q->temporaryEmpty = true;
        }
        const QString &qualified = q->temporaryQualified;
        Source source;
        source.table = qualified;
        QStringList quoted;
        for (const QString &column : std::as_const(prepared.columns))
            quoted.append(detail::quoteIdentifier(column));
        source.selectList = quoted.join(QLatin1String(", "));
        source.readOnly = true;

        // The statement runs once: the values of the first page of rows are kept and the others only
        // counted. The result table is filled by running it again only when something reads the result
        // further or with a statement; a result of one row (the next code) never is.
        const int columns = int(prepared.columns.size());
        if (!q->held)
            q->held = std::make_shared<detail::Page>();
        detail::Page &held = *q->held;
        held.clear();
        int count = 0;
        {
            detail::Statement select(db.handle(), prepared.fill);
            select.bindNamed(params);
            const int prepares = sqlite3_stmt_status(select.handle(), SQLITE_STMTSTATUS_REPREPARE, 0);
            sqlite3_stmt *statement = select.handle();
            while (select.step()) {
                if (count < detail::kPageRows)
                    held.storeRow(size_t(count), columns, statement, 0);
                ++count;
            }
            // SQLite prepared the statement again. A new LIKE pattern bound makes it do so too; only when the
            // structure changed may the result's columns have changed, and the statement is learnt again.
            if (q->preparedReused && sqlite3_stmt_status(statement, SQLITE_STMTSTATUS_REPREPARE, 0) != prepares
                && detail::statementcache::schemaVersion(db.handle()) != prepared.schema)
                throw SqlError(QStringLiteral("データベースの構造が変わりました"));
        }
        source.heldRows = q->held;
        source.heldCount = qMin(count, detail::kPageRows);
        source.rowCount = count;
        source.fill = [this, connection = db.handle(), fill = QStringLiteral("INSERT INTO %1 %2").arg(qualified, prepared.fill),
                       params, version = dataVersion(db.handle())] {
            if (!database() || !database()->isOpen() || database()->handle() != connection
                || q->temporaryConnection != connection)
                throw DatasetStateError(QStringLiteral("データベースが開かれていません"));
            q->temporaryEmpty = false;
            detail::Statement statement(connection, fill);
            statement.bindNamed(params);
            statement.step();
            return dataVersion(connection) != version;
        };
        return source;
    };
    try {
        return openResult();
    } catch (const DatabaseError &) {
        // What was learnt of the statement before may be out of date: another connection changed the
        // structure of the database since this one looked last. It is learnt again, once.
        if (!q->preparedReused)
            throw;
        q->prepared = {};
        return openResult();
    }
}

void Query::closeSource()
{
    releaseStatements();
    // The rows go; the empty table stays for the next open of the same shape.
    if (!q->temporaryEmpty && !q->temporaryTable.isEmpty() && database() && database()->isOpen() && database()->handle() == q->temporaryConnection)
        q->temporaryEmpty = emptyResultTable(database()->handle(), q->temporaryQualified);
}

void Query::dropTemporary()
{
    if (!q->temporaryTable.isEmpty() && database() && database()->isOpen()
        && database()->handle() == q->temporaryConnection) {
        releaseStatements();
        sqlite3_exec(database()->handle(),
                     QStringLiteral("DROP TABLE IF EXISTS temp.%1").arg(detail::quoteIdentifier(q->temporaryTable)).toUtf8().constData(),
                     nullptr, nullptr, nullptr);
    }
    q->temporaryTable.clear();
    q->temporaryColumns.clear();
    q->temporaryQualified.clear();
    q->temporaryConnection = nullptr;
}

int Query::execSql()
{
    if (!database())
        throw DatasetStateError(QStringLiteral("問い合わせにデータベースが指定されていません"));
    if (!database()->isOpen())
        database()->open();
    return database()->execute(sqlText(), effectiveParams(paramNames(), q->params, q->master));
}

} // namespace db
