/*
 * Keeps the process-wide printer list that reports print on. lr::printers() hands out an installed
 * list or, by default, one built over the program's printers. usePrinter wraps a single QPrinter
 * in a list that is owned here, and installPrinters frees that owned wrapper whenever another list
 * replaces it.
 */
#include "lrprinters.h"

#include "lrerror.h"
#include "printers.h"

#include <QPrinter>

LRSinglePrinter::LRSinglePrinter(QPrinter *printer, QString name)
    : m_printer(printer)
    , m_name(std::move(name))
{
}

QStringList LRSinglePrinter::printerNames() const
{
    if (!m_printer)
        return {};
    // An explicit name wins; a PDF output is named after the program's PDF printer, and any other
    // output by the QPrinter's own name.
    if (!m_name.isEmpty())
        return {m_name};
    if (m_printer->outputFormat() == QPrinter::PdfFormat)
        return {printers::pdfPrinterName()};
    return {m_printer->printerName()};
}

LRSystemPrinters::LRSystemPrinters() = default;

LRSystemPrinters::~LRSystemPrinters() = default;

QStringList LRSystemPrinters::printerNames() const
{
    QStringList names;
    for (const printers::Printer &p : printers::all())
        names.append(p.name);
    return names;
}

int LRSystemPrinters::currentIndex() const
{
    return printers::resolveIndex(printers::all(), printers::currentIndex());
}

void LRSystemPrinters::setCurrentIndex(int index)
{
    // Indexes out of range are ignored, and the current printer stays as it was.
    if (index >= 0 && index < printers::all().size())
        printers::setCurrentIndex(index);
}

QPrinter *LRSystemPrinters::currentPrinter(const QString &jobName)
{
    // Replacing the printer would pull it from under the job still painting on it.
    if (m_printer && m_printer->printerState() == QPrinter::Active)
        throw ELRError::printerBusy();
    // Each job gets a new printer; the assignment below destroys the previous job's printer, which
    // is why the check above refuses while that printer is active.
    auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    printers::select(*printer, printers::currentIndex(), jobName);
    m_printer = std::move(printer);
    return m_printer.get();
}

namespace lr {

namespace {

LRPrinterList *g_installed = nullptr;
std::unique_ptr<LRSinglePrinter> g_single;

} // namespace

LRPrinterList &printers()
{
    if (g_installed)
        return *g_installed;
    // Built on first use and kept for the rest of the process.
    static LRSystemPrinters builtIn;
    return builtIn;
}

void installPrinters(LRPrinterList *list)
{
    g_installed = list;
    // Only the wrapper that usePrinter made is owned here; installing any other list, or nullptr,
    // frees it.
    if (list != g_single.get())
        g_single.reset();
}

void usePrinter(QPrinter *printer)
{
    if (!printer) {
        installPrinters(nullptr);
        return;
    }
    auto single = std::make_unique<LRSinglePrinter>(printer);
    // The installed pointer moves to the new wrapper before the assignment below destroys the old
    // one.
    g_installed = single.get();
    g_single = std::move(single);
}

} // namespace lr
