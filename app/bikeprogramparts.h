#pragma once

#include "programparts.h"

#include <functional>

class BikeModule;

// The main window's view of the program: the data module BikeModule and the customer entry form.
class BikeProgramParts : public ProgramParts {
public:
    explicit BikeProgramParts(BikeModule &module);

    // How the customer entry form is shown for a new customer (its family panel hidden, modally).
    void setCustomerEntry(std::function<void()> show) { m_showCustomerEntry = std::move(show); }

    void switchDataSet(const QString &alias) override;
    void closeTables() override;
    void openTables() override;
    void closeDatabase() override;
    void openDatabase(const QString &alias) override;
    QString databaseAlias() const override;
    void appendCustomer(const QDate &registrationDate) override;
    void showCustomerEntry() override;
    void rederivePostalCodes() override;
    void fillEmptyReadings() override;

private:
    BikeModule &m_module;
    std::function<void()> m_showCustomerEntry;
};
