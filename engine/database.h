#pragma once

#include "catalogue.h"
#include "sqldialect.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <memory>

struct sqlite3;

// One database: the SQLite file "bike.sqlite" in the folder that an alias names (or a folder given
// directly). A Database is a component that datasets are bound to; it is opened and closed explicitly.
//
// Contract:
// - open() opens (and, with createIfMissing, creates) the file; opening an open database does nothing.
// - close() first closes every dataset bound to it, then releases the file completely: no handle,
//   journal or lock is left, so that another program part may replace or archive the files.
// - The alias can be changed only while closed (rebinding "Vova" <-> "DadaVira").
// - Table names are resolved case-insensitively, with or without extension ("Kokyaku.db" == "KOKYAKU").
// - execute() runs one statement of the program's SQL dialect (see sqldialect.h) in a transaction of its
//   own; structure changes (ALTER TABLE ... ADD/DROP, CREATE/DROP INDEX) go through here too.
// - Every failure throws a db::DatabaseError subclass (engineerrors.h).
namespace db {

class Dataset;
namespace detail {
class BackgroundCount;
}

class Database : public QObject {
    Q_OBJECT

public:
    explicit Database(QObject *parent = nullptr);
    ~Database() override;

    // The alias the database is bound to ("Vova"); setting it clears a folder set directly.
    void setAliasName(const QString &aliasName);
    QString aliasName() const;
    // Binds to a folder directly, without an alias (tests, tools).
    void setFolder(const QString &folder);
    // The folder in use: the alias's folder or the one set directly.
    QString folder() const;
    // The database file inside the folder.
    QString filePath() const;
    static QString fileNameInFolder(); // "bike.sqlite"
    // open() creates a missing database file instead of failing (used when creating a database folder).
    void setCreateIfMissing(bool create);

    void open();
    void close();
    bool isOpen() const;

    // The file names of the tables: the catalogue's spelling for its tables ("KOKYAKU.DB", "Kazoku.db"),
    // name + ".DB" for others, in the catalogue's order followed by the others alphabetically.
    QStringList tableNames() const;
    bool hasTable(const QString &tableName) const;
    // The name of the table inside the database ("KAZOKU") for any spelling; throws TableNotFoundError.
    QString resolveTable(const QString &tableName) const;
    // The same, empty when no table has the name.
    QString resolveTableOrEmpty(const QString &tableName) const;
    // The statement translated from the program's dialect to SQLite (see sqldialect.h).
    sql::Translation translate(const QString &sql) const;

    // Runs one statement (program dialect) with parameters by name (":ID" -> params["ID"]) as one
    // transaction, and returns the number of rows changed.
    int execute(const QString &sql, const QVariantMap &params = {});
    // Runs a query that yields one value (the first column of the first row); null when no row.
    QVariant selectValue(const QString &sql, const QVariantMap &params = {});

    // Removes every record of the table (one transaction). Open datasets on it are refreshed.
    void emptyTable(const QString &tableName);
    // Compacts the database and rebuilds the table's indexes; fields and records stay as they are.
    // Every dataset of the table must be closed.
    void packTable(const QString &tableName);

    // RAII transaction: commits in commit(), rolls back in the destructor otherwise. Nested transactions
    // join the outer one (savepoints), so a post inside a batch is still all-or-nothing.
    class Transaction {
    public:
        explicit Transaction(Database &database);
        ~Transaction();
        void commit();
        Transaction(const Transaction &) = delete;
        Transaction &operator=(const Transaction &) = delete;

    private:
        Database &m_database;
        QString m_savepoint;
        bool m_outer = false;
        bool m_done = false;
    };

    // For the engine's own classes.
    sqlite3 *handle() const;
    void registerDataset(Dataset *dataset);
    void unregisterDataset(Dataset *dataset);
    // Tells every other open dataset on the table that its rows changed, so that it re-reads them.
    void notifyTableChanged(const QString &tableName, const Dataset *origin);
    // Tells them that one row changed in these columns: a view whose order and condition do not use them
    // keeps its rows and only reads that row again. A changed integer key gives the row a new id.
    void notifyRowChanged(const QString &tableName, const Dataset *origin, qint64 rowId, const QStringList &columns,
                          qint64 newRowId);
    // Fills every query result whose table is still to be filled, before this connection writes: a
    // result shows the rows of its open, not the ones the write leaves.
    void fillPendingResults();
    // Lets every dataset end its pending statements (before VACUUM, DROP, close); a count under way in
    // another thread ends too.
    void releaseStatements();
    // Counts rows in another thread on a read-only connection of its own; closed with the database.
    detail::BackgroundCount &backgroundCount();

Q_SIGNALS:
    void opened();
    void closed();

private:
    struct Private;
    std::unique_ptr<Private> d;
};

} // namespace db
