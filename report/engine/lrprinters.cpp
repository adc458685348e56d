#include "lrprinters.h"

#include "home.h"

#include <QDir>
#include <QPrinter>
#include <QPrinterInfo>

LRSinglePrinter::LRSinglePrinter(QPrinter *printer, QString name)
    : m_printer(printer)
    , m_name(std::move(name))
{
}

QStringList LRSinglePrinter::printerNames() const
{
    if (!m_printer)
        return {};
    if (!m_name.isEmpty())
        return {m_name};
    if (m_printer->outputFormat() == QPrinter::PdfFormat)
        return {LRSystemPrinters::pdfPrinterName()};
    return {m_printer->printerName()};
}

LRSystemPrinters::LRSystemPrinters(QString pdfFile)
    : m_names(QPrinterInfo::availablePrinterNames())
    , m_pdfFile(std::move(pdfFile))
{
    m_current = int(m_names.indexOf(QPrinterInfo::defaultPrinterName()));
    m_names.append(pdfPrinterName());
    if (m_current < 0)
        m_current = int(m_names.size() - 1);
}

LRSystemPrinters::~LRSystemPrinters() = default;

QString LRSystemPrinters::pdfPrinterName()
{
    return QStringLiteral("PDF");
}

void LRSystemPrinters::setCurrentIndex(int index)
{
    if (index < 0 || index >= m_names.size() || index == m_current)
        return;
    m_current = index;
    m_printer.reset();
}

QPrinter *LRSystemPrinters::currentPrinter()
{
    if (m_current < 0)
        return nullptr;
    if (!m_printer) {
        if (m_current == m_names.size() - 1) {
            m_printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
            m_printer->setOutputFormat(QPrinter::PdfFormat);
            m_printer->setOutputFileName(m_pdfFile.isEmpty() ? QDir(home::folder()).filePath(QStringLiteral("印刷.pdf"))
                                                             : m_pdfFile);
        } else {
            m_printer = std::make_unique<QPrinter>(QPrinterInfo::printerInfo(m_names[m_current]),
                                                   QPrinter::HighResolution);
        }
    }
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
    static LRSystemPrinters builtIn;
    return builtIn;
}

void installPrinters(LRPrinterList *list)
{
    g_installed = list;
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
    g_installed = single.get();
    g_single = std::move(single);
}

} // namespace lr
