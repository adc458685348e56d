/*
 * Prints each of the 22 catalogue entries of the six cases below through the PDF printer on a
 * generated sample shop. It checks each PDF's page count, and checks that page one shows the first
 * two copied records in order. For each case, copy fills Print.DB from the case's statement and
 * returns the two names to look for. printEntry then drives PrnForm, answers its print question
 * Yes and returns the PDF that was not in the PDF folder before.
 */
#include "quillettest.h"

#include "aliases.h"
#include "batchmove.h"
#include "database.h"
#include "printers.h"
#include "printtable.h"
#include "prnform.h"
#include "query.h"
#include "samplegen.h"
#include "table.h"

#include <QAction>
#include <QDir>
#include <QTreeWidget>

// Every label sheet and every list printed from the chooser through the program's PDF printer, on the
// sample shop, with Print.DB filled by the copying batch move from the statements the browsers use.
// Set BIKE_REPORT_DEMO_DIR to keep the PDFs.
class SampleShopTest : public QuilletTest {
protected:
    SampleShopTest()
    {
        sample::Options options;
        // Sixty customers give the customer lists more than one page at every rows-per-page figure
        // in the cases below.
        options.customers = 60;
        sample::generate(db::aliases::folder(QStringLiteral("DadaVira")), {}, options);
        installShippedIni();
        const QList<printers::Printer> all = printers::all();
        // There is no break, so when several printers are PDF printers the last one becomes
        // current.
        for (int i = 0; i < all.size(); ++i) {
            if (all[i].isPdf)
                printers::setCurrentIndex(i);
        }
    }
    ~SampleShopTest() override { printers::setCurrentIndex(-1); }

    // Copies the statement's rows into Print.DB; returns the NAME of the first two rows.
    QStringList copy(const QString &statement)
    {
        // Each call opens its own connection on the alias; in Copy mode the batch move fills
        // Print.DB with the statement's rows, which the chooser then prints.
        db::Database database;
        database.setAliasName(QStringLiteral("DadaVira"));
        database.open();
        db::Query rows(&database);
        rows.setSql(statement);
        db::Table print(&database);
        print.setTableName(QStringLiteral("Print.DB"));
        db::BatchMove move;
        move.setSource(&rows);
        move.setDestination(&print);
        move.setMode(db::BatchMode::Copy);
        move.execute();
        QStringList firstTwo;
        // The query is opened here to read its rows from the first; the loop stops after two rows
        // or at the end, so fewer than two names come back when the statement yields fewer.
        rows.open();
        for (rows.first(); !rows.eof() && firstTwo.size() < 2; rows.next())
            firstTwo.append(rows.fieldText(rows.fieldDefs().first().name == QLatin1String("MAKER") ? QStringLiteral("MAKER") : QStringLiteral("NAME")));
        return firstTwo;
    }

    // Prints catalogue entry n of the caller's section from the chooser; returns the new PDF.
    QString printEntry(int kind, const QString &caller, const QString &caption, int entry)
    {
        const QStringList before = QDir(printers::pdfFolder()).entryList({QStringLiteral("*.pdf")});
        PrintTable table(QStringLiteral("DadaVira"));
        PrnForm form(table, kind, caller, caption);
        EXPECT_TRUE(form.fill());
        form.list()->topLevelItem(entry - 1)->setSelected(true);
        // Printing asks for confirmation, and the queued Yes answers it; an unqueued question
        // would be answered No and counted as unanswered.
        messages.queue(msg::Answer::Yes);
        form.printButton()->trigger();
        for (const QString &file : QDir(printers::pdfFolder()).entryList({QStringLiteral("*.pdf")})) {
            if (!before.contains(file)) {
                const QString path = QDir(printers::pdfFolder()).filePath(file);
                // For example, caller KokJyoForm, kind 0 and entry 3 give
                // sample-KokJyoForm-0-3.pdf in the home folder.
                const QString named = homePath(QStringLiteral("sample-%1-%2-%3.pdf").arg(caller).arg(kind).arg(entry));
                QFile::copy(path, named);
                keep(named);
                return path;
            }
        }
        return {};
    }
};

TEST_F(SampleShopTest, EveryFormatPrintsThroughThePdfPrinter)
{
    const QString moped = QStringLiteral(
        "SELECT DISTINCT d.SYASEKI_NO, d.SYARYOU_NO, d.SYATAI_NO, d.ID, d.TOUROKU_DATE, d.MAKER, d.SHAMEI, d.COLOR, "
        "d.SINKOSYA, d.HAISYA_DATE, d.SYASYUBETU, d1.NAME, d1.POST_CODE, d1.ADDRESS1, d1.ADDRESS2, d1.TEL "
        "FROM \"VOVA.db\" d, \"Kokyaku.db\" d1 WHERE (d1.ID = d.ID)");
    const QString bicycle = QStringLiteral(
        "SELECT DISTINCT d.TOUROKU_NO, d.SYATAI_NO, d.ID, d.TOUROKU_DATE, d.MAKER, d.SHAMEI, d.COLOR, d.SYASHUBETU, "
        "d.\"SIZE\", d1.NAME, d1.POST_CODE, d1.ADDRESS1, d1.ADDRESS2, d1.TEL FROM \"Bicycle.db\" d, \"Kokyaku.db\" d1 "
        "WHERE (d1.ID = d.ID)");
    const QString motorcycle = QStringLiteral(
        "SELECT DISTINCT d.SYATAI_NO, d.SYARYOU_NO, d.ID, d.TOUROKU_DATE, d.START_YEAR_MON, d.MAKER, d.SHAMEI, "
        "d.SYAKEN_DATE, d.HAISYA_DATE, d.E_KEISIKI, d1.NAME, d1.POST_CODE, d1.ADDRESS1, d1.ADDRESS2, d1.TEL "
        "FROM \"BIGBIKE.db\" d, \"Kokyaku.db\" d1 WHERE (d1.ID = d.ID)");
    const QString policies = QStringLiteral(
        "SELECT h.SHOUMEI_NO, h.SYARYOU_NO, h.HOKEN_START, h.HOKEN_END, h.CONT_DATE, k.ID, k.NAME, k.POST_CODE, "
        "k.ADDRESS1, k.ADDRESS2, k.TEL FROM \"HOKEN.DB\" h, \"KOKYAKU.DB\" k WHERE k.ID = h.ID");
    const QString ranking = QStringLiteral(
        "SELECT MAKER, SHAMEI, COUNT(*) AS DAISUU FROM \"VOVA.db\" GROUP BY MAKER, SHAMEI ORDER BY 3 DESC");
    const struct {
        QString statement;
        int kind;
        const char *caller;
        const char16_t *caption;
        int entries;
        // Rows per page of each entry, indexed by entry - 1; only the first `entries` values are
        // read.
        int perPage[10];
    } cases[] = {
        {QStringLiteral("SELECT * FROM \"KOKYAKU.DB\" ORDER BY KANA"), 0, "KokJyoForm", u"顧客情報", 8,
         {18, 21, 24, 12, 24, 40, 20, 25}},
        {moped, 1, "SyaJyoForm", u"  原付登録  ", 2, {20, 25}},
        {bicycle, 2, "SyaJyoForm", u" 自転車登録 ", 2, {20, 25}},
        {motorcycle, 3, "SyaJyoForm", u"軽二輪・自動二輪登録カード", 2, {20, 25}},
        {policies, 4, "SyaJyoForm", u"保険満了", 7, {18, 21, 24, 12, 24, 20, 25}},
        {ranking, 5, "SyaJyoForm", u"販売台数ランキング", 1, {40}},
    };
    for (const auto &c : cases) {
        // Print.DB is refilled once per case, so every entry of a case prints the same records.
        const QStringList first = copy(c.statement);
        ASSERT_EQ(first.size(), 2) << c.caller << c.kind;
        // A separate PrintTable counts the records just copied, which is the number the page
        // counts are checked against.
        PrintTable counter(QStringLiteral("DadaVira"));
        const int records = counter.recordCount();
        for (int entry = 1; entry <= c.entries; ++entry) {
            SCOPED_TRACE(testing::Message() << c.caller << " kind " << c.kind << " entry " << entry);
            const QString pdf = printEntry(c.kind, QString::fromLatin1(c.caller), QString::fromUtf16(c.caption), entry);
            ASSERT_FALSE(pdf.isEmpty());
            // The page count is records divided by rows per page, rounded up: 60 records at 18 per
            // page give (60 + 17) / 18 = 4.
            EXPECT_EQ(pdfPageCount(pdf), (records + c.perPage[entry - 1] - 1) / c.perPage[entry - 1]);
            // The first page in reading order: the first record before the second.
            // Blanks compared away: the full-width space in a name comes back as the PDF's word gap.
            auto bare = [](QString s) { return s.removeIf([](QChar c) { return c.isSpace(); }); };
            const QString text = bare(pdfPageText(pdf, 1));
            // The second name is searched from just after the first, so it is found only if it
            // follows the first; when the first is missing, one is -1 and the search starts at 0.
            const qsizetype one = text.indexOf(bare(first[0])), two = text.indexOf(bare(first[1]), one + 1);
            EXPECT_GE(one, 0) << first[0].toStdString();
            EXPECT_GT(two, one) << first[1].toStdString();
        }
    }
    EXPECT_EQ(messages.unanswered(), 0);
    // 22 = 8 + 2 + 2 + 2 + 7 + 1, which is one confirmation for each printed entry, each answered
    // by its queued Yes.
    EXPECT_EQ(messages.texts().count(QStringLiteral("印刷を実行します、よろしいでしょうか？")), 22);
}
