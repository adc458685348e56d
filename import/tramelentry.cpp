#include "commandguard.h"
#include "tramelwizard.h"

#include "database.h"
#include "errors.h"
#include "moduleapi.h"

#include <QApplication>

// Shows the import wizard on its own connection to the alias's database. The program has closed its
// tables and its connection before the call, so the import is the only writer.
BIKE_MODULE_EXPORT void GoTramel(std::intptr_t, const char *alias)
{
    const QString aliasName = QString::fromUtf8(alias ? alias : "");
    runGuarded([&] {
        db::Database database;
        database.setObjectName(QStringLiteral("Database1"));
        database.setAliasName(aliasName);
        database.open();
        TramelWizard wizard(database, QApplication::activeWindow());
        wizard.exec();
        database.close();
    });
}
