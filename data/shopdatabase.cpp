/*
 * Creates the alias databases at first start, builds a database folder beside the live one and
 * swaps it in, and counts the postal records. ensureShopDatabase and ensureZipDatabase go through
 * ensure, which creates a default folder only when it has no database and the alias is not
 * configured. buildDatabaseFolder writes into "<folder>.new" inside one transaction, then moves
 * the live folder to "<folder>.old" and the new one into its place; writeZipDatabase fills that
 * path with its inserts.
 */
#include "shopdatabase.h"

#include "aliases.h"
#include "catalogue.h"
#include "database.h"
#include "errors.h"

#include <QDir>
#include <QFileInfo>
#include <QVariantMap>

namespace shopdata {

bool hasDatabase(const QString &aliasName)
{
    const QString folder = db::aliases::folder(aliasName);
    // An unknown alias gives an empty folder, which counts as no database instead of being checked
    // as a path.
    return !folder.isEmpty() && QFileInfo::exists(QDir(folder).filePath(db::Database::fileNameInFolder()));
}

namespace {

bool ensure(const QString &aliasName, db::catalogue::Content content)
{
    // An existing database is left alone, so every later start returns false here.
    if (hasDatabase(aliasName))
        return false;
    // Only the default folders are created at the first start: a folder the user configured that holds
    // no database is an unmounted drive or a misspelled path, not a new shop.
    const QString folder = db::aliases::folder(aliasName);
    if (db::aliases::isConfigured(aliasName))
        throw AppError(QStringLiteral("別名 %1 のデータフォルダ %2 にデータベースがありません。"
                                      "ドライブがつながっているか、Aliases.ini の指定が正しいか確かめてください。")
                           .arg(aliasName, QDir::toNativeSeparators(folder)));
    db::catalogue::createDatabaseFolder(folder, content);
    return true;
}

} // namespace

bool ensureShopDatabase()
{
    return ensure(QStringLiteral("Vova"), db::catalogue::Content::ShopTables);
}

bool ensureZipDatabase()
{
    return ensure(QStringLiteral("Zip"), db::catalogue::Content::ZipDictionary);
}

void buildDatabaseFolder(const QString &folder, bool zipDictionary, const std::function<void(db::Database &)> &fill)
{
    const QString fresh = folder + QStringLiteral(".new");
    const QString previous = folder + QStringLiteral(".old");
    // Leftovers of an earlier interrupted build are removed first, so the build starts in an empty
    // folder and the rename to ".old" has no target in its way.
    QDir(fresh).removeRecursively();
    QDir(previous).removeRecursively();
    try {
        db::catalogue::createDatabaseFolder(fresh, zipDictionary ? db::catalogue::Content::ZipDictionary
                                                                 : db::catalogue::Content::ShopTables);
        db::Database database;
        database.setFolder(fresh);
        database.open();
        {
            // A throw from fill leaves the transaction uncommitted; the catch below then deletes
            // the half-built folder while the live folder is still untouched.
            db::Database::Transaction transaction(database);
            fill(database);
            transaction.commit();
        }
        database.close();
    } catch (...) {
        QDir(fresh).removeRecursively();
        throw;
    }
    const bool hadOne = QFileInfo::exists(folder);
    // The live folder moves aside first, then the new one moves in; when the first rename fails
    // the second is not tried.
    if ((hadOne && !QDir().rename(folder, previous)) || !QDir().rename(fresh, folder)) {
        // The old folder is put back only when it was moved aside and nothing took its place; the
        // new folder is dropped either way.
        if (hadOne && !QFileInfo::exists(folder))
            QDir().rename(previous, folder);
        QDir(fresh).removeRecursively();
        throw AppError(QStringLiteral("データベースを %1 に書き込めません。").arg(folder));
    }
    // The old copy goes only once the new folder is in place.
    QDir(previous).removeRecursively();
}

void writeZipDatabase(const QString &folder, const QList<ZipRecord> &records)
{
    buildDatabaseFolder(folder, true, [&records](db::Database &database) {
        // Many rows per statement: the dictionary has 120,000 of them.
        constexpr int rowsPerStatement = 25;
        // Example: 120,000 records at 25 per statement make 4,800 INSERTs; when the count is not a
        // multiple of 25, to is capped at records.size(), so the last statement has fewer rows.
        for (qsizetype from = 0; from < records.size(); from += rowsPerStatement) {
            const qsizetype to = qMin(records.size(), from + rowsPerStatement);
            QStringList rows;
            QVariantMap params;
            for (qsizetype i = from; i < to; ++i) {
                // Parameter names are numbered within the chunk, N0 to N24 and the same for K and
                // A, and the map is built anew for each statement.
                const QString n = QString::number(i - from);
                rows << QStringLiteral("(:N%1, :K%1, :A%1)").arg(n);
                params.insert(QStringLiteral("N") + n, records.at(i).zipNo);
                params.insert(QStringLiteral("K") + n, records.at(i).ken);
                params.insert(QStringLiteral("A") + n, records.at(i).address);
            }
            database.execute(QStringLiteral("INSERT INTO ZIP (ZIP_NO, KEN, ADDRESS) VALUES ") + rows.join(u','), params);
        }
    });
}

int zipRecordCount(const QString &aliasName)
{
    if (!hasDatabase(aliasName))
        return 0;
    try {
        db::Database database;
        database.setAliasName(aliasName);
        database.open();
        const int count = database.selectValue(QStringLiteral("select count(*) from ZIP")).toInt();
        database.close();
        return count;
    } catch (const std::exception &) {
        return 0;
    }
}

} // namespace shopdata
