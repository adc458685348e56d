/*
 * Forwards the main window's ProgramParts calls to BikeModule, which it only references, so the
 * module must outlive it. Data set, table and database switching all act on the module's Database1
 * and tables.
 */
#include "bikeprogramparts.h"

#include "bikemodule.h"
#include "database.h"
#include "field.h"
#include "formsite.h"
#include "messages.h"
#include "table.h"

BikeProgramParts::BikeProgramParts(BikeModule &module)
    : m_module(module)
{
}

void BikeProgramParts::switchDataSet(const QString &alias)
{
    m_module.switchDataSet(alias);
}

void BikeProgramParts::closeTables()
{
    m_module.openCloseAll(false);
}

void BikeProgramParts::openTables()
{
    m_module.openCloseAll(true);
}

void BikeProgramParts::closeDatabase()
{
    m_module.Database1()->close();
}

void BikeProgramParts::openDatabase(const QString &alias)
{
    // The busy cursor lasts through setting the alias and opening the database.
    msg::BusyCursor busy;
    m_module.Database1()->setAliasName(alias);
    m_module.Database1()->open();
}

QString BikeProgramParts::databaseAlias() const
{
    return m_module.Database1()->aliasName();
}

void BikeProgramParts::appendCustomer(const QDate &registrationDate)
{
    // The active form name is set before the new customer record is appended, and its registration
    // date is then filled in.
    forms::setActiveFormName(QStringLiteral("KokyakuForm"));
    db::Table *customers = m_module.KokyakuTable();
    customers->append();
    customers->fieldByName(QStringLiteral("RGIST_DATE"))->setAsDate(registrationDate);
}

void BikeProgramParts::fillEmptyReadings()
{
    m_module.fillEmptyReadings();
}

void BikeProgramParts::rederivePostalCodes()
{
    m_module.rederivePostalCodes();
}
