/*
 * Tests the report chooser. The catalogue helpers map a caller form to its Vova.INI section, split
 * a Title entry into its items, and pick a report for an entry number. The PrnForm window lists
 * the section's formats, reports faults in the catalogue, and passes the chosen row on to
 * printing. Each ChooserTest starts with a one-row print table, and messages collects everything
 * shown to the user.
 */
#include "quillettest.h"

#include "home.h"
#include "inifile.h"
#include "lrpreviewform.h"
#include "printtable.h"
#include "prnform.h"
#include "reportcatalogue.h"
#include "reportfixtures.h"

#include <QAction>
#include <QApplication>
#include <QTest>
#include <QTextBrowser>
#include <QTreeWidget>

using quillet::ReportId;

TEST(ReportCatalogue, SectionOfTheCaller)
{
    // KokJyoForm always uses the section KokJyoFormTable, whatever the index. SyaJyoForm appends
    // the index to its name. A caller without a section gets an empty name.
    EXPECT_EQ(quillet::sectionName(QStringLiteral("KokJyoForm"), 0), "KokJyoFormTable");
    EXPECT_EQ(quillet::sectionName(QStringLiteral("SyaJyoForm"), 3), "SyaJyoForm3");
    EXPECT_EQ(quillet::sectionName(QStringLiteral("KokyakuForm"), 0), "");
}

TEST(ReportCatalogue, SplitsItemsAtCommasAndHalfWidthBlanks)
{
    // Items are trimmed, and runs of blanks around a comma add no items of their own. Double
    // quotes group an item, and a doubled quote inside them stands for one quote. Empty items
    // between commas or after a trailing comma are kept.
    const struct {
        const char16_t *text;
        QStringList items;
    } cases[] = {
        {u"あて名ラベル３列×６段,エーワン［２８３８４］,Ａ４", {"あて名ラベル３列×６段", "エーワン［２８３８４］", "Ａ４"}},
        {u"  名前 , 紙  ,A4 ", {"名前", "紙", "A4"}},
        {u"顧客一覧 A4,普通紙", {"顧客一覧", "A4", "普通紙"}},            // a half-width space splits
        {u"顧客一覧　A4,普通紙,Ａ４", {"顧客一覧　A4", "普通紙", "Ａ４"}},  // a full-width one does not
        {u"\"顧客 一覧, \"\"特\"\"\",紙,A4", {"顧客 一覧, \"特\"", "紙", "A4"}},
        {u"a,,b", {"a", "", "b"}},
        {u"a,", {"a", ""}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(quillet::splitItems(QString::fromUtf16(c.text)), c.items) << QString::fromUtf16(c.text).toStdString();
}

TEST(ReportCatalogue, DispatchByCallerAndEntry)
{
    // Entries count from 1. KokJyoFormTable entry 9, SyaJyoForm5 entry 2 and an empty section all
    // give None. SyaJyoForm4 entry 10 reaches the same report as KokJyoFormTable entry 8.
    const struct {
        const char *section;
        int entry;
        ReportId id;
    } cases[] = {
        {"KokJyoFormTable", 1, ReportId::AoneTag3_6}, {"KokJyoFormTable", 5, ReportId::KokuyoTag3_8},
        {"KokJyoFormTable", 8, ReportId::KokyaItiran3}, {"KokJyoFormTable", 9, ReportId::None},
        {"SyaJyoForm2", 1, ReportId::SyaItiran1},      {"SyaJyoForm3", 2, ReportId::SyaItiran2},
        {"SyaJyoForm4", 4, ReportId::KokuyoTag2_6},    {"SyaJyoForm4", 7, ReportId::SyaItiran2},
        {"SyaJyoForm4", 10, ReportId::KokyaItiran3},   {"SyaJyoForm5", 1, ReportId::Rank},
        {"SyaJyoForm5", 2, ReportId::None},            {"", 1, ReportId::None},
    };
    for (const auto &c : cases)
        EXPECT_EQ(quillet::dispatch(QString::fromLatin1(c.section), c.entry), c.id) << c.section << ' ' << c.entry;
}

class ChooserTest : public QuilletTest {
protected:
    ChooserTest()
    {
        makePrintTable({"ID", "NAME", "POST_CODE", "ADDRESS1", "ADDRESS2", "TEL"}, {{1, "山田", "100-0001", "東京都", "", "03"}});
    }
    // Joins each row's three columns with '|' and adds "|label" when the row's first column holds
    // true as Qt::UserRole data.
    QStringList rows(PrnForm &form)
    {
        QStringList texts;
        for (int i = 0; i < form.list()->topLevelItemCount(); ++i) {
            const QTreeWidgetItem *item = form.list()->topLevelItem(i);
            texts.append(item->text(0) + u'|' + item->text(1) + u'|' + item->text(2) +
                         (item->data(0, Qt::UserRole).toBool() ? QStringLiteral("|label") : QString()));
        }
        return texts;
    }
};

TEST_F(ChooserTest, ListsExactlyTheCallersFormats)
{
    installShippedIni();
    PrintTable table(QStringLiteral("Vova"));
    {
        PrnForm form(table, 0, QStringLiteral("KokJyoForm"), QStringLiteral("顧客情報"));
        ASSERT_TRUE(form.fill());
        const QStringList listed = rows(form);
        // The shipped catalogue lists eight formats for KokJyoForm; rows 0 and 4 are labels, and
        // the last row is a list printed across the page.
        ASSERT_EQ(listed.size(), 8);
        EXPECT_EQ(listed[0], "あて名ラベル３列×６段|エーワン［２８３８４］|Ａ４|label");
        EXPECT_EQ(listed[4], "あて名ラベル３列×８段|コクヨ［LBP-A694-w］|Ａ４|label");
        EXPECT_EQ(listed[7], "顧客一覧（２行表示）|普通紙|Ａ４ヨコ");
        // With no row selected, preview and print stay disabled, and selecting any row enables
        // both.
        EXPECT_FALSE(form.previewButton()->isEnabled());
        EXPECT_FALSE(form.printButton()->isEnabled());
        form.list()->topLevelItem(6)->setSelected(true);
        EXPECT_TRUE(form.previewButton()->isEnabled());
        EXPECT_TRUE(form.printButton()->isEnabled());
    }
    // Index 5 makes SyaJyoForm read section SyaJyoForm5, which holds a single ranking entry.
    PrnForm ranking(table, 5, QStringLiteral("SyaJyoForm"), QStringLiteral("販売台数ランキング"));
    ASSERT_TRUE(ranking.fill());
    EXPECT_EQ(rows(ranking), QStringList{"販売台数ランキング|普通紙|Ａ４タテ"});
    EXPECT_TRUE(messages.texts().isEmpty());
}

TEST_F(ChooserTest, FaultsOfTheCatalogueAreReported)
{
    // Count=0 opens an empty list with no message. A missing section keeps the form from opening.
    // A missing title gives the file message, and a title with too few items gives the index
    // message with the first missing item index. In every case, rows read before the fault stay
    // listed.
    const struct {
        const char *section;
        bool opens;
        QStringList rows;
        QString message;
    } cases[] = {
        {"[KokJyoFormTable]\r\nCount=0\r\n", true, {}, {}},
        {"[Other]\r\nCount=1\r\n", false, {}, "VOVA.iniファイルが読み込めません、ファイルがあるか確認ください."},
        {"[KokJyoFormTable]\r\nCount=3\r\nTitle1=a,b,c\r\n", true, {"a|b|c"}, "VOVA.iniファイルが読み込めません、ファイルがあるか確認ください."},
        {"[KokJyoFormTable]\r\nCount=3\r\nTitle1=a,b,c\r\nTitle2=d,e\r\n", true, {"a|b|c"}, "ﾘｽﾄのｲﾝﾃﾞｯｸｽが範囲を超えています (2)"},
        {"[KokJyoFormTable]\r\nCount=2\r\nTitle1=x\r\n", true, {}, "ﾘｽﾄのｲﾝﾃﾞｯｸｽが範囲を超えています (1)"},
    };
    PrintTable table(QStringLiteral("Vova"));
    for (const auto &c : cases) {
        // Clearing first means lastText reflects only this case; an empty expected text means
        // nothing was reported.
        messages.clear();
        writeHomeFile(QStringLiteral("Vova.INI"), QByteArray(c.section));
        PrnForm form(table, 0, QStringLiteral("KokJyoForm"), QString());
        EXPECT_EQ(form.fill(), c.opens) << c.section;
        EXPECT_EQ(rows(form), c.rows) << c.section;
        EXPECT_EQ(messages.lastText(), c.message) << c.section;
    }
}

TEST_F(ChooserTest, PrnRepReportsAndReturnsWithNothingLeftOpen)
{
    installShippedIni();
    // A caller without a section, a printer index beyond the list, and a missing print table.
    quillet::runPrnRep(0, QStringLiteral("Vova"), QStringLiteral("KokyakuForm"), QString(), -1);
    // KokyakuForm has no section, so runPrnRep reports that the catalogue cannot be read.
    EXPECT_EQ(messages.lastText(), "VOVA.iniファイルが読み込めません、ファイルがあるか確認ください.");
    quillet::runPrnRep(0, QStringLiteral("Vova"), QStringLiteral("KokJyoForm"), QString(), 999);
    EXPECT_EQ(messages.lastText(), "ﾌﾟﾘﾝﾀ番号が範囲を超えています");
    // Without the PRINT table, runPrnRep reports the missing table under the name Print.DB in
    // database Vova.
    sql(QStringLiteral("DROP TABLE \"PRINT\""));
    quillet::runPrnRep(0, QStringLiteral("Vova"), QStringLiteral("KokJyoForm"), QString(), -1);
    EXPECT_EQ(messages.lastText(), "印刷するデータの表 Print.DB がデータベース Vova にありません。");
    // Each of the three calls reports exactly one message and then returns.
    EXPECT_EQ(messages.texts().size(), 3);
    // Nothing holds the database: another connection writes at once.
    sql(QStringLiteral("CREATE TABLE \"PRINT\" (\"ID\" INTEGER)"));
}

TEST_F(ChooserTest, AnEntryBeyondTheDispatchOpensNothing)
{
    writeHomeFile(QStringLiteral("Vova.INI"), "[SyaJyoForm5]\r\nCount=2\r\nTitle1=a,b,c\r\nTitle2=d,e,f\r\n");
    PrintTable table(QStringLiteral("Vova"));
    PrnForm form(table, 5, QStringLiteral("SyaJyoForm"), QString());
    ASSERT_TRUE(form.fill());
    // Entry 2 of SyaJyoForm5 is listed in the catalogue but has no report in the dispatch, so
    // createReport returns null.
    EXPECT_EQ(form.createReport(2), nullptr);
}

TEST_F(ChooserTest, APrinterThatFailsIsReportedAndTheChooserCarriesOn)
{
    installShippedIni();
    PrintTable table(QStringLiteral("Vova"));
    PrnForm form(table, 0, QStringLiteral("KokJyoForm"), QStringLiteral("顧客情報"));
    ASSERT_TRUE(form.fill());
    // The PDF path lies in folders that do not exist, so the print job fails.
    PdfPrinterScope unwritable(homePath(QStringLiteral("no/such/folder/list.pdf")));
    form.list()->topLevelItem(5)->setSelected(true);
    // The queued Yes answers the question the print step asks; with the failure's error, that
    // makes two messages.
    messages.queue(msg::Answer::Yes);
    form.printButton()->trigger();
    ASSERT_EQ(messages.texts().size(), 2);
    EXPECT_EQ(messages.messages().last().kind, msg::Kind::Error);
    // Nothing of the failed job holds the database, and the chooser takes the next command.
    sql(QStringLiteral("INSERT INTO \"PRINT\" (\"ID\") VALUES (2)"));
    // Two records show that the insert made through another connection went through.
    EXPECT_EQ(PrintTable(QStringLiteral("Vova")).recordCount(), 2);
    form.list()->topLevelItem(6)->setSelected(true);
    EXPECT_TRUE(form.printButton()->isEnabled());
}

TEST_F(ChooserTest, F1OpensTheChoosersHelpPage)
{
    installShippedIni();
    PrintTable table(QStringLiteral("Vova"));
    PrnForm form(table, 0, QStringLiteral("KokJyoForm"), QStringLiteral("顧客情報"));
    ASSERT_TRUE(form.fill());
    // F1 on the list opens a visible top-level window named HelpWindow, whose HelpBrowser must
    // show prnform.html.
    QTest::keyClick(form.list(), Qt::Key_F1);
    QWidget *window = nullptr;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->objectName() == QLatin1String("HelpWindow") && w->isVisible())
            window = w;
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->findChild<QTextBrowser *>(QStringLiteral("HelpBrowser"))->source().path().endsWith(QLatin1String("/prnform.html")));
    window->close();
}
