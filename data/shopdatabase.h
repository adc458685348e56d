#pragma once

#include <QList>
#include <QString>

#include <functional>

namespace db {
class Database;
}

// The databases behind the aliases: the shop's data "Vova", the sample data "DadaVira" and the postal
// dictionary "Zip", each a folder named by the engine's alias configuration.
namespace shopdata {

// The alias's folder holds a database.
bool hasDatabase(const QString &aliasName);

// Creates the shop's database "Vova" with its empty tables when it does not exist yet (first start).
// Returns true when it was created.
bool ensureShopDatabase();

// Creates an empty postal dictionary "Zip" when none exists, so that the program starts without one;
// its lookups then find nothing. Returns true when it was created.
bool ensureZipDatabase();

// One record of the postal dictionary ZIP.DB.
struct ZipRecord {
    int zipNo = 0;   // seven-digit code as a number
    QString ken;     // prefecture: 静岡県
    QString address; // the rest: 浜松市中区元城町
};

// Builds a complete database in a fresh folder beside `folder` (the empty tables of the shop, or of the
// postal dictionary), lets `fill` write its records in one transaction, and only then puts it in place
// of `folder`. A failure leaves the old folder as it was. Throws AppError or the engine's error.
void buildDatabaseFolder(const QString &folder, bool zipDictionary, const std::function<void(db::Database &)> &fill);

// Builds the postal dictionary database in the folder from the records, replacing what the folder held
// only once the new one is complete (a failure leaves the old dictionary in place).
// Throws AppError when the folder cannot be written.
void writeZipDatabase(const QString &folder, const QList<ZipRecord> &records);

// The number of records of the alias's ZIP.DB; 0 when it is missing or cannot be read.
int zipRecordCount(const QString &aliasName = QStringLiteral("Zip"));

} // namespace shopdata
