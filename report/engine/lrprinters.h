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
    // The current printer set up for a print job of the given name, or nullptr when there is none.
    virtual QPrinter *currentPrinter(const QString &jobName) = 0;
};

// One given printer (not owned), such as a PDF printer made by the caller.
class LRSinglePrinter : public LRPrinterList {
public:
    explicit LRSinglePrinter(QPrinter *printer, QString name = {});
    QStringList printerNames() const override;
    int currentIndex() const override { return m_printer ? 0 : -1; }
    void setCurrentIndex(int) override {}
    QPrinter *currentPrinter(const QString &) override { return m_printer; }

private:
    QPrinter *m_printer;
    QString m_name;
};

// The program's printers (platform/printers.h): the same list in the same order, the PDF printer last, and
// the program's printer index as the current one, so that the printer set-up and the preview window's
// printer menu choose the same printer. Each job gets a freshly set-up printer; on the PDF printer that is
// a new file in the PDF folder of the home folder, named after the job.
class LRSystemPrinters : public LRPrinterList {
public:
    LRSystemPrinters();
    ~LRSystemPrinters() override;
    QStringList printerNames() const override;
    int currentIndex() const override; // the default printer while the program's index is -1
    void setCurrentIndex(int index) override;
    // Throws ELRError "プリンタは印刷中です" while the previous job on the printer is still running.
    QPrinter *currentPrinter(const QString &jobName) override;

private:
    std::unique_ptr<QPrinter> m_printer; // the printer of the latest job
};

namespace lr {

// The printers in use: the installed list or, when none is installed, the program's printers.
LRPrinterList &printers();
// Installs a printer list (not owned); nullptr puts the built-in one back.
void installPrinters(LRPrinterList *list);
// Makes one printer (not owned) the only and current printer; nullptr puts the built-in list back.
void usePrinter(QPrinter *printer);

} // namespace lr
