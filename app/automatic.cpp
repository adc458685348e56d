/*
 * Runs the three periodic expiry jobs, in a fixed order, from run(). Each list job reads its
 * switch, period and next run date from the registry. It runs the statement from its DoduRUR.INI
 * section in the module's SyasekiQuery and hands a non-empty result to the viewer. It then asks
 * the user, and writes a new date only when the list counts as done. The removal job copies
 * expired policies into DelHokenTable, then deletes them from HokenTable in one transaction.
 * Failures are caught per job, by runGuarded or a local catch, so a later job still runs.
 */
#include "automatic.h"

#include "bikemodule.h"
#include "commandguard.h"
#include "errors.h"
#include "home.h"
#include "inifile.h"
#include "messages.h"
#include "nextrundate.h"
#include "predefinedselection.h"
#include "registry.h"

#include "batchmove.h"
#include "database.h"
#include "field.h"
#include "query.h"
#include "table.h"

namespace {

// The names one list job uses: its DoduRUR.INI section, its label in texts, and its three registry
// values.
struct ListJob {
    QString section; // of DoduRUR.INI
    QString label;
    QString switchName;
    QString daysName;
    QString dateName;
};

// Any job other than Inspection, Removal included, gets the insurance list's names.
ListJob listJob(AutomaticProcessing::Job job)
{
    if (job == AutomaticProcessing::Job::Inspection)
        return {QStringLiteral("SQL0"), QStringLiteral("車検"), QStringLiteral("SyakenBoolean"),
                QStringLiteral("SyakenKikan"), QStringLiteral("SyakenKousin")};
    return {QStringLiteral("SQL3"), QStringLiteral("自賠責保険"), QStringLiteral("HokenBoolean"),
            QStringLiteral("HokenKikan"), QStringLiteral("HokenKousin")};
}

QString slashed(const QDate &date)
{
    return date.toString(QStringLiteral("yyyy/MM/dd"));
}

} // namespace

AutomaticProcessing::AutomaticProcessing(BikeModule &module, Registry &registry, ListViewer viewer)
    : m_module(module)
    , m_registry(registry)
    , m_viewer(std::move(viewer))
{
}

// Only 7 and 14 pass through; 30, 0, 60 or a negative value all give 30.
int AutomaticProcessing::listDays(int stored)
{
    return stored == 7 || stored == 14 ? stored : 30;
}

// 30 and 180 pass through; any other stored value, such as 60, gives 90.
int AutomaticProcessing::removalDays(int stored)
{
    return stored == 30 || stored == 180 ? stored : 90;
}

void AutomaticProcessing::run(const QDate &today)
{
    // Each job on its own: one that fails has been reported and the next still runs.
    runGuarded([&] { runListJob(Job::Inspection, today); });
    runGuarded([&] { runListJob(Job::Insurance, today); });
    runRemovalJob(today);
}

void AutomaticProcessing::runListJob(Job job, const QDate &today)
{
    const ListJob names = listJob(job);
    // A missing switch reads as on.
    if (!m_registry.readBool(section(), names.switchName, true))
        return;
    // A missing date reads as today, so a job that has never run is due at once.
    const QDate runDate = m_registry.readDate(section(), names.dateName, today);
    if (today < runDate)
        return;
    const int days = listDays(m_registry.readInteger(section(), names.daysName, 30));
    // The date moves only on true; a No answer leaves it, and the same list comes up on the next
    // run. A throw from runList reaches runGuarded in run() and also leaves the date.
    if (runList(job, days, runDate, today))
        m_registry.writeDate(section(), names.dateName, nextRunAfterList(days, runDate, today));
}

bool AutomaticProcessing::runList(Job job, int days, const QDate &runDate, const QDate &today)
{
    const ListJob names = listJob(job);
    const IniFile selections(home::filePath(QStringLiteral("DoduRUR.INI")));
    const QString statement = selections.readString(names.section, QStringLiteral("SQL"));
    // A blank or whitespace-only statement is treated as missing.
    if (statement.trimmed().isEmpty())
        throw AppError(QStringLiteral("DoduRUR.INI の [%1] に問い合わせ（SQL）がありません").arg(names.section));
    const ListPeriod period = listPeriod(days, runDate, today);

    // The statement must use both parameters: one it lacks fails instead of listing with a null.
    selection::Statement run{{statement}, {{QStringLiteral("FirstDate"), period.first}, {QStringLiteral("LastDate"), period.last}}};
    db::Query *query = m_module.SyasekiQuery();
    // SyasekiQuery is shared with the module, so a failing run closes it before the error is
    // passed on.
    try {
        selection::run(*query, run);
    } catch (...) {
        query->close();
        throw;
    }
    // An empty result counts as done without asking the user.
    if (query->isEmpty()) {
        query->close();
        return true;
    }

    selection::showDatesInEra(*query);
    ExpiryList list;
    list.pageCaption = names.label + QStringLiteral("の有効期限が切れる。期間は ") + slashed(period.first)
                     + QStringLiteral(" から ") + slashed(period.last);
    list.columnTitles = selection::splitTitles(selections.readString(names.section, QStringLiteral("TitleCaption")));
    // Without a viewer nothing is shown, but the update question is still asked.
    if (m_viewer)
        m_viewer(list);
    query->close();
    return msg::ask(names.label + QStringLiteral("の自動処理を更新をします。よろしいでしょうか"))
           == msg::Answer::Yes;
}

void AutomaticProcessing::runRemovalJob(const QDate &today)
{
    // The settings are read under their own guard: a read that fails leaves due false, so the
    // removal is skipped.
    bool due = false;
    int days = 90;
    QDate runDate;
    runGuarded([&] {
        if (!m_registry.readBool(section(), QStringLiteral("HokenDelBoolean"), true))
            return;
        runDate = m_registry.readDate(section(), QStringLiteral("HokenDelKousin"), today);
        days = removalDays(m_registry.readInteger(section(), QStringLiteral("HokenDelKikan"), 90));
        due = today >= runDate;
    });
    if (!due)
        return;
    try {
        // The cutoff counts back from the run date: run date 2000/05/31 with 90 days removes
        // policies that ended before 2000/03/02.
        removeExpiredPolicies(runDate.addDays(-days));
    } catch (const Abort &) {
        return;
    } catch (const std::exception &) {
        msg::beep();
        msg::show(msg::Kind::Warning, failureText(), msg::Buttons::Ok);
        return;
    }
    // Unlike the lists, the next date counts from today: 2000/06/01 plus 90 days gives 2000/08/30.
    runGuarded([&] { m_registry.writeDate(section(), QStringLiteral("HokenDelKousin"), today.addDays(days)); });
}

int AutomaticProcessing::removeExpiredPolicies(const QDate &endedBefore)
{
    db::Database &database = *m_module.Database1();
    // A query and a batch move of its own: the browser's selection stays as it is, and the print
    // functions' batch move keeps copying into PrnTable. The certificate number is the table's key, so
    // the rows are distinct without sorting them.
    db::Query expired(&database);
    expired.setSql(QStringList{QStringLiteral("SELECT SHOUMEI_NO, SYARYOU_NO, SYATAI_NO, ID,"),
                               QStringLiteral(" HC_CODE, HOKEN_START, HOKEN_END, CONT_DATE "),
                               QStringLiteral("FROM \"Hoken.db\" WHERE(HOKEN_END < :LastDate)")});
    expired.setParamAsDate(QStringLiteral("LastDate"), endedBefore);
    db::BatchMove move;
    move.setSource(&expired);
    // Both batch moves run inside this transaction. When no rows were copied, the function returns
    // before commit is reached.
    db::Database::Transaction transaction(database);
    move.setDestination(m_module.DelHokenTable());
    move.setMode(db::BatchMode::AppendUpdate);
    const int moved = move.execute();
    if (moved == 0)
        return 0;
    // The same source rows are now deleted from HokenTable, after the copy has succeeded.
    move.setDestination(m_module.HokenTable());
    move.setMode(db::BatchMode::Delete);
    move.execute();
    transaction.commit();
    return moved;
}
