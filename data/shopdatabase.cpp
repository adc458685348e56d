#include "shopdatabase.h"

#include "aliases.h"
#include "catalogue.h"
#include "database.h"
#include "errors.h"

#include <QDir>
#include <QFileInfo>

namespace shopdata {

bool hasDatabase(const QString &aliasName)
{
    const QString folder = db::aliases::folder(aliasName);
    return !folder.isEmpty() && QFileInfo::exists(QDir(folder).filePath(db::Database::fileNameInFolder()));
}

namespace {

bool ensure(const QString &aliasName, db::catalogue::Content content)
{
    if (hasDatabase(aliasName))
        return false;
    db::catalogue::createDatabaseFolder(db::aliases::folder(aliasName), content);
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
    QDir(fresh).removeRecursively();
    QDir(previous).removeRecursively();
    try {
        db::catalogue::createDatabaseFolder(fresh, zipDictionary ? db::catalogue::Content::ZipDictionary
                                                                 : db::catalogue::Content::ShopTables);
        db::Database database;
        database.setFolder(fresh);
        database.open();
        {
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
    if ((hadOne && !QDir().rename(folder, previous)) || !QDir().rename(fresh, folder)) {
        if (hadOne && !QFileInfo::exists(folder))
            QDir().rename(previous, folder);
        QDir(fresh).removeRecursively();
        throw AppError(QStringLiteral("データベースを %1 に書き込めません。").arg(folder));
    }
    QDir(previous).removeRecursively();
}

void writeZipDatabase(const QString &folder, const QList<ZipRecord> &records)
{
    buildDatabaseFolder(folder, true, [&records](db::Database &database) {
        const QString insert = QStringLiteral("INSERT INTO ZIP (ZIP_NO, KEN, ADDRESS) VALUES (:N, :K, :A)");
        for (const ZipRecord &r : records)
            database.execute(insert, {{QStringLiteral("N"), r.zipNo}, {QStringLiteral("K"), r.ken},
                                      {QStringLiteral("A"), r.address}});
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
