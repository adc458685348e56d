#pragma once

#include "modulelauncher.h"

#include <QDate>

// What the main window asks of the data module and the customer entry form. The program start wires
// the real BikeModule and KokyakuForm behind it; the main window itself owns no data.
class ProgramParts : public ModuleTables {
public:
    // Closes the tables and the database, rebinds the database to the alias ("Vova" or "DadaVira"),
    // opens it and opens the tables. Throws AppError "サンプルデータが無いか壊れています" when the
    // sample data cannot be opened, leaving the tables and the database closed.
    virtual void switchDataSet(const QString &alias) = 0;
    // Appends a new customer to KokyakuTable (the data module numbers it) and sets its RGIST_DATE.
    virtual void appendCustomer(const QDate &registrationDate) = 0;
    // Re-derives every customer's postal code from the address.
    virtual void rederivePostalCodes() = 0;
    // Fills every empty reading of the customers and family members.
    virtual void fillEmptyReadings() = 0;
};
