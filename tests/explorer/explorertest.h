#pragma once

#include "biketest.h"
#include "qtprinters.h"

#include "explorerform.h"

#include <QString>
#include <QVariantMap>

#include <memory>

class DBGrid;

// The explorer's fixture: a fresh home with the shop's database "Vova" (every table empty), statements
// run through a connection of the test's own, and the explorer window shown on the offscreen platform.
class ExplorerTest : public BikeTest {
protected:
    ExplorerTest();
    ~ExplorerTest() override;

    // Runs a statement on "Vova" through a separate connection, closed again at once.
    void sql(const QString &statement, const QVariantMap &params = {});
    QVariant value(const QString &statement, const QVariantMap &params = {});
    int count(const QString &table);

    // The explorer window, created and shown (activated) on first use.
    ExplorerForm &form();
    DBGrid *grid();
    QString panel(int index);
    // The titles of the grid's columns.
    QStringList titles();
    // The values of a field in every record of the grid's dataset, in order.
    QStringList gridValues(const QString &fieldName);

private:
    std::unique_ptr<ExplorerForm> m_form;
};
