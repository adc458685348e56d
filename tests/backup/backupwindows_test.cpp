/*
 * Drives the backup windows through widgets found by object name, with the fixture's message queue
 * answering each question they ask. The settings dialog test edits the grid and checks that OK
 * asks before saving, while Cancel leaves Lha.INI unchanged byte for byte. The wizard test walks
 * its pages forward and back and then finishes. The backup window test runs one backup and
 * inspects the progress dialog it leaves behind. Results are read from ini or from files under the
 * fixture's home folder.
 */
#include "backuptesthelpers.h"

#include "backupform.h"
#include "settingsdialog.h"
#include "setupwizard.h"

#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QTableWidget>
#include <QTest>

TEST_F(BackupTest, SettingsDialogSavesAfterTheQuestionAndCancelDiscards)
{
    // The inner scope destroys the first dialog before ini is checked, so the checks see what OK
    // saved.
    BackupCore core(ini);
    {
        SettingsDialog dialog(ini, core);
        dialog.show();
        auto *grid = dialog.findChild<QTableWidget *>("StringGrid1");
        // Row 0 carries the headings and row n carries generation n, so column 2 of row 2 is the
        // second generation's archive name.
        EXPECT_EQ(grid->item(0, 2)->text(), "書庫ファイル名");
        EXPECT_EQ(grid->item(2, 2)->text(), "BikeData2");
        auto *browse = dialog.findChild<QPushButton *>("BrowseButton");
        grid->setCurrentCell(1, 1);
        EXPECT_FALSE(browse->isEnabled()); // the title column
        grid->setCurrentCell(1, 4);
        EXPECT_TRUE(browse->isEnabled());
        EXPECT_FALSE(dialog.findChild<QPushButton *>("ListButton")->isEnabled()); // no backup time yet

        grid->setCurrentCell(1, 2);
        // Clearing row 1's archive name leaves generation 1 incomplete, so the save drops it:
        // afterwards there is one generation, holding what was row 2, and no LHAData2 section.
        grid->item(1, 2)->setText("");
        // This Yes answers the save question that OK asks.
        messages.queue(msg::Answer::Yes);
        QTest::mouseClick(dialog.findChild<QPushButton *>("OKButton"), Qt::LeftButton);
        EXPECT_EQ(messages.texts(), QStringList({"設定が変更されました、保存して終了しますか？"}));
        EXPECT_FALSE(dialog.isVisible());
    }
    EXPECT_EQ(ini.dataCount(), 1);
    EXPECT_EQ(ini.read(1, "Archive", {}), "BikeData2");
    EXPECT_FALSE(ini.file().sectionExists("LHAData2"));

    // This snapshot of the saved file lets the test prove that Cancel writes nothing at all.
    const QByteArray saved = iniBytes();
    messages.clear();
    SettingsDialog dialog(ini, core);
    dialog.show();
    auto *grid = dialog.findChild<QTableWidget *>("StringGrid1");
    grid->setCurrentCell(1, 1);
    grid->item(1, 1)->setText("捨てる変更");
    QTest::mouseClick(dialog.findChild<QPushButton *>("CancelButton"), Qt::LeftButton);
    // Cancel asks nothing even though a title was changed.
    EXPECT_TRUE(messages.texts().isEmpty());
    EXPECT_EQ(iniBytes(), saved);
}

TEST_F(BackupTest, TheWizardWalksItsPagesAndCreatesTheArchiveFolder)
{
    SetupWizard wizard;
    wizard.show();
    auto *back = wizard.findChild<QPushButton *>("BackButton");
    auto *next = wizard.findChild<QPushButton *>("NextButton");
    EXPECT_FALSE(back->isEnabled());
    EXPECT_TRUE(next->isEnabled());
    QTest::mouseClick(next, Qt::LeftButton);
    // The title page offers a default title; clearing it disables Next and typing one enables it
    // again.
    EXPECT_EQ(wizard.findChild<QLineEdit *>("TitleEdit")->text(), "バックアップデータ");
    wizard.findChild<QLineEdit *>("TitleEdit")->clear();
    EXPECT_FALSE(next->isEnabled());
    QTest::keyClicks(wizard.findChild<QLineEdit *>("TitleEdit"), "Shop");
    QTest::mouseClick(next, Qt::LeftButton);
    // The proposed file name stays BikeData, whatever title was typed.
    EXPECT_EQ(wizard.fileName(), "BikeData");
    QTest::mouseClick(next, Qt::LeftButton);
    EXPECT_FALSE(next->isEnabled()); // the data folder is empty
    QTest::keyClicks(wizard.findChild<QLineEdit *>("DataFolderEdit"), homePath("shop/"));
    QTest::mouseClick(next, Qt::LeftButton);
    // On the last page Next turns into the finish button.
    EXPECT_EQ(next->text(), "完了(&N)");

    // Closing before the end asks; No keeps the wizard on its page.
    messages.queue(msg::Answer::No);
    wizard.reject();
    EXPECT_TRUE(wizard.isVisible());
    // The wizard is still on page index 4, the page where Next read as finish.
    EXPECT_EQ(wizard.findChild<QStackedWidget *>("PageControl1")->currentIndex(), 4);
    QTest::mouseClick(back, Qt::LeftButton);
    EXPECT_EQ(next->text(), "次へ(&N) >");
    // Back and then Next return to the last page.
    QTest::mouseClick(next, Qt::LeftButton);

    // The data folder is made to exist before the finishing click; finishing then creates the
    // VivoDi archive folder inside it.
    QDir().mkpath(homePath("shop"));
    QTest::mouseClick(next, Qt::LeftButton);
    EXPECT_TRUE(wizard.isFinished());
    EXPECT_EQ(wizard.title(), "Shop");
    EXPECT_TRUE(QFileInfo(homePath("shop/VivoDi")).isDir());
}

TEST_F(BackupTest, TheBackupWindowRunsABackupWithProgressAndShowsItsHistory)
{
    // With an empty OutDriv for generation 1, the only message the backup shows is its end notice.
    ini.file().writeString("LHAData1", "OutDriv", "");
    BackupForm form;
    form.show();
    EXPECT_TRUE(form.findChild<QCheckBox *>("OverwriteCheckBox")->isChecked());
    auto *history = form.findChild<QPushButton *>("HistoryButton");
    // History stays hidden until a backup has run.
    EXPECT_FALSE(history->isVisibleTo(&form));

    QTest::mouseClick(form.findChild<QPushButton *>("BackupButton"), Qt::LeftButton);
    EXPECT_EQ(messages.texts(), QStringList({"バックアップの終了"}));
    EXPECT_TRUE(history->isVisibleTo(&form));
    EXPECT_TRUE(QFile::exists(archive(1)));
    // The progress window went through the archive's files and is gone again.
    auto *progress = form.findChild<QDialog *>("ProgressForm");
    // The progress dialog is still a child of the form after it closes, so its last state can be
    // inspected.
    ASSERT_NE(progress, nullptr);
    EXPECT_FALSE(progress->isVisible());
    EXPECT_EQ(progress->findChild<QProgressBar *>("ProgressBar")->value(), 1000);
    // Its last caption is the archive check step.
    EXPECT_EQ(progress->findChild<QLabel *>("CaptionLabel")->text(), "書庫を検査しています");
}
