#pragma once

#include "biketest.h"
#include "database.h"
#include "table.h"

#include <memory>
#include <ostream>

inline void PrintTo(const QString &text, std::ostream *os) { *os << '"' << text.toStdString() << '"'; }

// A fresh home folder with the shop's empty tables under the alias "Vova" and the database open.
class EngineTest : public BikeTest {
protected:
    EngineTest();
    ~EngineTest() override;

    // An open table of the database.
    std::unique_ptr<db::Table> openTable(const QString &name);
    // Appends customers (ID, NAME, KANA) through a table.
    void addCustomers(const QList<std::tuple<int, QString, QString>> &rows);

    db::Database database;
};
