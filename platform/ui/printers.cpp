/*
 * Lists the system printers with a PDF-file printer last, picks one by index, and sets a QPrinter
 * up for it. all() builds the list, resolveIndex maps -1 or an out-of-range index to defaultIndex,
 * and select applies the chosen entry to a QPrinter. The set-up dialog shows the same list and
 * returns the index chosen. The process-wide index lives in g_currentIndex and is only read and
 * written through currentIndex and setCurrentIndex.
 */
#include "printers.h"

#include "errors.h"
#include "home.h"

#include <QComboBox>
#include <QDateTime>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QDir>
#include <QFormLayout>
#include <QLabel>
#include <QPageLayout>
#include <QPrinter>
#include <QPrinterInfo>
#include <QPushButton>
#include <QVBoxLayout>

namespace printers {

namespace {
// -1 stands for the default printer until the set-up command stores a choice.
int g_currentIndex = -1;
} // namespace

int currentIndex()
{
    return g_currentIndex;
}

void setCurrentIndex(int index)
{
    g_currentIndex = index;
}

QString pdfPrinterName()
{
    return QStringLiteral("PDFファイル");
}

QList<Printer> all()
{
    QList<Printer> list;
    const QString defaultName = QPrinterInfo::defaultPrinterName();
    for (const QPrinterInfo &info : QPrinterInfo::availablePrinters()) {
        Printer p;
        p.name = info.printerName();
        p.description = info.description();
        p.location = info.location();
        // With no default printer name, no entry is marked as the default.
        p.isDefault = !defaultName.isEmpty() && p.name == defaultName;
        list.append(p);
    }
    // The PDF entry is always appended, so the list from all() is never empty.
    Printer pdf;
    pdf.name = pdfPrinterName();
    pdf.description = QStringLiteral("印刷内容をPDFファイルに保存します");
    pdf.location = QDir::toNativeSeparators(pdfFolder());
    pdf.isPdf = true;
    list.append(pdf);
    return list;
}

// Order of choice: the marked system default, then the PDF entry, then the first entry, and -1
// only for an empty list.
int defaultIndex(const QList<Printer> &list)
{
    for (int i = 0; i < list.size(); ++i) {
        if (list[i].isDefault)
            return i;
    }
    // Without a default system printer the program prints to a file.
    for (int i = 0; i < list.size(); ++i) {
        if (list[i].isPdf)
            return i;
    }
    return list.isEmpty() ? -1 : 0;
}

int resolveIndex(const QList<Printer> &list, int index)
{
    // For example, with three printers, 1 is kept, while -1 and 5 both become defaultIndex.
    return index >= 0 && index < list.size() ? index : defaultIndex(list);
}

QString pdfFolder()
{
    return QDir(home::folder()).filePath(QStringLiteral("PDF"));
}

QString newPdfFilePath(const QString &documentName)
{
    QString base = documentName.trimmed();
    // Characters that cannot stand in a file name become underscores.
    static const QString forbidden = QStringLiteral("/\\:*?\"<>|");
    for (QChar &c : base) {
        // Control characters below 32 are replaced as well. For example, "見積/書" becomes "見積_書".
        if (forbidden.contains(c) || c.unicode() < 32)
            c = u'_';
    }
    if (base.isEmpty())
        base = QStringLiteral("印刷");
    const QDir dir(pdfFolder());
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString path = dir.filePath(QStringLiteral("%1-%2.pdf").arg(base, stamp));
    // Two jobs with the same name in the same second get "-2", "-3" and so on before ".pdf".
    for (int n = 2; QFileInfo::exists(path); ++n)
        path = dir.filePath(QStringLiteral("%1-%2-%3.pdf").arg(base, stamp).arg(n));
    return path;
}

int select(QPrinter &printer, int index, const QString &documentName)
{
    const QList<Printer> list = all();
    const int used = resolveIndex(list, index);
    // check throws on an empty list, which is the only case where used is -1, so list[used] is
    // never reached with -1.
    if (used < 0)
        check(list);
    const Printer &p = list[used];
    if (p.isPdf) {
        // The PDF folder is created here; the file is written by whoever paints on the printer.
        QDir().mkpath(pdfFolder());
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(newPdfFilePath(documentName));
        // PDF output is always A4 portrait, whatever the printer held before.
        printer.setPageSize(QPageSize(QPageSize::A4));
        printer.setPageOrientation(QPageLayout::Portrait);
    } else {
        printer.setOutputFormat(QPrinter::NativeFormat);
        printer.setPrinterName(p.name);
        // The printer's own default paper and orientation.
        const QPrinterInfo info = QPrinterInfo::printerInfo(p.name);
        // When the system returns no info for the queue, the printer keeps the page size it
        // already had.
        if (!info.isNull()) {
            printer.setPageSize(info.defaultPageSize());
            printer.setPageOrientation(QPageLayout::Portrait);
        }
    }
    // An empty name leaves the printer's existing document name.
    if (!documentName.isEmpty())
        printer.setDocName(documentName);
    return used;
}

void check(const QList<Printer> &list)
{
    if (list.isEmpty()) {
        throw AppError(QStringLiteral("プリンタが設定されていません！\n\n"
                                      "「マイコンピュータ」の「プリンタ」から「プリンタの追加」をしてください."));
    }
}

void check()
{
    check(all());
}

namespace {

// Printer choice with the chosen printer's details, as the system's printer set-up dialog shows them.
class PrinterSetupDialog : public QDialog {
public:
    PrinterSetupDialog(const QList<Printer> &list, int current, QWidget *parent)
        : QDialog(parent)
        , m_list(list)
    {
        setObjectName(QStringLiteral("PrinterSetupDialog"));
        setWindowTitle(QStringLiteral("プリンタの設定"));
        m_combo = new QComboBox(this);
        m_combo->setObjectName(QStringLiteral("PrinterComboBox"));
        for (const Printer &p : list)
            m_combo->addItem(p.isDefault ? p.name + QStringLiteral("（通常使うプリンタ）") : p.name);
        m_description = new QLabel(this);
        m_location = new QLabel(this);
        m_description->setObjectName(QStringLiteral("DescriptionLabel"));
        m_location->setObjectName(QStringLiteral("LocationLabel"));

        auto *form = new QFormLayout;
        auto *nameLabel = new QLabel(QStringLiteral("プリンタ名(&N):"), this);
        nameLabel->setBuddy(m_combo);
        form->addRow(nameLabel, m_combo);
        form->addRow(QStringLiteral("種類:"), m_description);
        form->addRow(QStringLiteral("場所:"), m_location);

        auto *buttons = new QDialogButtonBox(this);
        buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
        buttons->addButton(QStringLiteral("ｷｬﾝｾﾙ"), QDialogButtonBox::RejectRole);
        connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
        connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

        auto *layout = new QVBoxLayout(this);
        layout->addLayout(form);
        layout->addWidget(buttons);

        connect(m_combo, &QComboBox::currentIndexChanged, this, [this](int i) { showDetails(i); });
        // resolveIndex makes a stored -1 preselect the default printer's row.
        m_combo->setCurrentIndex(resolveIndex(list, current));
        // showDetails is called directly because the first addItem already made row 0 current, so
        // selecting row 0 emits no change signal.
        showDetails(m_combo->currentIndex());
        setMinimumWidth(420);
    }

    int chosenIndex() const { return m_combo->currentIndex(); }

private:
    void showDetails(int i)
    {
        const bool valid = i >= 0 && i < m_list.size();
        m_description->setText(valid ? m_list[i].description : QString());
        m_location->setText(valid ? m_list[i].location : QString());
    }

    QList<Printer> m_list;
    QComboBox *m_combo;
    QLabel *m_description;
    QLabel *m_location;
};

} // namespace

int runSetupDialog(int currentIndex, QWidget *parent)
{
    const QList<Printer> list = all();
    check(list);
    PrinterSetupDialog dialog(list, currentIndex, parent);
    // Cancelling returns the index passed in, which can still be -1.
    if (dialog.exec() != QDialog::Accepted)
        return currentIndex;
    // An accepted dialog returns a concrete row index, never -1.
    return dialog.chosenIndex();
}

} // namespace printers
