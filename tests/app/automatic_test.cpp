/*
 * Tests AutomaticProcessing's three scheduled jobs against the shop's tables. Each test writes a
 * job's switch, period and run date to the registry, inserts rows, runs the processing for a given
 * day, and checks the lists shown, the messages, the stored run dates and the table contents. The
 * fixture's viewer callback records each list together with SyasekiQuery's row count at that
 * moment (-1 when closed) and the display text of its SYAKEN_DATE field. Answers to questions are
 * queued in messages before a run.
 */
#include "automatic.h"
#include "bikemodule.h"
#include "datatest.h"
#include "inifile.h"
#include "registry.h"

#include "batchmove.h"
#include "database.h"
#include "field.h"
#include "query.h"
#include "table.h"

namespace {

// Registry section holding every job's keys.
const QString kAutomatic = QStringLiteral("Automatic");

// The three jobs on the shop's tables, with the shipped DoduRUR.INI; the vehicle browser is a viewer
// that records what it was asked to show.
class AutomaticTest : public DataTest {
protected:
    AutomaticTest()
    {
        // Customer 1 is the ID that every inspection and policy below refers to.
        sql("INSERT INTO KOKYAKU (ID, NAME) VALUES (1, '山田太郎')");
        // Each job switched off unless a test switches it on.
        for (const char *name : {"SyakenBoolean", "HokenBoolean", "HokenDelBoolean"})
            registry.writeBool(kAutomatic, name, false);
    }

    // Writes the three keys a job reads (switch, period in days, run date); job is Syaken, Hoken
    // or HokenDel.
    void schedule(const char *job, int days, const QDate &runDate)
    {
        const QString prefix = QString::fromLatin1(job);
        registry.writeBool(kAutomatic, prefix + "Boolean", true);
        registry.writeInteger(kAutomatic, prefix + "Kikan", days);
        registry.writeDate(kAutomatic, prefix + "Kousin", runDate);
    }

    void addInspection(const char *body, const char *expires)
    {
        // The body number fills both SYATAI_NO and SYARYOU_NO.
        sql("INSERT INTO BIGBIKE (SYATAI_NO, SYARYOU_NO, TOUROKU_DATE, ID, SYAKEN_DATE) VALUES (:B, :B, '1999-01-01', 1, :E)",
            {{"B", body}, {"E", expires}});
    }

    void addPolicy(const char *table, const char *number, const char *ends)
    {
        sql(QStringLiteral("INSERT INTO %1 (SHOUMEI_NO, SYARYOU_NO, ID, HOKEN_START, HOKEN_END, CONT_DATE) VALUES (:N, 'X', 1, '1998-01-01', :E, '1997-12-25')")
                .arg(QLatin1String(table)),
            {{"N", number}, {"E", ends}});
    }

    QStringList policies(const char *table)
    {
        db::Query q(module().Database1());
        // Each row reads as number and date, sorted by number, so lists compare in a fixed order.
        q.setSql(QStringLiteral("SELECT SHOUMEI_NO, HOKEN_END FROM \"%1\" ORDER BY SHOUMEI_NO").arg(QLatin1String(table)));
        q.open();
        QStringList rows;
        for (q.first(); !q.eof(); q.next())
            rows.append(q.fieldByName("SHOUMEI_NO")->asString() + " " + q.fieldByName("HOKEN_END")->asDate().toString(Qt::ISODate));
        return rows;
    }

    AutomaticProcessing processing()
    {
        return AutomaticProcessing(module(), registry, [this](const AutomaticProcessing::ExpiryList &list) {
            shown.append(list);
            db::Query *q = module().SyasekiQuery();
            // Row count and expiry are read while the list is shown, because the query is closed
            // again afterwards, as the first test checks.
            shownRows.append(q->isOpen() ? q->recordCount() : -1);
            const db::Field *expiry = q->isOpen() ? q->findField("SYAKEN_DATE") : nullptr;
            shownExpiry.append(expiry ? expiry->displayText() : QString());
        });
    }

    Registry registry;
    QList<AutomaticProcessing::ExpiryList> shown;
    QList<int> shownRows;
    QStringList shownExpiry;
};

} // namespace

TEST_F(AutomaticTest, ALateInspectionRunListsEveryExpirySinceItsRunDate)
{
    // Expiries around the shown period: B and D fall on its first and last day and count, A and E
    // lie a day outside it, so three rows are shown.
    for (auto [body, expires] : {std::pair{"A", "2000-04-30"}, {"B", "2000-05-01"}, {"C", "2000-06-15"},
                                 {"D", "2000-07-31"}, {"E", "2000-08-01"}})
        addInspection(body, expires);
    schedule("Syaken", 30, {2000, 4, 20});
    // One Yes for the update question.
    messages.queue(msg::Answer::Yes);

    processing().run({2000, 7, 5});

    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(shown[0].pageCaption, "車検の有効期限が切れる。期間は 2000/05/01 から 2000/07/31");
    EXPECT_TRUE(shown[0].columnTitles.contains("車検の有効期限")) << shown[0].columnTitles.join(',').toStdString();
    EXPECT_EQ(shownRows, QList<int>{3});
    EXPECT_EQ(shownExpiry, QStringList{"平成 12/5/1"}); // dates shown as era dates
    EXPECT_EQ(messages.texts(), QStringList{"車検の自動処理を更新をします。よろしいでしょうか"});
    EXPECT_EQ(registry.readDate(kAutomatic, "SyakenKousin", {}), QDate(2000, 7, 20));
    EXPECT_FALSE(module().SyasekiQuery()->isOpen());
}

TEST_F(AutomaticTest, ARunDateMovesOnOnlyWhenTheListIsDone)
{
    addPolicy("HOKEN", "P1", "2000-05-10");
    const struct {
        const char *name;
        QDate runDate;
        QDate today;
        bool on;
        msg::Answer answer;
        int shown;
        QDate after;
    } cases[] = {
        {"confirmed", {2000, 4, 20}, {2000, 4, 20}, true, msg::Answer::Yes, 1, {2000, 5, 20}},
        {"declined: offered again", {2000, 4, 20}, {2000, 4, 20}, true, msg::Answer::No, 1, {2000, 4, 20}},
        {"no rows: done without showing", {2000, 5, 20}, {2000, 5, 20}, true, msg::Answer::Yes, 0, {2000, 6, 20}},
        {"not yet due", {2000, 4, 20}, {2000, 4, 19}, true, msg::Answer::Yes, 0, {2000, 4, 20}},
        {"switched off", {2000, 4, 20}, {2000, 4, 20}, false, msg::Answer::Yes, 0, {2000, 4, 20}},
    };
    // The fixture is shared by all cases, so the shown lists and messages are cleared and the
    // schedule is rewritten each time.
    for (const auto &c : cases) {
        shown.clear();
        messages.clear();
        schedule("Hoken", 30, c.runDate);
        registry.writeBool(kAutomatic, "HokenBoolean", c.on);
        // An answer is queued only when a list will be shown; since unanswered must then be 0, no
        // question may be asked otherwise.
        if (c.shown)
            messages.queue(c.answer);
        processing().run(c.today);
        EXPECT_EQ(shown.size(), c.shown) << c.name;
        EXPECT_EQ(registry.readDate(kAutomatic, "HokenKousin", {}), c.after) << c.name;
        EXPECT_EQ(messages.unanswered(), 0) << c.name;
    }
}

TEST_F(AutomaticTest, AFailingListIsReportedAndTheRemovalStillRuns)
{
    IniFile ini(homePath("DoduRUR.INI"));
    // SQL0 lacks :LastDate and SQL3 names a missing table, so both lists fail and each gives one
    // message.
    ini.writeString("SQL0", "SQL", "SELECT * FROM \"BIGBIKE.db\" WHERE SYAKEN_DATE >= :FirstDate"); // no :LastDate
    ini.writeString("SQL3", "SQL", "SELECT * FROM NOWHERE WHERE X BETWEEN :FirstDate AND :LastDate");
    schedule("Syaken", 30, {2000, 6, 20});
    schedule("Hoken", 30, {2000, 6, 20});
    schedule("HokenDel", 90, {2000, 6, 30});
    addPolicy("HOKEN", "OLD", "2000-03-01");

    processing().run({2000, 6, 30});

    ASSERT_EQ(messages.texts().size(), 2);
    EXPECT_TRUE(messages.texts()[0].contains(":LastDate")) << messages.texts()[0].toStdString();
    EXPECT_EQ(registry.readDate(kAutomatic, "SyakenKousin", {}), QDate(2000, 6, 20));
    EXPECT_EQ(registry.readDate(kAutomatic, "HokenKousin", {}), QDate(2000, 6, 20));
    // The removal job still ran: OLD moved to DELHOKEN and its run date moved on, while the two
    // failed jobs kept theirs.
    EXPECT_EQ(policies("DELHOKEN"), QStringList{"OLD 2000-03-01"});
    EXPECT_TRUE(policies("HOKEN").isEmpty());
    EXPECT_EQ(registry.readDate(kAutomatic, "HokenDelKousin", {}), QDate(2000, 9, 28));
}

TEST_F(AutomaticTest, TheRemovalMovesPoliciesEndedBeforeThePeriodAndReplacesArchivedOnes)
{
    addPolicy("HOKEN", "P-OLD", "2000-03-31");
    // P-EDGE ends on 2000-04-01 and stays, so that date lies inside the period that is kept.
    addPolicy("HOKEN", "P-EDGE", "2000-04-01");
    addPolicy("HOKEN", "P-NEW", "2001-01-01");
    // The older archived P-OLD is replaced, not kept beside the new one.
    addPolicy("DELHOKEN", "P-OLD", "1990-01-01"); // archived earlier under the same number
    schedule("HokenDel", 90, {2000, 6, 30});
    // Refreshed so the table's record count starts from the inserted rows.
    module().HokenTable()->refresh();

    processing().run({2000, 6, 30});

    EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join('|').toStdString();
    EXPECT_EQ(policies("HOKEN"), QStringList({"P-EDGE 2000-04-01", "P-NEW 2001-01-01"}));
    EXPECT_EQ(policies("DELHOKEN"), QStringList{"P-OLD 2000-03-31"});
    EXPECT_EQ(module().HokenTable()->recordCount(), 2);
    EXPECT_EQ(registry.readDate(kAutomatic, "HokenDelKousin", {}), QDate(2000, 9, 28));
    // The print functions' batch move still copies into PrnTable: a later print cannot empty HOKEN.DB.
    EXPECT_EQ(module().PrnBatchMove()->mode(), db::BatchMode::Copy);
    EXPECT_EQ(module().PrnBatchMove()->destination(), module().PrnTable());
}

TEST_F(AutomaticTest, AFailedRemovalChangesNothingAndKeepsItsRunDate)
{
    addPolicy("HOKEN", "P-OLD", "2000-03-31");
    // Without DELHOKEN the removal fails.
    sql("DROP TABLE DELHOKEN");
    schedule("HokenDel", 90, {2000, 6, 30});

    processing().run({2000, 6, 30});

    EXPECT_EQ(messages.texts(), QStringList{"問い合わせが正常に実行できません"});
    EXPECT_EQ(messages.beeps().size(), 1);
    // P-OLD stays in HOKEN and the run date is unchanged, so the removal is due again on the next
    // run.
    EXPECT_EQ(policies("HOKEN"), QStringList{"P-OLD 2000-03-31"});
    EXPECT_EQ(registry.readDate(kAutomatic, "HokenDelKousin", {}), QDate(2000, 6, 30));
}
