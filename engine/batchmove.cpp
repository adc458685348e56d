/*
 * Moves the rows of a source dataset's current view into a destination table through one SQL
 * statement per mode, all inside one Database::Transaction on the destination's connection.
 * execute first checks the source and destination and opens them as needed. It takes the source's
 * SELECT text and named parameters. When the source is on another database, it stages the rows in
 * temp.bike_move on the destination connection. It then builds and runs the statement for the
 * mode. A failure rolls the transaction back and reopens a copy's destination; success records the
 * count and tells the database's open datasets that the table changed.
 */
#include "batchmove.h"

#include "database.h"
#include "engineerrors.h"
#include "sqlite_p.h"
#include "table.h"

namespace db {

BatchMove::BatchMove(QObject *parent) : QObject(parent) {}

// Source and destination are held through QPointer, so one deleted after being set reads as null
// and execute throws instead of touching it.
void BatchMove::setSource(Dataset *source) { m_source = source; }
Dataset *BatchMove::source() const { return m_source; }
void BatchMove::setDestination(Table *destination) { m_destination = destination; }
Table *BatchMove::destination() const { return m_destination; }
void BatchMove::setMode(BatchMode mode) { m_mode = mode; }
BatchMode BatchMove::mode() const { return m_mode; }

namespace {

// Quotes each name and joins them with ", ", putting the prefix before each quoted name: {"A","B"}
// with prefix "x." gives x. plus quoted A, then x. plus quoted B.
QString quotedList(const QStringList &names, const QString &prefix = {})
{
    QStringList quoted;
    for (const QString &name : names)
        quoted.append(prefix + detail::quoteIdentifier(name));
    return quoted.join(QLatin1String(", "));
}

} // namespace

int BatchMove::execute()
{
    // Both ends must be set before anything is opened or changed.
    if (!m_source || !m_destination)
        throw DatabaseError(QStringLiteral("バッチ移動の元または先が指定されていません"));
    Dataset &source = *m_source;
    Table &destination = *m_destination;
    Database *target = destination.database();
    if (!target)
        throw DatabaseError(QStringLiteral("バッチ移動の先にデータベースが指定されていません"));
    // A closed destination database or source is opened here, so the caller need not open them
    // first.
    if (!target->isOpen())
        target->open();
    if (!source.isOpen())
        source.open();
    // All checks run before the transaction begins, so a refusal changes nothing.
    source.checkBrowseMode();
    if (destination.isOpen())
        destination.checkBrowseMode();

    QVariantMap params;
    // The source's own SELECT and the named values it binds; later statements embed this text as a
    // subquery and bind the same map.
    QString select = source.selectStatement(&params);
    const QList<FieldDef> sourceFields = source.fieldDefs();
    QStringList sourceNames;
    for (const FieldDef &field : sourceFields)
        sourceNames.append(field.name);

    // Recorded before the close below, so both the success path and the failure path know whether
    // to reopen a copied destination.
    const bool wasOpen = destination.isOpen();
    if (wasOpen && m_mode == BatchMode::Copy)
        destination.close();
    // Waits for a background count and drops every dataset's prepared statements, which the DROP
    // and CREATE below would otherwise find still in use.
    target->releaseStatements();
    sqlite3 *connection = target->handle();

    int moved = 0;
    try {
        // Outermost it takes the write lock with BEGIN IMMEDIATE, nested it is a savepoint;
        // leaving the block without commit rolls everything back.
        Database::Transaction transaction(*target);
        // Rows of another database are brought over into a temporary table of the destination's connection.
        if (source.database() != target) {
            // The staging table has the source's field names and declarations in source order, so
            // its column positions match the source's value indexes.
            QStringList definitions;
            for (const FieldDef &field : sourceFields)
                definitions.append(detail::quoteIdentifier(field.name) + QLatin1Char(' ') + declarationOf(field.type, field.size));
            // Drops a staging table left over on this connection before creating it afresh.
            detail::exec(connection, QStringLiteral("DROP TABLE IF EXISTS temp.bike_move"));
            detail::exec(connection, QStringLiteral("CREATE TEMP TABLE bike_move (%1)").arg(definitions.join(QLatin1String(", "))));
            QStringList marks;
            // One positional mark per source field: three fields give VALUES (?, ?, ?).
            for (int i = 0; i < sourceFields.size(); ++i)
                marks.append(QStringLiteral("?"));
            detail::Statement insert(connection, QStringLiteral("INSERT INTO temp.bike_move VALUES (%1)").arg(marks.join(QLatin1String(", "))));
            // Reads on the source's own connection with the source's parameters, while the inserts
            // go to the destination's connection.
            detail::Statement read(source.database()->handle(), select);
            read.bindNamed(params);
            while (read.step()) {
                insert.reset();
                // Statement parameters are 1-based and result columns 0-based, so source column c
                // goes to mark c + 1.
                for (int c = 0; c < sourceFields.size(); ++c)
                    insert.bind(c + 1, read.value(c));
                insert.step();
            }
            // From here every statement reads the staged rows, which need no parameters, so the
            // map is emptied.
            select = QStringLiteral("SELECT * FROM temp.bike_move");
            params.clear();
        }
        // A copy or an append inserts every source row, so what it inserted is the count; the other modes
        // report the rows they read, counted beforehand.
        const bool insertsAll = m_mode == BatchMode::Copy || m_mode == BatchMode::Append;
        if (!insertsAll) {
            // Wraps the select as a subquery and counts it before the destination changes. Ten
            // source rows of which three exist in the destination report ten for Update. No result
            // row counts as zero.
            detail::Statement counter(connection, QStringLiteral("SELECT count(*) FROM (%1)").arg(select));
            counter.bindNamed(params);
            moved = counter.step() ? int(counter.int64(0)) : 0;
        }

        // The spelling the new table is created under, such as "Kokyaku.db" becoming "KOKYAKU".
        const QString destinationName = normaliseTableName(destination.tableName());
        if (m_mode == BatchMode::Copy) {
            QStringList definitions;
            QStringList names;
            for (const FieldDef &field : sourceFields) {
                QString name = field.name;
                // Gives a name that repeats an earlier one case-insensitively the first free
                // suffix. Source fields ID, id, ID become ID, id_1, ID_2, since ID_1 collides with
                // id_1.
                for (int n = 1; names.contains(name, Qt::CaseInsensitive); ++n)
                    name = field.name + QLatin1Char('_') + QString::number(n);
                names.append(name);
                definitions.append(detail::quoteIdentifier(name) + QLatin1Char(' ') + declarationOf(field.type, field.size));
            }
            // Any existing table matching the name case-insensitively is dropped under its stored
            // spelling before the fresh CREATE.
            const QString existing = target->resolveTableOrEmpty(destination.tableName());
            if (!existing.isEmpty())
                detail::exec(connection, QStringLiteral("DROP TABLE %1").arg(detail::quoteIdentifier(existing)));
            detail::exec(connection, QStringLiteral("CREATE TABLE %1 (%2)")
                                         .arg(detail::quoteIdentifier(destinationName), definitions.join(QLatin1String(", "))));
            // The column list follows the source's field order and the select is positional, so
            // renamed duplicates still receive their own values.
            detail::Statement copy(connection, QStringLiteral("INSERT INTO %1 (%2) %3")
                                                   .arg(detail::quoteIdentifier(destinationName), quotedList(names), select));
            copy.bindNamed(params);
            copy.step();
            // The rows inserted by the last statement, which is the copy's count.
            moved = int(sqlite3_changes64(connection));
        } else {
            // Throws TableNotFoundError when the destination table does not exist, since these
            // modes need its columns.
            const QString table = target->resolveTable(destination.tableName());
            // Fields matched by name, and the destination's primary key.
            QStringList destinationColumns;
            QStringList key;
            {
                // In table_info rows, column 1 is the name and column 5 is the column's position
                // in the primary key (0 when not in it). The map keyed by position yields the key
                // in declared order, such as ID then KAZOKU_NO.
                detail::Statement info(connection, QStringLiteral("PRAGMA table_info(%1)").arg(detail::quoteIdentifier(table)));
                QMap<int, QString> keyFields;
                while (info.step()) {
                    destinationColumns.append(info.value(1).toString());
                    if (info.int64(5) > 0)
                        keyFields.insert(int(info.int64(5)), info.value(1).toString());
                }
                key = keyFields.values();
            }
            QStringList common;
            // Common columns follow the destination's order and spelling; a source field matches
            // when equal ignoring case.
            for (const QString &column : destinationColumns) {
                for (const QString &name : sourceNames) {
                    if (name.compare(column, Qt::CaseInsensitive) == 0) {
                        common.append(column);
                        break;
                    }
                }
            }
            if (common.isEmpty())
                throw DatabaseError(QStringLiteral("バッチ移動の元と先に共通のフィールドがありません"));
            // Every key column must come from the source, except when appending, where rows are
            // only inserted.
            for (const QString &k : key) {
                if (!common.contains(k, Qt::CaseInsensitive) && m_mode != BatchMode::Append)
                    throw DatabaseError(QStringLiteral("バッチ移動の元にキー %1 がありません").arg(k));
            }
            // AppendUpdate without a key does not throw: it falls back to a plain insert below.
            if ((m_mode == BatchMode::Update || m_mode == BatchMode::Delete) && key.isEmpty())
                throw DatabaseError(QStringLiteral("テーブル %1 には主キーがありません").arg(destination.tableName()));
            const QString quotedTable = detail::quoteIdentifier(table);
            QString statement;
            QStringList nonKey;
            // The common columns outside the key are the ones an update may set.
            for (const QString &column : common) {
                if (!key.contains(column, Qt::CaseInsensitive))
                    nonKey.append(column);
            }
            switch (m_mode) {
            case BatchMode::Append:
                // Picks the common columns by name from the source subquery.
                statement = QStringLiteral("INSERT INTO %1 (%2) SELECT %2 FROM (%3)").arg(quotedTable, quotedList(common), select);
                break;
            case BatchMode::AppendUpdate: {
                if (key.isEmpty()) {
                    statement = QStringLiteral("INSERT INTO %1 (%2) SELECT %2 FROM (%3)").arg(quotedTable, quotedList(common), select);
                    break;
                }
                QStringList sets;
                for (const QString &column : nonKey)
                    sets.append(detail::quoteIdentifier(column) + QLatin1String(" = excluded.") + detail::quoteIdentifier(column));
                // SQLite needs a WHERE clause on an INSERT ... SELECT with an upsert, to tell ON
                // CONFLICT from a join's ON. excluded names the row that failed to insert. With
                // only key columns the conflict does nothing, keeping the existing row.
                statement = QStringLiteral("INSERT INTO %1 (%2) SELECT %2 FROM (%3) WHERE true ON CONFLICT (%4) DO %5")
                                .arg(quotedTable, quotedList(common), select, quotedList(key),
                                     sets.isEmpty() ? QStringLiteral("NOTHING")
                                                    : QStringLiteral("UPDATE SET ") + sets.join(QLatin1String(", ")));
                break;
            }
            case BatchMode::Update: {
                // With only key columns there is nothing to set, so no statement runs and the
                // count taken above is returned.
                if (nonKey.isEmpty())
                    break;
                QStringList sets;
                for (const QString &column : nonKey)
                    sets.append(detail::quoteIdentifier(column) + QLatin1String(" = bike_src.") + detail::quoteIdentifier(column));
                QStringList match;
                for (const QString &k : key)
                    match.append(quotedTable + QLatin1Char('.') + detail::quoteIdentifier(k) + QLatin1String(" = bike_src.")
                                 + detail::quoteIdentifier(k));
                // Joins the source subquery as bike_src and updates each destination row whose
                // every key column equals a source row's.
                statement = QStringLiteral("UPDATE %1 SET %2 FROM (%3) AS bike_src WHERE %4")
                                .arg(quotedTable, sets.join(QLatin1String(", ")), select, match.join(QLatin1String(" AND ")));
                break;
            }
            case BatchMode::Delete:
                // A row-value match: with key ID, KAZOKU_NO a row goes when its pair appears among
                // the source's pairs.
                statement = QStringLiteral("DELETE FROM %1 WHERE (%2) IN (SELECT %2 FROM (%3))")
                                .arg(quotedTable, quotedList(key), select);
                break;
            // Copy was handled in the branch above and never reaches this switch.
            case BatchMode::Copy:
                break;
            }
            if (!statement.isEmpty()) {
                detail::Statement run(connection, statement);
                run.bindNamed(params);
                run.step();
                // Only Append takes its count from the insert; the other modes keep the count read
                // beforehand.
                if (insertsAll)
                    moved = int(sqlite3_changes64(connection));
            }
        }
        // The staging table goes inside the transaction, so it is dropped only by a move that
        // commits.
        if (source.database() != target)
            detail::exec(connection, QStringLiteral("DROP TABLE IF EXISTS temp.bike_move"));
        transaction.commit();
    } catch (...) {
        // The destination is as it was: a copy's destination closed for the move is opened again.
        if (wasOpen && m_mode == BatchMode::Copy && !destination.isOpen()) {
            // A failure to reopen is swallowed, so the caller sees the error that stopped the
            // move.
            try {
                destination.open();
            } catch (...) {
            }
        }
        throw;
    }
    // Set only after a successful commit; a failed move leaves the previous count.
    m_movedCount = moved;
    // Resolved after the commit, so a copy reports the table it created; an empty name makes
    // notifyTableChanged do nothing.
    const QString changed = target->resolveTableOrEmpty(destination.tableName());
    // Reopened outside the try: a failure here now propagates, with the move already committed.
    if (wasOpen && m_mode == BatchMode::Copy)
        destination.open();
    // With no origin excluded, every open dataset on this table refreshes, including the
    // destination itself.
    target->notifyTableChanged(changed, nullptr);
    return moved;
}

} // namespace db
