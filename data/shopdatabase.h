#pragma once

#include <QString>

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

} // namespace shopdata
