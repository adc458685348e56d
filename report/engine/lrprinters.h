#pragma once

#include <QString>
#include <QStringList>

#include <memory>

class QPrinter;

// The printers a report can print on and the current one, shared by the whole process: the program's
// printer set-up chooses the current one, the preview window's printer menu changes it.
class LRPrinterList {
public:
    virtual ~LRPrinterList() = default;
    virtual QStringList printerNames() const = 0;
    virtual int currentIndex() const = 0; // -1 when there is none
    virtual void setCurrentIndex(int index) = 0;
    // The current printer, or nullptr when there is none.
    virtual QPrinter *currentPrinter() = 0;
};

// One given printer (not owned), such as a PDF printer made by the caller.
class LRSinglePrinter : public LRPrinterList {
public:
    explicit LRSinglePrinter(QPrinter *printer, QString name = {});
    QStringList printerNames() const override;
    int currentIndex() const override { return m_printer ? 0 : -1; }
    void setCurrentIndex(int) override {}
    QPrinter *currentPrinter() override { return m_printer; }

private:
    QPrinter *m_printer;
    QString m_name;
};

// The system's printers followed by a PDF printer that writes to a file, so that printing always works.
// The default printer is current at first (the PDF printer when the system has none). Without a file
// name the PDF printer writes "印刷.pdf" in the home folder.
class LRSystemPrinters : public LRPrinterList {
public:
    explicit LRSystemPrinters(QString pdfFile = {});
    ~LRSystemPrinters() override;
    QStringList printerNames() const override { return m_names; }
    int currentIndex() const override { return m_current; }
    void setCurrentIndex(int index) override;
    QPrinter *currentPrinter() override;

    static QString pdfPrinterName(); // "PDF"

private:
    QStringList m_names;
    QString m_pdfFile;
    int m_current = -1;
    std::unique_ptr<QPrinter> m_printer; // made for the current index on first use
};

namespace lr {

// The printers in use: the installed list or, when none is installed, the system's printers with a
// PDF printer writing into the home folder.
LRPrinterList &printers();
// Installs a printer list (not owned); nullptr puts the built-in one back.
void installPrinters(LRPrinterList *list);
// Makes one printer (not owned) the only and current printer; nullptr puts the built-in list back.
void usePrinter(QPrinter *printer);

} // namespace lr
