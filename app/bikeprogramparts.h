#pragma once

#include "programparts.h"

class BikeModule;

// The main window's view of the program: the data module BikeModule and the customer entry form.
class BikeProgramParts : public ProgramParts {
public:
    explicit BikeProgramParts(BikeModule &module);

    void switchDataSet(const QString &alias) override;
    void closeTables() override;
    void openTables() override;
    void closeDatabase() override;
    void openDatabase(const QString &alias) override;
    QString databaseAlias() const override;
    void appendCustomer(const QDate &registrationDate) override;
    void rederivePostalCodes() override;
    void fillEmptyReadings() override;

private:
    BikeModule &m_module;
};
