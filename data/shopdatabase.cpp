#include "shopdatabase.h"

#include "aliases.h"
#include "catalogue.h"
#include "database.h"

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

} // namespace shopdata
