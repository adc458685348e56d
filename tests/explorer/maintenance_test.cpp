/*
 * Exercises the explorer's maintenance actions on the shop database: deleting every record,
 * rebuilding a table, a rebuild that fails while another connection holds a lock, and the module
 * entry point that shows the explorer modally. Each test fills VOVA with generated rows and
 * selects a node with chooseNode(5). It queues the answers the message boxes will return and fires
 * a menu action by its object name. It then checks the recorded messages, the row count seen
 * through a separate connection, and the grid's dataset.
 */
#include "explorertest.h"

#include "aliases.h"
#include "database.h"
#include "dataset.h"
#include "moduleapi.h"
#include "moduleloader.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QTimer>

#include <sqlite3.h>

namespace {
// The Japanese literals are UTF-8 in the source, so they are converted with fromUtf8.
QString s(const char *text) { return QString::fromUtf8(text); }
} // namespace

class MaintenanceTest : public ExplorerTest {
protected:
    void addVehicles(int count)
    {
        // A recursive CTE counts from 1 to count and inserts one row for each value; with count 3
        // the keys are N1, N2, N3. printf pads every SHAMEI to 200 'x' characters, which makes
        // each row large.
        sql(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
                           "INSERT INTO VOVA (SYARYOU_NO, SYASEKI_NO, TOUROKU_DATE, SHAMEI) "
                           "SELECT 'N' || i, 'S' || i, '2020-01-01', printf('%.200c', 'x') FROM n")
                .arg(count));
    }
    // Looks the action up by its object name and fires it the way a menu choice would.
    void trigger(const char *action) { form().findChild<QAction *>(QString::fromLatin1(action))->trigger(); }
};

TEST_F(MaintenanceTest, DeleteAllAsksTwiceNamingTheShopsDataAndEmptiesOnlyAfterTwoYes)
{
    addVehicles(30);
    form().chooseNode(5);
    struct Case {
        QList<msg::Answer> answers;
        int questions;
        int remaining;
    };
    // Each case gives the queued answers, how many questions get asked, and the rows left. A No at
    // the first question stops there, so only Yes then Yes empties the table.
    const Case cases[] = {
        {{msg::Answer::No}, 1, 30},
        {{msg::Answer::Yes, msg::Answer::No}, 2, 30},
        {{msg::Answer::Yes, msg::Answer::Yes}, 2, 0},
    };
    for (const Case &c : cases) {
        messages.clear();
        for (msg::Answer answer : c.answers)
            messages.queue(answer);
        trigger("DeleteAllItem");
        EXPECT_EQ(messages.texts().size(), c.questions);
        EXPECT_EQ(count(QStringLiteral("VOVA")), c.remaining);
        EXPECT_EQ(form().gridDataset()->recordCount(), c.remaining);
        EXPECT_TRUE(form().gridDataset()->isOpen());
    }
    // Only the last case's two questions remain, because messages is cleared at the start of each
    // case.
    ASSERT_EQ(messages.messages().size(), 2);
    EXPECT_EQ(messages.messages().at(0).kind, msg::Kind::Warning);
    EXPECT_TRUE(messages.texts().at(0).startsWith(s("テーブル VOVA.db の全レコードが消去されます. 続行しますか")));
    EXPECT_TRUE(messages.texts().at(1).startsWith(s("すべてのデータが失われます.続行しますか")));
    for (const QString &text : messages.texts())
        EXPECT_TRUE(text.contains(s("Vova（お店の実データ）"))) << text.toStdString();
    EXPECT_EQ(messages.beeps(), (QList<msg::Beep>{msg::Beep::Error, msg::Beep::Error}));
}

TEST_F(MaintenanceTest, RebuildCompactsTheDatabaseKeepsTheRecordsAndReportsTheSpaceFreed)
{
    addVehicles(2000);
    // The comparison is textual. 'N2' itself stays, while 'N20' to 'N299' and everything from 'N3'
    // go. kept is N1, N10–N19, N100–N199 and N1000–N1999, plus N2: 1 + 10 + 100 + 1000 + 1 = 1112.
    sql(QStringLiteral("DELETE FROM VOVA WHERE SYARYOU_NO > 'N2'"));
    const int kept = count(QStringLiteral("VOVA"));
    form().chooseNode(5);

    // A No at the confirmation leaves a single Information message and the table as it was.
    messages.queue(msg::Answer::No);
    trigger("RebuildItem");
    ASSERT_EQ(messages.messages().size(), 1);
    EXPECT_EQ(messages.messages().at(0).kind, msg::Kind::Information);
    EXPECT_TRUE(messages.lastText().startsWith(
        s("   テーブルの再構築をしますがよろしいでしょうか?   \n\n(注)テーブルの再構築する前に必ずバックアップをして下さい.")));
    EXPECT_TRUE(messages.lastText().contains(s("Vova（お店の実データ）")));

    messages.clear();
    messages.queue(msg::Answer::Yes);
    trigger("RebuildItem");
    ASSERT_EQ(messages.texts().size(), 2);
    const QString report = messages.lastText();
    EXPECT_TRUE(report.startsWith(s("テーブル VOVA.db を再構築しました。"))) << report.toStdString();
    // The deletion left pages to reclaim, so the report must not say zero bytes were freed.
    EXPECT_FALSE(report.contains(s("解放された領域: 0 バイト"))) << report.toStdString();
    EXPECT_EQ(count(QStringLiteral("VOVA")), kept);
    EXPECT_TRUE(form().gridDataset()->isOpen());
    EXPECT_EQ(form().gridDataset()->recordCount(), kept);
    // A freelist count of 0 on the file shows it was compacted.
    EXPECT_EQ(value(QStringLiteral("PRAGMA freelist_count")).toInt(), 0);
}

TEST_F(MaintenanceTest, ARebuildThatFailsLeavesTheTableAsItWasAndShowsItAgain)
{
    addVehicles(50);
    form().chooseNode(5);
    // Another connection writes to the database and keeps its transaction open.
    sqlite3 *other = nullptr;
    // The path is built the same way the database locates its file, so the raw sqlite3 handle
    // opens the same file.
    const QByteArray file = QDir(db::aliases::folder(QStringLiteral("Vova"))).filePath(db::Database::fileNameInFolder()).toUtf8();
    ASSERT_EQ(sqlite3_open(file.constData(), &other), SQLITE_OK);
    // BEGIN IMMEDIATE takes the write lock at once, and holding it while the rebuild runs makes
    // the rebuild fail.
    ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE; DELETE FROM VOVA WHERE SYARYOU_NO = 'N1'", nullptr, nullptr, nullptr), SQLITE_OK);

    messages.queue(msg::Answer::Yes);
    trigger("RebuildItem");
    // Rolling back undoes the other connection's deletion, so all 50 rows are expected afterwards.
    sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(other);

    ASSERT_EQ(messages.messages().size(), 2);
    EXPECT_EQ(messages.messages().at(1).kind, msg::Kind::Error);
    EXPECT_FALSE(messages.lastText().contains(s("再構築しました")));
    EXPECT_EQ(count(QStringLiteral("VOVA")), 50);
    EXPECT_TRUE(form().gridDataset()->isOpen());
    EXPECT_EQ(form().gridDataset()->recordCount(), 50);
}

// The module's entry point shows the explorer modally and returns when it closes; the explorer's
// connection is gone afterwards, so the program may reopen the database.
TEST_F(MaintenanceTest, OmbraShowsTheExplorerModallyAndReleasesTheDatabase)
{
    addVehicles(3);
    ModuleLibrary library(QStringLiteral("Vistrel.dll"), QStringLiteral("load"));
    const auto ombra = library.entry<OmbraEntry>("Ombra", QStringLiteral("missing"));
    bool seen = false;
    // ombra runs the window's modal loop. This zero-delay timer fires inside that loop, records
    // whether the visible explorer is modal and closes it, which lets ombra return.
    QTimer::singleShot(0, [&] {
        for (QWidget *window : QApplication::topLevelWidgets()) {
            if (window->objectName() == QLatin1String("ExplorerForm") && window->isVisible()) {
                seen = window->isModal();
                window->close();
            }
        }
    });
    ombra(0);
    EXPECT_TRUE(seen);
    EXPECT_TRUE(messages.texts().isEmpty()) << messages.lastText().toStdString();
    // The absence of a -wal file beside the database is taken as the sign that the explorer's
    // connection was closed.
    EXPECT_FALSE(QFileInfo::exists(QDir(db::aliases::folder(QStringLiteral("Vova"))).filePath(db::Database::fileNameInFolder() + QStringLiteral("-wal"))));
}
