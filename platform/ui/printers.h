#pragma once

#include <QList>
#include <QString>

class QPrinter;
class QWidget;

// The printers the program can print on: the system's printers (CUPS, through Qt's print support) and,
// always last, one printer that writes PDF files into the "PDF" folder of the home folder, so that the
// shop can always print to a file. A printer index counts into this list; -1 is the default printer.
namespace printers {

struct Printer {
    QString name;        // the queue name, or the PDF printer's display name
    QString description; // the system's description, or a short explanation
    QString location;
    bool isPdf = false;
    bool isDefault = false;
};

// The display name of the PDF printer.
QString pdfPrinterName();

// The installed printers followed by the PDF printer.
QList<Printer> all();

// The index of the system's default printer; the PDF printer when no system printer is the default.
int defaultIndex(const QList<Printer> &list);

// -1 and indices beyond the list resolve to the default printer.
int resolveIndex(const QList<Printer> &list, int index);

// The folder where the PDF printer writes its files, and a fresh file name in it for one print job.
QString pdfFolder();
QString newPdfFilePath(const QString &documentName);

// Sets the printer up for the printer of the given index with its default device settings; for the PDF
// printer the output goes to a new file in pdfFolder(). Returns the index used.
int select(QPrinter &printer, int index, const QString &documentName = {});

// The check that precedes printing: there must be a printer to print on. Throws AppError with
// "プリンタが設定されていません！…" when the list is empty.
void check(const QList<Printer> &list);
void check();

// The program's printer index, process-wide: -1 (the default printer) at start, replaced by the
// printer set-up command and passed to the report module.
int currentIndex();
void setCurrentIndex(int index);

// The printer set-up dialog: lets the user choose the printer; returns the chosen index, or the
// current one when the dialog is cancelled.
int runSetupDialog(int currentIndex, QWidget *parent = nullptr);

} // namespace printers
