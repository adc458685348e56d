/*
 * Tests printer selection. The list from `printers::all` ends in a built-in PDF printer, and an
 * index that is unset or out of range resolves to the default printer. Choosing the PDF printer
 * sends a job to a new file in the home PDF folder. `printers::check` throws AppError only for an
 * empty list.
 */
#include "biketest.h"
#include "errors.h"
#include "printers.h"

#include <QFileInfo>
#include <QPainter>
#include <QPrinter>

class PrintersTest : public BikeTest {};

TEST_F(PrintersTest, ThePdfPrinterIsAlwaysThereAndIsTheDefaultWithoutASystemDefault)
{
    const QList<printers::Printer> list = printers::all();
    ASSERT_FALSE(list.isEmpty());
    EXPECT_TRUE(list.last().isPdf);
    EXPECT_EQ(list.last().name, printers::pdfPrinterName());

    // With only the PDF printer, it is the default, and both -1 and an index of 7 fall back to it.
    QList<printers::Printer> onlyPdf{list.last()};
    EXPECT_EQ(printers::defaultIndex(onlyPdf), 0);
    EXPECT_EQ(printers::resolveIndex(onlyPdf, -1), 0);
    EXPECT_EQ(printers::resolveIndex(onlyPdf, 7), 0); // beyond the list: the default

    printers::Printer office;
    office.name = "office";
    office.isDefault = true;
    // With another printer marked as default at index 1, -1 picks that printer, but a valid index
    // of 0 is kept.
    const QList<printers::Printer> withDefault{list.last(), office};
    EXPECT_EQ(printers::resolveIndex(withDefault, -1), 1);
    EXPECT_EQ(printers::resolveIndex(withDefault, 0), 0);
}

TEST_F(PrintersTest, ThePdfPrinterWritesAFileIntoThePdfFolder)
{
    // The PDF printer is always last, so its index is the size minus one.
    const int pdfIndex = int(printers::all().size()) - 1;
    QPrinter printer;
    // `select` returns the index it actually used; the job title becomes the start of the file
    // name.
    EXPECT_EQ(printers::select(printer, pdfIndex, "顧客一覧/1"), pdfIndex);
    EXPECT_EQ(printer.outputFormat(), QPrinter::PdfFormat);
    const QString path = printer.outputFileName();
    EXPECT_EQ(QFileInfo(path).absolutePath(), homePath("PDF"));
    EXPECT_TRUE(QFileInfo(path).fileName().startsWith("顧客一覧_1-")); // "/" cannot stand in a file name
    {
        // The block scope ends the painter, which finishes the PDF, so the file size is only
        // checked after it.
        QPainter painter(&printer);
        painter.drawText(100, 100, "テスト");
    }
    EXPECT_GT(QFileInfo(path).size(), 0);
    // The next job never overwrites this one.
    EXPECT_NE(printers::newPdfFilePath("顧客一覧/1"), path);
}

TEST_F(PrintersTest, TheCheckFailsOnlyWithoutAnyPrinter)
{
    // `check()` without an argument passes on this machine, which always lists at least the PDF
    // printer.
    EXPECT_NO_THROW(printers::check());
    try {
        printers::check({});
        FAIL() << "no error without printers";
    } catch (const AppError &e) {
        EXPECT_EQ(e.message(), "プリンタが設定されていません！\n\n"
                               "「マイコンピュータ」の「プリンタ」から「プリンタの追加」をしてください.");
    }
}
