/*
 * Drives the export window end to end. The fixture creates the "VOVA" database folder with two
 * customers and shows a DexcolForm. Tests replace the form's table and output choosers with
 * lambdas, so no file dialog opens; a button click then runs the export, writes the file and fills
 * the result memo. The second test opens the real table dialog through chooseExportTable and
 * answers it from a zero-delay timer.
 */
#include "dexcolform.h"

#include "aliases.h"
#include "biketest.h"
#include "catalogue.h"
#include "cp932.h"
#include "database.h"

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

class DexcolFormTest : public BikeTest {
protected:
    DexcolFormTest()
    {
        folder = db::aliases::folder(QStringLiteral("VOVA"));
        db::catalogue::createDatabaseFolder(folder);
        database.setFolder(folder);
        database.open();
        // Customer 2 has a NULL birthday; the two rows give the two exported lines checked below.
        database.execute(QStringLiteral("INSERT INTO KOKYAKU (ID, NAME, BIRTHDAY) VALUES (1, '山田 太郎', '1965-01-02'), (2, '鈴木', NULL)"));
        form = std::make_unique<DexcolForm>();
        form->show();
    }

    template <typename T>
    T *child(const char *name)
    {
        T *w = form->findChild<T *>(QString::fromLatin1(name));
        // EXPECT rather than ASSERT, so a missing widget is reported by name and the test goes on;
        // the null is still returned.
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    void click(const char *button) { QTest::mouseClick(child<QPushButton>(button), Qt::LeftButton); }

    QString folder;
    db::Database database;
    std::unique_ptr<DexcolForm> form;
};

TEST_F(DexcolFormTest, ExportsTheChosenTableAndShowsTheSummary)
{
    EXPECT_EQ(form->windowTitle(), QStringLiteral("ｴｷｽﾎﾟｰﾄ"));
    EXPECT_EQ(form->startFolder(), folder);
    // Export stays disabled until a table has been chosen.
    EXPECT_FALSE(child<QPushButton>("ExportButton")->isEnabled());

    // An empty result from the chooser leaves the form without a table, so Export stays disabled.
    form->setTableChooser([](const QString &) { return QString(); }); // cancelled
    click("TableButton");
    EXPECT_FALSE(child<QPushButton>("ExportButton")->isEnabled());

    form->setTableChooser([this](const QString &start) { return start + QStringLiteral("/KOKYAKU.DB"); });
    click("TableButton");
    EXPECT_EQ(child<QLineEdit>("PathEdit")->text(), folder + QStringLiteral("/KOKYAKU.DB"));
    EXPECT_EQ(child<QLineEdit>("TableNameEdit")->text(), QStringLiteral("KOKYAKU.DB"));
    ASSERT_TRUE(child<QPushButton>("ExportButton")->isEnabled());

    const QString output = homePath(QStringLiteral("kokyaku.csv"));
    form->setOutputChooser([output] { return output; });
    click("ExportButton");
    QFile f(output);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray written = f.readAll();
    // The first line holds the integer ID bare, texts quoted, the NULL reading as an empty quoted
    // field and the date with slashes, all encoded in code page 932.
    EXPECT_TRUE(written.startsWith(cp932::encode(QStringLiteral("1,\"山田 太郎\",\"\",\"1965/01/02\","))));
    // Two records, each ended by CRLF, give exactly two line breaks.
    EXPECT_EQ(written.count("\r\n"), 2);
    EXPECT_EQ(child<QPlainTextEdit>("ResultMemo")->toPlainText(),
              QStringLiteral("テーブル名       →  KOKYAKU.DB\n総レコード数     →  2\n出力ファイル名  →  ") + output
                  + QStringLiteral("\n出力結果 ＯＫ"));

    // A second table replaces the first; a failed export leaves the previous result.
    form->setTableChooser([this](const QString &start) { return start + QStringLiteral("/MAKER.DB"); });
    // Choosing MAKER.DB replaces the table before the failing export below.
    click("TableButton");
    // The output folder does not exist, so the export fails with one message naming the file, and
    // the memo keeps the earlier KOKYAKU.DB summary.
    form->setOutputChooser([this] { return homePath(QStringLiteral("no/such/folder/x.csv")); });
    click("ExportButton");
    EXPECT_EQ(messages.messages().size(), 1);
    EXPECT_TRUE(messages.lastText().contains(QStringLiteral("x.csv"))) << messages.lastText().toStdString();
    EXPECT_TRUE(child<QPlainTextEdit>("ResultMemo")->toPlainText().contains(QStringLiteral("KOKYAKU.DB")));

    click("CloseButton");
    EXPECT_FALSE(form->isVisible());
}

TEST_F(DexcolFormTest, TheTableDialogListsTheFoldersTablesByFileName)
{
    QStringList listed;
    // chooseExportTable runs the dialog modally and blocks, so the timer fires inside its event
    // loop to read the list and press OK.
    QTimer::singleShot(0, [&] {
        auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->windowTitle(), QStringLiteral("ｴｷｽﾎﾟｰﾄﾃｰﾌﾞﾙ選択"));
        auto *list = dialog->findChild<QListWidget *>(QStringLiteral("TableList"));
        for (int i = 0; i < list->count(); ++i)
            listed.append(list->item(i)->text());
        // Row 1 is the second entry, Kazoku.db, which becomes the returned path.
        list->setCurrentRow(1);
        dialog->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok)->click();
    });
    const QString chosen = chooseExportTable(form.get(), folder);
    // Only the first three names are compared. They are in the order a case-sensitive comparison
    // gives: "KOKYAKU.DB" comes before "Kazoku.db" because 'O' sorts before 'a'.
    EXPECT_EQ(listed.mid(0, 3), (QStringList{QStringLiteral("KOKYAKU.DB"), QStringLiteral("Kazoku.db"), QStringLiteral("VOVA.db")}));
    EXPECT_EQ(chosen, folder + QStringLiteral("/Kazoku.db"));
}
