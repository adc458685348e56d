#pragma once

#include <QDate>
#include <QString>
#include <QStringList>

#include <functional>

class BikeModule;
class Registry;

// The automatic expiry processing: three periodic jobs, each with a switch, a period and a next run date
// in the registry section Automatic, run in this order when their run date has come:
//   the inspection list  (SyakenBoolean, SyakenKikan 7/14/30 days, SyakenKousin; DoduRUR.INI [SQL0]),
//   the insurance list   (HokenBoolean, HokenKikan 7/14/30 days, HokenKousin; DoduRUR.INI [SQL3]),
//   the removal of expired policies from HOKEN.DB into DELHOKEN.DB
//                        (HokenDelBoolean, HokenDelKikan 30/90/180 days, HokenDelKousin).
// A list runs its section's statement with :FirstDate and :LastDate (the list period) in SyasekiQuery;
// rows are shown in the vehicle browser's selection page and the user confirms the update; an empty
// list counts as done. A job that is done moves its run date on; a job that fails is reported, keeps
// its run date, and the next job still runs.
//
// GUI-free: the vehicle browser is reached through the ListViewer the program start provides.
class AutomaticProcessing {
public:
    enum class Job { Inspection, Insurance, Removal };

    // A list that has rows: SyasekiQuery is open on them.
    struct ExpiryList {
        QString pageCaption;      // 車検の有効期限が切れる。期間は 2000/05/01 から 2000/05/31
        QStringList columnTitles; // TitleCaption of the section, in column order
    };
    // Shows the list modally in the vehicle browser's selection page and returns when it is closed.
    using ListViewer = std::function<void(const ExpiryList &list)>;

    static QString section() { return QStringLiteral("Automatic"); }
    static QString failureText() { return QStringLiteral("問い合わせが正常に実行できません"); }

    AutomaticProcessing(BikeModule &module, Registry &registry, ListViewer viewer);

    // Runs every job whose switch is on and whose run date is today or earlier.
    void run(const QDate &today);

    // One list for the run date processed today: true when done (no rows, or the user answered Yes to
    // the update question). Throws AppError when the statement is missing, lacks a parameter or fails.
    bool runList(Job job, int days, const QDate &runDate, const QDate &today);
    // Moves every policy that ended before the date from HOKEN.DB into DELHOKEN.DB (a certificate
    // number already there is replaced), both tables in one transaction; returns how many.
    int removeExpiredPolicies(const QDate &endedBefore);

    // The periods the jobs use; a value edited into the registry by hand reads as the settings window
    // shows it (30 for the lists, 90 for the removal).
    static int listDays(int stored);
    static int removalDays(int stored);

private:
    void runListJob(Job job, const QDate &today);
    void runRemovalJob(const QDate &today);

    BikeModule &m_module;
    Registry &m_registry;
    ListViewer m_viewer;
};
