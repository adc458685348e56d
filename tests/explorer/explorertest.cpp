/*
 * Implements the explorer fixture's helpers. Each statement helper opens its own short-lived
 * connection to the "Vova" alias, so a test can read or change data independently of the explorer.
 * The grid, status-bar and column accessors all go through form(), which builds and shows the
 * window lazily; the first such call in a test therefore creates the window.
 */
#include "explorertest.h"

#include "aliases.h"
#include "catalogue.h"
#include "database.h"
#include "dataset.h"
#include "dbgrid.h"
#include "statusbar.h"

ExplorerTest::ExplorerTest()
{
    // The database folder must exist before any helper or the explorer opens a connection through
    // the alias.
    db::catalogue::createDatabaseFolder(db::aliases::folder(QStringLiteral("Vova")));
}

ExplorerTest::~ExplorerTest()
{
    // Destroys the window explicitly in the destructor body, before the base fixture's teardown
    // runs.
    m_form.reset();
}

void ExplorerTest::sql(const QString &statement, const QVariantMap &params)
{
    db::Database database;
    database.setAliasName(QStringLiteral("Vova"));
    database.open();
    database.execute(statement, params);
}

QVariant ExplorerTest::value(const QString &statement, const QVariantMap &params)
{
    db::Database database;
    database.setAliasName(QStringLiteral("Vova"));
    database.open();
    return database.selectValue(statement, params);
}

int ExplorerTest::count(const QString &table)
{
    // The table name is double-quoted as an identifier; a result that does not convert gives 0
    // through QVariant::toInt.
    return value(QStringLiteral("SELECT count(*) FROM \"%1\"").arg(table)).toInt();
}

ExplorerForm &ExplorerTest::form()
{
    if (!m_form) {
        m_form = std::make_unique<ExplorerForm>();
        m_form->show();
    }
    return *m_form;
}

DBGrid *ExplorerTest::grid()
{
    // findChild returns null when the form has no child with that object name.
    return form().findChild<DBGrid *>(QStringLiteral("DBGrid1"));
}

QString ExplorerTest::panel(int index)
{
    return form().findChild<StatusBar *>(QStringLiteral("NodeStatusBar"))->panelText(index);
}

QStringList ExplorerTest::titles()
{
    QStringList list;
    for (const DBGridColumn &column : grid()->columns())
        list.append(column.title);
    return list;
}

QStringList ExplorerTest::gridValues(const QString &fieldName)
{
    QStringList values;
    db::Dataset *dataset = form().gridDataset();
    // An absent or closed dataset gives an empty list rather than an error.
    if (!dataset || !dataset->isOpen())
        return values;
    for (dataset->first(); !dataset->eof(); dataset->next())
        values.append(dataset->fieldText(fieldName));
    // Rewinds after the walk, so the grid's current record is the first one again.
    dataset->first();
    return values;
}
