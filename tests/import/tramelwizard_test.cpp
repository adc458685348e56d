/*
 * These tests drive the import wizard through its five pages by clicking its child widgets, found
 * by object name, and check which buttons are enabled on each page. They then query the database
 * to see what the finish on page 5 stored. The fixture replaces the help viewer with a recorder of
 * help contexts and replaces the file dialog with a callback that returns a prepared path. Input
 * files are written in code page 932. Preview checks read the grid by visual column, so they can
 * follow columns whose header sections were dragged.
 */
#include "tramelwizard.h"

#include "biketest.h"
#include "catalogue.h"
#include "cp932.h"
#include "database.h"
#include "fakereadings.h"
#include "home.h"

#include <QCheckBox>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QTest>

#include <gtest/gtest.h>

class TramelWizardTest : public BikeTest {
protected:
    // The data folder is created and the database opened before the wizard is built, because the
    // wizard takes the database in its constructor. The program's ini file is also in place by
    // then.
    TramelWizardTest()
    {
        const QString folder = homePath(QStringLiteral("Data/Vova"));
        db::catalogue::createDatabaseFolder(folder);
        database.setAliasName(QStringLiteral("Vova"));
        database.open();
        QFile::copy(QStringLiteral(BIKE_DIST_DIR "/Vova.INI"), home::programIniPath());
        wizard = std::make_unique<TramelWizard>(database);
        // Each help request appends its context number, so a test can check, for example, that
        // context 1 follows the How radio and context 9 follows the help button on page 4.
        wizard->setHelpOpener([this](int context) { helpContexts.append(context); });
        wizard->show();
    }

    template <typename T>
    T *child(const char *name)
    {
        // A missing widget records a failure that carries its name, and the null pointer is
        // returned unchanged.
        T *w = wizard->findChild<T *>(QString::fromLatin1(name));
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    QPushButton *next() { return child<QPushButton>("NextButton"); }
    void click(const char *button) { QTest::mouseClick(child<QPushButton>(button), Qt::LeftButton); }
    // Clicks a radio button or check box on its indicator.
    void tick(QWidget *box) { QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(5, box->height() / 2)); }

    // Pages 1 to 4 with the target at `row` of the list and the file.
    void walkToPreview(int row, const QString &file)
    {
        // Page 1 picks Made, page 2 the target row, page 3 the file, and page 4 only confirms. A
        // failed ASSERT_EQ here ends only this helper, not the calling test.
        tick(child<QRadioButton>("MadeRadio"));
        click("NextButton");
        auto *list = child<QListWidget>("DataListBox");
        list->setCurrentRow(row);
        click("NextButton");
        // The chooser is set before Browse is clicked, so the click takes this path without
        // opening a dialog.
        wizard->setFileChooser([file] { return file; });
        click("BrowseButton");
        click("NextButton");
        click("NextButton");
        ASSERT_EQ(wizard->currentPage(), 5);
    }

    // Every call rewrites the same in.csv in the home folder, encoding the UTF-8 text to code page
    // 932, and returns the file's path.
    QString csv(const char *utf8) const { return writeHomeFile(QStringLiteral("in.csv"), cp932::encode(QString::fromUtf8(utf8))); }
    QString headerText(int visual)
    {
        auto *grid = child<QTableWidget>("StringGrid1");
        // The visual position is mapped to a logical column. After moveSection(1, 0), visual 0 is
        // logical 1, which is the column the user now sees first.
        const int logical = grid->horizontalHeader()->logicalIndex(visual);
        return grid->horizontalHeaderItem(logical) ? grid->horizontalHeaderItem(logical)->text() : QString();
    }
    QString cell(int row, int visual)
    {
        auto *grid = child<QTableWidget>("StringGrid1");
        const QTableWidgetItem *item = grid->item(row, grid->horizontalHeader()->logicalIndex(visual));
        return item ? item->text() : QString();
    }
    QString value(const QString &sql) { return database.selectValue(sql).toString(); }

    // Members are destroyed in reverse order, so the wizard goes before the database it holds.
    db::Database database;
    std::unique_ptr<TramelWizard> wizard;
    QList<int> helpContexts;
};

TEST_F(TramelWizardTest, WalksThroughThePagesEnablingNextOnlyWhenAChoiceIsMade)
{
    EXPECT_EQ(wizard->windowTitle(), QStringLiteral("ｲﾝﾎﾟｰﾄｳｨｻﾞｰﾄﾞ"));
    EXPECT_EQ(wizard->currentPage(), 1);
    EXPECT_FALSE(next()->isEnabled());
    EXPECT_FALSE(child<QPushButton>("BackButton")->isEnabled());

    // The How radio only opens help, and Next stays off until Made is ticked.
    tick(child<QRadioButton>("HowRadio"));
    EXPECT_EQ(helpContexts, QList<int>{1});
    EXPECT_FALSE(next()->isEnabled());
    tick(child<QRadioButton>("MadeRadio"));
    ASSERT_TRUE(next()->isEnabled());

    click("NextButton");
    EXPECT_EQ(wizard->currentPage(), 2);
    EXPECT_FALSE(next()->isEnabled());
    auto *list = child<QListWidget>("DataListBox");
    ASSERT_EQ(list->count(), 6);
    EXPECT_EQ(list->item(4)->text(), QStringLiteral("検付バイク車籍データ"));
    // Row 1 is the family data target, as the target label shows on page 4.
    list->setCurrentRow(1);
    EXPECT_TRUE(next()->isEnabled());

    click("NextButton");
    EXPECT_EQ(wizard->currentPage(), 3);
    EXPECT_FALSE(next()->isEnabled());
    // An empty path from the chooser counts as a cancel, so the edits are not filled and Next
    // stays disabled.
    wizard->setFileChooser([] { return QString(); }); // cancelled
    click("BrowseButton");
    EXPECT_FALSE(next()->isEnabled());
    const QString file = csv("1,1,花子\r\n");
    wizard->setFileChooser([file] { return file; });
    click("BrowseButton");
    EXPECT_EQ(child<QLineEdit>("FileNameEdit")->text(), QStringLiteral("in.csv"));
    EXPECT_EQ(child<QLineEdit>("FolderEdit")->text(), homePath() + QLatin1Char('/'));
    ASSERT_TRUE(next()->isEnabled());

    click("NextButton");
    EXPECT_EQ(wizard->currentPage(), 4);
    EXPECT_EQ(child<QLabel>("SourceLabel")->text(), file);
    EXPECT_EQ(child<QLabel>("TargetLabel")->text(), QStringLiteral("家族データ"));
    click("HelpButton");
    EXPECT_EQ(helpContexts.last(), 9);

    click("NextButton");
    EXPECT_EQ(wizard->currentPage(), 5);
    // On the last page, Next turns into the finish button, and going back restores its Next label.
    EXPECT_EQ(next()->text(), QStringLiteral("完了(&F)"));
    click("BackButton");
    EXPECT_EQ(wizard->currentPage(), 4);
    EXPECT_EQ(next()->text(), QStringLiteral("次へ(&N)"));
    EXPECT_TRUE(next()->isEnabled());
}

TEST_F(TramelWizardTest, PreviewShowsTheNamesAndDraggedColumnsMoveTheDataUnderThem)
{
    // The quoted field keeps its comma, and H1/2/3 in the era calendar is Heisei 1, which is
    // stored as 1989-02-03.
    walkToPreview(0, csv("山田 太郎,500,ﾔﾏﾀﾞ\r\n\"鈴木,一郎\",501,ｽｽﾞｷ,H1/2/3\r\n"));
    auto *grid = child<QTableWidget>("StringGrid1");
    EXPECT_EQ(grid->rowCount(), 2);
    EXPECT_EQ(grid->columnCount(), 18); // the eighteen names are wider than the longest line
    EXPECT_EQ(headerText(0), QStringLiteral("顧客番号"));
    EXPECT_EQ(cell(1, 0), QStringLiteral("鈴木,一郎"));
    auto *keep = child<QCheckBox>("KeepNumbersCheck");
    EXPECT_TRUE(keep->isVisible());

    // Drag the code column in front of the name: the names stay, the data moves.
    grid->horizontalHeader()->moveSection(1, 0);
    EXPECT_EQ(headerText(0), QStringLiteral("顧客番号"));
    EXPECT_EQ(headerText(1), QStringLiteral("氏名"));
    EXPECT_EQ(cell(0, 0), QStringLiteral("500"));
    EXPECT_EQ(cell(0, 1), QStringLiteral("山田 太郎"));
    // The order lists, by visual position, the file column feeding each target field. Here the
    // file's column 1 feeds the first field and column 0 the second.
    EXPECT_EQ(wizard->columnOrder().mid(0, 3), (QList<int>{1, 0, 2}));

    // With the box ticked, the IDs stored are the file's own 500 and 501.
    tick(keep);
    ASSERT_TRUE(keep->isChecked());
    click("NextButton");
    EXPECT_TRUE(wizard->importFinished()) << messages.texts().join(QLatin1Char('/')).toStdString();
    EXPECT_FALSE(wizard->isVisible());
    EXPECT_EQ(value(QStringLiteral("select group_concat(ID || ':' || NAME || ':' || KANA, ' ') from KOKYAKU")),
              QStringLiteral("500:山田 太郎:ﾔﾏﾀﾞ 501:鈴木,一郎:ｽｽﾞｷ"));
    EXPECT_EQ(value(QStringLiteral("select BIRTHDAY from KOKYAKU where ID = 501")), QStringLiteral("1989-02-03"));
    EXPECT_EQ(messages.unanswered(), 0);
}

TEST_F(TramelWizardTest, ThePreviewShowsTheReadingsTheImportFillsAndFollowsADraggedColumn)
{
    // The fake readings stay in force for the whole test, so names in rows without a reading get a
    // generated one in both the preview and the import.
    const FakeReadings readings;
    walkToPreview(0, csv("1,山田太郎\r\n2,鈴木一郎,ｽｽﾞｷ\r\n"));
    const QString yamada = QStringLiteral("ﾖﾐ4ｱｱｱｱｱｱｱｱｱｱｱｱｱｱｱｱｱｱｱｱ"), suzuki = QStringLiteral("ﾖﾐ4ｱｱｱｱｱｱｱｱｱｱｱｱｱｱｱｱｱｱｱｱ");
    EXPECT_EQ(cell(0, 2), yamada);
    EXPECT_EQ(cell(1, 2), QStringLiteral("ｽｽﾞｷ"));

    // The file's fourth column now stands under the reading: it is empty in both rows, and the cell that
    // showed a reading before shows the file's text again.
    auto *grid = child<QTableWidget>("StringGrid1");
    // The file's fourth column is empty in both rows, so both now show generated readings, and row
    // 1's own reading moves to visual column 3.
    grid->horizontalHeader()->moveSection(3, 2);
    EXPECT_EQ(cell(0, 2), yamada);
    EXPECT_EQ(cell(1, 2), suzuki);
    EXPECT_EQ(cell(0, 3), QString());
    EXPECT_EQ(cell(1, 3), QStringLiteral("ｽｽﾞｷ"));

    grid->horizontalHeader()->moveSection(2, 3); // back
    tick(child<QCheckBox>("KeepNumbersCheck"));
    click("NextButton");
    ASSERT_TRUE(wizard->importFinished());
    EXPECT_EQ(value(QStringLiteral("select group_concat(KANA, ' ') from KOKYAKU")), yamada + QStringLiteral(" ｽｽﾞｷ"));
}

TEST_F(TramelWizardTest, FamilyMembersAreNeverOfferedRenumbering)
{
    // Customer 77 exists before the family rows that name it are imported.
    database.execute(QStringLiteral("INSERT INTO KOKYAKU (ID, NAME) VALUES (77, '持主')"));
    walkToPreview(1, csv("77,1,花子\r\n77,2,太郎\r\n"));
    EXPECT_FALSE(child<QCheckBox>("KeepNumbersCheck")->isVisible());
    click("NextButton");
    // Each family row is stored under the file's customer 77 with the file's member number.
    EXPECT_EQ(value(QStringLiteral("select group_concat(ID || '-' || KAZOKU_NO, ' ') from KAZOKU")), QStringLiteral("77-1 77-2"));
}

TEST_F(TramelWizardTest, AFailedFinishStoresNothingStaysOnThePreviewAndASecondFinishStoresOnce)
{
    // S40/2/30 is not a real date, so row 2 column 4 fails. The check at 209 shows that row 1 was
    // not stored either.
    const QString file = csv("1,山田,,S40/1/2\r\n2,鈴木,,S40/2/30\r\n3,佐藤\r\n");
    walkToPreview(0, file);
    click("NextButton");
    ASSERT_EQ(messages.messages().size(), 1);
    EXPECT_EQ(messages.messages().first().kind, msg::Kind::Error);
    EXPECT_TRUE(messages.lastText().startsWith(QStringLiteral("2 行目 4 列目「生年月日」の値を取り込めません。"))) << messages.lastText().toStdString();
    EXPECT_EQ(wizard->currentPage(), 5);
    EXPECT_TRUE(wizard->isVisible());
    EXPECT_EQ(value(QStringLiteral("select count(*) from KOKYAKU")), QStringLiteral("0"));

    // The same file is rewritten with a valid date. The second finish reads it again, and each row
    // is stored exactly once.
    writeHomeFile(QStringLiteral("in.csv"), cp932::encode(QStringLiteral("1,山田,,S40/1/2\r\n2,鈴木,,S40/2/3\r\n3,佐藤\r\n")));
    ASSERT_TRUE(next()->isEnabled());
    click("NextButton");
    EXPECT_TRUE(wizard->importFinished());
    EXPECT_EQ(value(QStringLiteral("select group_concat(ID || NAME, ' ') from KOKYAKU")), QStringLiteral("1山田 2鈴木 3佐藤"));
}

TEST_F(TramelWizardTest, CancelAsksAndNoKeepsThePage)
{
    walkToPreview(2, csv("B-1,F-1,1\r\n"));
    // The queued No answers the cancel question, so the wizard stays on page 5.
    messages.queue(msg::Answer::No);
    click("CancelButton");
    EXPECT_EQ(messages.lastText(), QStringLiteral("データインポート終了します、よろしいでしょうか。"));
    EXPECT_TRUE(wizard->isVisible());
    EXPECT_EQ(wizard->currentPage(), 5);
    messages.queue(msg::Answer::Yes);
    // Escape asks the same question, and a Yes closes the wizard with nothing stored in the
    // bicycle table.
    QTest::keyClick(wizard.get(), Qt::Key_Escape);
    EXPECT_FALSE(wizard->isVisible());
    EXPECT_EQ(value(QStringLiteral("select count(*) from BICYCLE")), QStringLiteral("0"));
}

TEST_F(TramelWizardTest, ALongFilePreviewsItsFirstRowsAndImportsEveryRow)
{
    QByteArray big;
    for (int i = 1; i <= 3000; ++i)
        big += QStringLiteral("%1,名前%1\r\n").arg(i).toUtf8();
    walkToPreview(0, writeHomeFile(QStringLiteral("big.csv"), cp932::encode(QString::fromUtf8(big))));
    // Only the first kPreviewRows lines are shown, with a note saying so, while the finish at 240
    // imports all 3000 rows.
    EXPECT_EQ(child<QTableWidget>("StringGrid1")->rowCount(), TramelWizard::kPreviewRows);
    EXPECT_FALSE(child<QLabel>("PreviewNote")->text().isEmpty());
    click("NextButton");
    EXPECT_EQ(value(QStringLiteral("select count(*) || ' ' || max(ID) from KOKYAKU")), QStringLiteral("3000 3000"));
}

TEST_F(TramelWizardTest, AnUnreadableFileShowsAnEmptyPreviewAndBackLeadsToPageFour)
{
    // A file that cannot be opened raises a message, leaves the grid empty and keeps Finish
    // disabled, while Back still works.
    walkToPreview(0, homePath(QStringLiteral("missing.csv")));
    EXPECT_TRUE(messages.lastText().startsWith(QStringLiteral("ファイル "))) << messages.lastText().toStdString();
    EXPECT_EQ(child<QTableWidget>("StringGrid1")->rowCount(), 0);
    EXPECT_FALSE(next()->isEnabled());
    click("BackButton");
    EXPECT_EQ(wizard->currentPage(), 4);
}
