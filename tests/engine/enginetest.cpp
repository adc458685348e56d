/*
 * Sets up the fixture and its helpers. The constructor creates the database folder for the alias
 * "Vova" before opening the database on it, and the destructor closes the database. openTable
 * returns an open table. addCustomers opens KOKYAKU.DB and appends and posts each tuple in turn.
 */
#include "enginetest.h"

#include "aliases.h"
#include "catalogue.h"

EngineTest::EngineTest()
{
    db::catalogue::createDatabaseFolder(db::aliases::folder(QStringLiteral("Vova")));
    database.setAliasName(QStringLiteral("Vova"));
    database.open();
}

EngineTest::~EngineTest() { database.close(); }

std::unique_ptr<db::Table> EngineTest::openTable(const QString &name)
{
    auto table = std::make_unique<db::Table>(&database);
    table->setTableName(name);
    table->open();
    return table;
}

void EngineTest::addCustomers(const QList<std::tuple<int, QString, QString>> &rows)
{
    auto table = openTable(QStringLiteral("KOKYAKU.DB"));
    for (const auto &[id, name, kana] : rows) {
        table->append();
        table->fieldByName(QStringLiteral("ID"))->setAsInteger(id);
        table->fieldByName(QStringLiteral("NAME"))->setAsString(name);
        table->fieldByName(QStringLiteral("KANA"))->setAsString(kana);
        table->post();
    }
}
