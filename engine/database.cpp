#include "database.h"

#include "aliases.h"
#include "backgroundcount_p.h"
#include "dataset.h"
#include "engineerrors.h"
#include "fieldvalue_p.h"
#include "sqldialect.h"
#include "sqlite_p.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QPointer>

namespace db {

namespace {

void sqlDate(sqlite3_context *context, int, sqlite3_value **arguments)
{
    sqlite3_value *argument = arguments[0];
    if (sqlite3_value_type(argument) == SQLITE_NULL) {
        sqlite3_result_null(context);
        return;
    }
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_value_text(argument))).trimmed();
    const QDate date = detail::parseDateText(text);
    if (!date.isValid()) {
        const QByteArray message = ConversionError::notDate(text).message().toUtf8();
        sqlite3_result_error(context, message.constData(), int(message.size()));
        return;
    }
    const QByteArray iso = date.toString(Qt::ISODate).toUtf8();
    sqlite3_result_text(context, iso.constData(), int(iso.size()), SQLITE_TRANSIENT);
}

void sqlInteger(sqlite3_context *context, int, sqlite3_value **arguments)
{
    sqlite3_value *argument = arguments[0];
    switch (sqlite3_value_type(argument)) {
    case SQLITE_NULL:
        sqlite3_result_null(context);
        return;
    case SQLITE_INTEGER:
        sqlite3_result_int64(context, sqlite3_value_int64(argument));
        return;
    case SQLITE_FLOAT:
        sqlite3_result_int64(context, sqlite3_int64(sqlite3_value_double(argument)));
        return;
    default: {
        const QString text = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_value_text(argument)));
        bool ok = false;
        const qlonglong number = text.trimmed().toLongLong(&ok);
        if (!ok) {
            const QByteArray message = ConversionError::notInteger(text).message().toUtf8();
            sqlite3_result_error(context, message.constData(), int(message.size()));
            return;
        }
        sqlite3_result_int64(context, number);
    }
    }
}

// What every connection to a database file of ours has: the program's SQL functions, LIKE telling
// capitals from small letters (as the program's queries and the data explorer expect), error codes in
// full and a wait for a lock held by another connection.
void prepareConnection(sqlite3 *connection)
{
    sqlite3_extended_result_codes(connection, 1);
    sqlite3_busy_timeout(connection, 3000);
    sqlite3_create_function_v2(connection, "bike_date", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr, sqlDate,
                               nullptr, nullptr, nullptr);
    sqlite3_create_function_v2(connection, "bike_integer", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr,
                               sqlInteger, nullptr, nullptr, nullptr);
    sqlite3_exec(connection, "PRAGMA case_sensitive_like=ON", nullptr, nullptr, nullptr);
}

// A read-only connection to the file of an open database, for counting in another thread; nullptr when
// it cannot be opened.
sqlite3 *openCountingConnection(const QString &path)
{
    sqlite3 *connection = nullptr;
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &connection, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX,
                        nullptr)
        != SQLITE_OK) {
        sqlite3_close(connection);
        return nullptr;
    }
    prepareConnection(connection);
    return connection;
}

} // namespace

struct Database::Private {
    QString aliasName;
    QString folder;
    bool createIfMissing = false;
    sqlite3 *connection = nullptr;
    QList<QPointer<Dataset>> datasets;
    int transactionDepth = 0;
    int savepointCounter = 0;
    // Translations by statement text, valid for one structure of the database.
    QHash<QString, sql::Translation> translations;
    int translationsSchema = -1;
    // Counts in another thread, on a connection of its own (opened by the first count).
    std::unique_ptr<detail::BackgroundCount> backgroundCount;
};

Database::Database(QObject *parent) : QObject(parent), d(std::make_unique<Private>()) {}

Database::~Database()
{
    try {
        close();
    } catch (...) {
    }
}

void Database::setAliasName(const QString &aliasName)
{
    if (isOpen())
        throw DatabaseError(QStringLiteral("開いているデータベースの別名は変更できません"));
    d->aliasName = aliasName;
    d->folder.clear();
}

QString Database::aliasName() const { return d->aliasName; }

void Database::setFolder(const QString &folder)
{
    if (isOpen())
        throw DatabaseError(QStringLiteral("開いているデータベースのフォルダは変更できません"));
    d->folder = folder;
    d->aliasName.clear();
}

QString Database::folder() const { return d->folder.isEmpty() ? aliases::folder(d->aliasName) : d->folder; }

QString Database::filePath() const
{
    const QString dir = folder();
    return dir.isEmpty() ? QString() : QDir(dir).filePath(fileNameInFolder());
}

QString Database::fileNameInFolder() { return QStringLiteral("bike.sqlite"); }

void Database::setCreateIfMissing(bool create) { d->createIfMissing = create; }

void Database::open()
{
    if (isOpen())
        return;
    const QString path = filePath();
    if (path.isEmpty())
        throw DatabaseOpenError(QStringLiteral("別名 %1 が見つかりません").arg(d->aliasName));
    const QString dir = folder();
    if (!d->createIfMissing && !QFileInfo(dir).isDir())
        throw DatabaseOpenError(QStringLiteral("データフォルダ %1 がありません。ドライブがつながっているか、フォルダの指定が正しいか確かめてください")
                                    .arg(QDir::toNativeSeparators(dir)));
    if (!d->createIfMissing && !QFileInfo::exists(path))
        throw DatabaseOpenError(QStringLiteral("データベースが見つかりません: %1").arg(QDir::toNativeSeparators(path)));
    int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX;
    if (d->createIfMissing)
        flags |= SQLITE_OPEN_CREATE;
    sqlite3 *connection = nullptr;
    const int rc = sqlite3_open_v2(QFile::encodeName(path).constData(), &connection, flags, nullptr);
    if (rc != SQLITE_OK) {
        const QString detail = connection ? QString::fromUtf8(sqlite3_errmsg(connection)) : QString();
        sqlite3_close(connection);
        throw DatabaseOpenError(QStringLiteral("データベースを開けません: %1\n%2").arg(QDir::toNativeSeparators(path), detail));
    }
    prepareConnection(connection);
    d->connection = connection;
    try {
        // A file without tables (an interrupted creation, a stray empty file) is not a database of ours.
        if (!d->createIfMissing) {
            detail::Statement tables(connection, QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type = 'table'"));
            if (!tables.step() || tables.int64(0) == 0)
                throw DatabaseOpenError(QStringLiteral("データベース %1 にはテーブルがありません。壊れているか作成の途中です")
                                            .arg(QDir::toNativeSeparators(path)));
        }
        // Write-ahead logging lets the report and import modules read and write through their own
        // connections while the program keeps its tables open; the log is removed again on close.
        // Every commit is on the disk before it returns (a full sync of the log), so that neither a power
        // loss nor a killed process loses a confirmed change. The settings are read back: a file system
        // that cannot keep a log would silently give weaker ones.
        {
            detail::Statement mode(connection, QStringLiteral("PRAGMA journal_mode=WAL"));
            if (!mode.step() || mode.value(0).toString().compare(QLatin1String("wal"), Qt::CaseInsensitive) != 0)
                throw DatabaseOpenError(QStringLiteral("データベース %1 に更新記録を書けません").arg(QDir::toNativeSeparators(path)));
        }
        // Temporary data (sorts, groupings, query results) lives in the page cache and goes to a temporary
        // file only when it outgrows it: SQLite's sorter kept in memory alone allocates every row on its
        // own, which makes ORDER BY and GROUP BY over many rows about a third slower.
        // The page cache holds 8 MiB (SQLite's default is 2 MiB): the pages of a screen the user comes back
        // to (a sorted view's first rows, their owners) stay while a long run of ids is read in between.
        detail::exec(connection, QStringLiteral("PRAGMA synchronous=FULL; PRAGMA temp_store=FILE; PRAGMA foreign_keys=OFF; "
                                                "PRAGMA cache_size=-8192"));
        {
            detail::Statement sync(connection, QStringLiteral("PRAGMA synchronous"));
            if (!sync.step() || sync.int64(0) < 2)
                throw DatabaseOpenError(QStringLiteral("データベース %1 を確実に書き込む設定にできません").arg(QDir::toNativeSeparators(path)));
        }
        // A file written by an older version may declare a field narrower than the program now uses.
        // A file that cannot be written (a read-only medium) keeps working under its old declaration.
        if (!d->createIfMissing) {
            try {
                catalogue::widenNarrowFields(connection);
            } catch (const DatabaseError &) {
            }
        }
    } catch (...) {
        sqlite3_close(connection);
        d->connection = nullptr;
        throw;
    }
    detail::statementcache::enable(connection);
    Q_EMIT opened();
}

void Database::close()
{
    if (!isOpen())
        return;
    const QList<QPointer<Dataset>> datasets = d->datasets;
    for (const QPointer<Dataset> &dataset : datasets) {
        if (!dataset)
            continue;
        try {
            dataset->close();
        } catch (...) {
            // A refusing close handler cannot keep the file open: the dataset's statements go anyway.
            dataset->releaseStatements();
        }
    }
    d->datasets.clear();
    d->backgroundCount.reset();
    // Closing releases the file completely: with every statement ended, the log is merged and removed.
    detail::statementcache::disable(d->connection);
    if (sqlite3_close(d->connection) != SQLITE_OK)
        sqlite3_close_v2(d->connection); // closes as soon as the last statement ends
    d->connection = nullptr;
    d->transactionDepth = 0;
    d->translations.clear(); // the next file may hold other tables
    d->translationsSchema = -1;
    Q_EMIT closed();
}

bool Database::isOpen() const { return d->connection != nullptr; }

sqlite3 *Database::handle() const
{
    if (!d->connection)
        throw DatabaseError(QStringLiteral("データベースが開かれていません"));
    return d->connection;
}

QStringList Database::tableNames() const
{
    detail::Statement statement(handle(), QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' "
                                                         "AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\' ORDER BY name"));
    QStringList existing;
    while (statement.step())
        existing.append(statement.value(0).toString());
    QStringList names;
    QList<TableDef> known = catalogue::shopTables();
    known.append(catalogue::zipTable());
    for (const TableDef &table : known) {
        for (int i = 0; i < existing.size(); ++i) {
            if (existing.at(i).compare(table.name(), Qt::CaseInsensitive) == 0) {
                names.append(table.fileName);
                existing.removeAt(i);
                break;
            }
        }
    }
    for (const QString &other : existing)
        names.append(other + QStringLiteral(".DB"));
    return names;
}

QString Database::resolveTableOrEmpty(const QString &tableName) const
{
    const QString name = normaliseTableName(tableName);
    if (name.isEmpty())
        return {};
    detail::Statement statement(handle(), QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' "
                                                         "AND name = ? COLLATE NOCASE"));
    statement.bind(1, name);
    return statement.step() ? statement.value(0).toString() : QString();
}

bool Database::hasTable(const QString &tableName) const { return !resolveTableOrEmpty(tableName).isEmpty(); }

QString Database::resolveTable(const QString &tableName) const
{
    const QString resolved = resolveTableOrEmpty(tableName);
    if (resolved.isEmpty())
        throw TableNotFoundError(QStringLiteral("テーブル %1 が見つかりません").arg(tableName));
    return resolved;
}

sql::Translation Database::translate(const QString &sql) const
{
    // A translation depends on the text and on which tables exist (the names it resolves).
    const int schema = detail::statementcache::schemaVersion(handle());
    if (schema != d->translationsSchema) {
        d->translations.clear();
        d->translationsSchema = schema;
    }
    const auto kept = d->translations.constFind(sql);
    if (kept != d->translations.constEnd())
        return *kept;
    sql::Translation translation = sql::translate(sql, [this](const QString &name) { return resolveTableOrEmpty(name); });
    constexpr int kKept = 64;
    if (d->translations.size() >= kKept)
        d->translations.clear();
    d->translations.insert(sql, translation);
    return translation;
}

int Database::execute(const QString &sql, const QVariantMap &params)
{
    sqlite3 *connection = handle();
    const sql::Translation translation = translate(sql);
    const bool structural = translation.kind == sql::StatementKind::AlterAdd
                            || translation.kind == sql::StatementKind::AlterDrop
                            || translation.kind == sql::StatementKind::CreateIndex
                            || translation.kind == sql::StatementKind::DropIndex
                            || translation.kind == sql::StatementKind::Other;
    if (structural)
        releaseStatements();
    int changes = 0;
    {
        Transaction transaction(*this);
        if (translation.kind == sql::StatementKind::AlterDrop) {
            // SQLite refuses to drop an indexed column: the column's indexes go first.
            const QString table = resolveTable(translation.table);
            QStringList indexes;
            detail::Statement list(connection, QStringLiteral("PRAGMA index_list(%1)").arg(detail::quoteIdentifier(table)));
            while (list.step()) {
                const QString index = list.value(1).toString();
                detail::Statement info(connection, QStringLiteral("PRAGMA index_info(%1)").arg(detail::quoteIdentifier(index)));
                while (info.step()) {
                    if (info.value(2).toString().compare(translation.column, Qt::CaseInsensitive) == 0
                        && list.value(3).toString() == QLatin1String("c"))
                        indexes.append(index);
                }
            }
            list.finalize();
            for (const QString &index : std::as_const(indexes))
                detail::exec(connection, QStringLiteral("DROP INDEX %1").arg(detail::quoteIdentifier(index)));
        }
        const QByteArray utf8 = translation.sql.toUtf8();
        const char *tail = utf8.constData();
        const char *end = tail + utf8.size();
        while (tail && tail < end) {
            sqlite3_stmt *raw = nullptr;
            const char *next = nullptr;
            const int rc = sqlite3_prepare_v2(connection, tail, int(end - tail), &raw, &next);
            if (rc != SQLITE_OK)
                detail::throwError(connection, rc, sql);
            if (!raw)
                break; // only white space or ';' left
            tail = next;
            struct Finalizer {
                sqlite3_stmt *s;
                ~Finalizer() { sqlite3_finalize(s); }
            } finalizer{raw};
            const int count = sqlite3_bind_parameter_count(raw);
            for (int i = 1; i <= count; ++i) {
                const char *name = sqlite3_bind_parameter_name(raw, i);
                if (!name)
                    continue;
                const QString key = QString::fromUtf8(name + 1);
                QVariant value;
                for (auto it = params.constBegin(); it != params.constEnd(); ++it) {
                    if (it.key().compare(key, Qt::CaseInsensitive) == 0)
                        value = it.value();
                }
                detail::bindValue(raw, i, value);
            }
            int step;
            while ((step = sqlite3_step(raw)) == SQLITE_ROW) {
            }
            if (step != SQLITE_DONE)
                detail::throwError(connection, step, sql);
            changes += sqlite3_changes(connection);
        }
        transaction.commit();
    }
    if (!translation.table.isEmpty())
        notifyTableChanged(normaliseTableName(translation.table), nullptr);
    return changes;
}

QVariant Database::selectValue(const QString &sql, const QVariantMap &params)
{
    const sql::Translation translation = translate(sql);
    QString text = translation.sql.trimmed();
    while (text.endsWith(QLatin1Char(';')))
        text.chop(1);
    detail::Statement statement(handle(), text);
    statement.bindNamed(params);
    return statement.step() ? statement.value(0) : QVariant();
}

void Database::emptyTable(const QString &tableName)
{
    const QString table = resolveTable(tableName);
    {
        Transaction transaction(*this);
        detail::exec(handle(), QStringLiteral("DELETE FROM %1").arg(detail::quoteIdentifier(table)));
        transaction.commit();
    }
    notifyTableChanged(table, nullptr);
}

void Database::packTable(const QString &tableName)
{
    const QString table = resolveTable(tableName);
    for (const QPointer<Dataset> &dataset : std::as_const(d->datasets)) {
        if (dataset && dataset->isOpen() && dataset->sourceTableName().compare(table, Qt::CaseInsensitive) == 0)
            throw DatabaseBusyError(QStringLiteral("テーブル %1 は使用中です。閉じてから再構築してください").arg(tableName));
    }
    if (d->transactionDepth > 0)
        throw DatabaseBusyError(QStringLiteral("トランザクション中は再構築できません"));
    releaseStatements();
    detail::exec(handle(), QStringLiteral("REINDEX %1").arg(detail::quoteIdentifier(table)));
    detail::exec(handle(), QStringLiteral("VACUUM"));
}

// ---------------------------------------------------------------- transactions

Database::Transaction::Transaction(Database &database) : m_database(database)
{
    sqlite3 *connection = database.handle();
    if (database.d->transactionDepth == 0)
        database.fillPendingResults();
    if (database.d->transactionDepth == 0 && sqlite3_get_autocommit(connection)) {
        // The outermost transaction takes the write lock at once, waiting while another connection
        // writes: a transaction that read first could not take the lock once another had committed.
        detail::exec(connection, QStringLiteral("BEGIN IMMEDIATE"));
        m_outer = true;
    } else {
        m_savepoint = QStringLiteral("bike_sp%1").arg(++database.d->savepointCounter);
        detail::exec(connection, QStringLiteral("SAVEPOINT ") + m_savepoint);
    }
    ++database.d->transactionDepth;
}

Database::Transaction::~Transaction()
{
    if (m_done)
        return;
    --m_database.d->transactionDepth;
    if (sqlite3 *connection = m_database.d->connection) {
        if (m_outer) {
            if (!sqlite3_get_autocommit(connection))
                sqlite3_exec(connection, "ROLLBACK", nullptr, nullptr, nullptr);
            return;
        }
        sqlite3_exec(connection, (QStringLiteral("ROLLBACK TO ") + m_savepoint).toUtf8().constData(), nullptr,
                     nullptr, nullptr);
        sqlite3_exec(connection, (QStringLiteral("RELEASE ") + m_savepoint).toUtf8().constData(), nullptr, nullptr,
                     nullptr);
    }
}

void Database::Transaction::commit()
{
    detail::exec(m_database.handle(), m_outer ? QStringLiteral("COMMIT") : QStringLiteral("RELEASE ") + m_savepoint);
    m_done = true;
    --m_database.d->transactionDepth;
}

// ---------------------------------------------------------------- datasets

void Database::registerDataset(Dataset *dataset)
{
    if (!d->datasets.contains(dataset))
        d->datasets.append(dataset);
}

void Database::unregisterDataset(Dataset *dataset)
{
    d->datasets.removeAll(dataset);
    // With no dataset open, the log is merged into the database file, so that the file alone is complete
    // (a backup copies it as it is).
    bool anyOpen = false;
    for (const QPointer<Dataset> &other : std::as_const(d->datasets))
        anyOpen = anyOpen || (other && other->isOpen());
    if (!anyOpen && d->connection && d->transactionDepth == 0)
        sqlite3_wal_checkpoint_v2(d->connection, nullptr, SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr);
}

void Database::notifyTableChanged(const QString &tableName, const Dataset *origin)
{
    if (tableName.isEmpty())
        return;
    const QList<QPointer<Dataset>> datasets = d->datasets;
    for (const QPointer<Dataset> &dataset : datasets) {
        if (dataset && dataset != origin && dataset->isOpen()
            && dataset->sourceTableName().compare(tableName, Qt::CaseInsensitive) == 0)
            dataset->tableChangedElsewhere();
    }
}

void Database::notifyRowChanged(const QString &tableName, const Dataset *origin, qint64 rowId,
                                const QStringList &columns, qint64 newRowId)
{
    if (tableName.isEmpty())
        return;
    const QList<QPointer<Dataset>> datasets = d->datasets;
    for (const QPointer<Dataset> &dataset : datasets) {
        if (dataset && dataset != origin && dataset->isOpen()
            && dataset->sourceTableName().compare(tableName, Qt::CaseInsensitive) == 0)
            dataset->rowChangedElsewhere(rowId, columns, newRowId);
    }
}

void Database::fillPendingResults()
{
    const QList<QPointer<Dataset>> datasets = d->datasets;
    for (const QPointer<Dataset> &dataset : datasets) {
        if (dataset)
            dataset->fillPendingResult();
    }
}

detail::BackgroundCount &Database::backgroundCount()
{
    const QString path = filePath();
    handle(); // throws when closed
    if (!d->backgroundCount)
        d->backgroundCount = std::make_unique<detail::BackgroundCount>(
            [path] { return openCountingConnection(path); },
            // Called in the counting thread; the datasets hear of it in this object's thread.
            [this] {
                QMetaObject::invokeMethod(
                    this,
                    [this] {
                        const QList<QPointer<Dataset>> datasets = d->datasets;
                        for (const QPointer<Dataset> &dataset : datasets) {
                            if (dataset)
                                dataset->backgroundCountEnded();
                        }
                    },
                    Qt::QueuedConnection);
            });
    return *d->backgroundCount;
}

void Database::releaseStatements()
{
    if (d->backgroundCount)
        d->backgroundCount->wait();
    for (const QPointer<Dataset> &dataset : std::as_const(d->datasets)) {
        if (dataset)
            dataset->releaseStatements();
    }
}

} // namespace db
