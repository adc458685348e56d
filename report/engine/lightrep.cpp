/*
 * Lays out and draws a report page, both for preview and for printing. A TLightRep belongs to a
 * widget form; its direct child panels are the bands, placed in the content area by lr::dock and
 * drawn in order. A state of Idle, Previewing or Printing decides what is allowed: preview drawing
 * enters Previewing, while beginDoc, printPage, newPage and endDoc run one print job. The job's
 * QPainter is started lazily on the first printPage or newPage and ended by endDoc or the
 * destructor. Page units are mapped to device pixels by printScale.
 */
#include "lightrep.h"

#include "lrerror.h"
#include "lrprinters.h"

#include <QImage>
#include <QPainter>
#include <QPrinter>
#include <QWidget>

namespace {

QObject *pageOwner(QObject *form)
{
    // The report must be a QWidget's child; the form also becomes its QObject parent.
    if (!qobject_cast<QWidget *>(form))
        throw ELRError::pageOnFormOnly();
    return form;
}

QPageSize::PageSizeId pageSizeId(TLRPaperSize size)
{
    switch (size) {
    case psA4: return QPageSize::A4;
    case psB4: return QPageSize::B4;     // the printers' code 12: 250 × 354 mm
    case psB5: return QPageSize::JisB5;  // the printers' code 13: 182 × 257 mm
    case psA3: return QPageSize::A3;
    case psA5: return QPageSize::A5;
    case psNone: break;
    }
    // psNone and any unlisted size map to a custom page size.
    return QPageSize::Custom;
}

} // namespace

TLightRep::TLightRep(QObject *form)
    : QObject(pageOwner(form))
{
}

TLightRep::~TLightRep()
{
    if (m_jobPainter && m_jobPainter->isActive())
        m_jobPainter->end();
}

void TLightRep::setPaperSize(TLRPaperSize size)
{
    m_paperSize = size;
}

QSize TLightRep::pageSize() const
{
    // psNone uses the custom size. Landscape swaps the sides, so a 100 × 200 page becomes 200 ×
    // 100.
    const QSize portrait = m_paperSize == psNone ? m_customSize : lr::paperSizeUnits(m_paperSize);
    return m_orientation == poLandscape ? portrait.transposed() : portrait;
}

void TLightRep::acceptMargin(int &margin, int value)
{
    // A margin is kept only when it is positive and narrower than half the page width; otherwise
    // the old value stays. With a width of 800, 399 is accepted and 400 is ignored.
    if (value > 0 && value * 2 < pageWidth())
        margin = value;
}

void TLightRep::setMargins(int top, int left, int right, int bottom)
{
    setMarginTop(top);
    setMarginLeft(left);
    setMarginRight(right);
    setMarginBottom(bottom);
}

QRect TLightRep::contentRect() const
{
    const QSize page = pageSize();
    // One unit is left on each side in addition to the margins.
    return QRect(1 + m_marginLeft, 1 + m_marginTop, page.width() - 2 - m_marginLeft - m_marginRight,
                 page.height() - 2 - m_marginTop - m_marginBottom);
}

QList<TCustomLRPanel *> TLightRep::bands() const
{
    return findChildren<TCustomLRPanel *>(Qt::FindDirectChildrenOnly);
}

QList<QRect> TLightRep::bandRects() const
{
    QList<lr::DockEntry> entries;
    for (TCustomLRPanel *band : bands())
        entries.append({band->lrAlign(), band->bounds()});
    // drawBands pairs each band with the rect of the same index, so bands and rects must come in
    // the same order.
    return lr::dock(contentRect(), entries);
}

int TLightRep::recordsPerPage() const
{
    int cells = 0;
    for (TLRGridPanel *grid : findChildren<TLRGridPanel *>())
        cells += grid->colCount() * grid->rowCount();
    // At least 1, even without grid panels.
    return std::max(1, cells);
}

void TLightRep::setState(State state)
{
    // Setting the same state again emits no signal.
    if (m_state == state)
        return;
    m_state = state;
    Q_EMIT stateChanged(state);
}

void TLightRep::beginPreview()
{
    if (m_state == Printing)
        throw ELRError::previewWhilePrinting();
    setState(Previewing);
}

void TLightRep::endPreview()
{
    if (m_state == Previewing)
        setState(Idle);
}

void TLightRep::drawBands(const LRCanvas &canvas)
{
    const QList<TCustomLRPanel *> list = bands();
    const QList<QRect> rects = bandRects();
    for (qsizetype i = 0; i < list.size(); ++i)
        list[i]->print(canvas, rects[i]);
}

void TLightRep::drawPage(QPainter &painter, int pageNumber)
{
    // Drawing a preview page enters Previewing, which throws while a print job is running.
    if (m_state != Previewing)
        beginPreview();
    m_previewPage = pageNumber;
    painter.fillRect(QRect(QPoint(0, 0), pageSize()), Qt::white);
    drawBands({&painter, 1.0});
}

void TLightRep::drawPageScaled(QPainter &painter, int x, int y, int percent, int pageNumber)
{
    if (percent < 25 || percent > 100)
        throw ELRError::invalidScale();
    const QSize page = pageSize();
    QImage image(page, QImage::Format_RGB32);
    image.setDotsPerMeterX(3780); // 96 dpi: a unit is a pixel, fonts get their screen size
    image.setDotsPerMeterY(3780);
    {
        QPainter imagePainter(&image);
        drawPage(imagePainter, pageNumber);
    }
    // For example, an 800-unit width at 50 percent gives 400, with halves rounded to even.
    const QSize scaled(lr::roundHalfEven(page.width() * percent / 100.0),
                       lr::roundHalfEven(page.height() * percent / 100.0));
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(QRect(QPoint(x, y), scaled), image);
    painter.restore();
}

QPrinter *TLightRep::printer() const
{
    return lr::printers().currentPrinter(m_title);
}

double TLightRep::printScale(QPrinter *printer) const
{
    // Falls back to the printable area when the printer reports no paper height.
    double height = printer->paperRect(QPrinter::DevicePixel).height();
    if (height <= 0)
        height = printer->pageRect(QPrinter::DevicePixel).height();
    // Device pixels per page unit, taken from the height. For example, 3508 pixels over 1123 units
    // gives about 3.12.
    return height / pageHeight();
}

void TLightRep::setUpPaper(QPrinter *printer)
{
    if (m_paperSize == psNone) {
        // A custom paper size leaves the printer set-up to the handler, if one is set.
        if (m_onSetPrinter)
            m_onSetPrinter(this);
        return;
    }
    if (!printer || !printer->isValid())
        throw ELRError::paperSetupFailed();
    // Both size and orientation are tried before either failure is reported.
    const bool sized = printer->setPageSize(QPageSize(pageSizeId(m_paperSize)));
    const bool turned =
        printer->setPageOrientation(m_orientation == poLandscape ? QPageLayout::Landscape : QPageLayout::Portrait);
    if (!sized || !turned)
        throw ELRError::paperSetupFailed();
}

void TLightRep::beginDoc()
{
    if (m_state == Printing)
        throw ELRError::printerBusy();
    endPreview();
    QPrinter *target = printer();
    setUpPaper(target);
    // Checked again because the psNone path returns without checking the printer.
    if (!target || !target->isValid())
        throw ELRError::paperSetupFailed();
    target->setDocName(m_title);
    m_jobPrinter = target;
    // Sheets count from 1; newPage adds one for each further sheet.
    m_sheet = 1;
    setState(Printing);
}

void TLightRep::startJob()
{
    // The painter is begun on the first page output, not in beginDoc. If it fails, the job is
    // dropped and the state goes back to Idle before the error is thrown.
    if (m_jobPainter && m_jobPainter->isActive())
        return;
    m_jobPainter = std::make_unique<QPainter>();
    if (!m_jobPainter->begin(m_jobPrinter)) {
        m_jobPainter.reset();
        m_jobPrinter = nullptr;
        setState(Idle);
        throw ELRError::jobNotStarted();
    }
}

void TLightRep::printPage()
{
    if (m_state != Printing)
        throw ELRError::beginDocNotCalled();
    startJob();
    const double k = printScale(m_jobPrinter);
    // Page coordinates count from the paper's edge, the painter's origin is the printable area's corner.
    const QPoint offset = m_jobPrinter->pageRect(QPrinter::DevicePixel).topLeft().toPoint() -
                          m_jobPrinter->paperRect(QPrinter::DevicePixel).topLeft().toPoint();
    // The painter's state is put back also when a band's handler fails.
    struct StateGuard {
        QPainter &painter;
        explicit StateGuard(QPainter &p) : painter(p) { painter.save(); }
        ~StateGuard() { painter.restore(); }
    } guard(*m_jobPainter);
    m_jobPainter->translate(-offset);
    drawBands({m_jobPainter.get(), k});
}

void TLightRep::newPage()
{
    if (m_state != Printing)
        return;
    startJob();
    // Starting the job first lets a newPage that comes before any printPage still open the
    // printer.
    m_jobPrinter->newPage();
    ++m_sheet;
}

void TLightRep::endDoc()
{
    if (m_state != Printing)
        return;
    // Ending the painter finishes the printer's output; the printer pointer is then released.
    if (m_jobPainter && m_jobPainter->isActive())
        m_jobPainter->end();
    m_jobPainter.reset();
    m_jobPrinter = nullptr;
    setState(Idle);
}

int TLightRep::pageNumber() const
{
    switch (m_state) {
    case Printing: return m_sheet;
    case Previewing: return m_previewPage;
    case Idle: break;
    }
    // Idle reports page 0.
    return 0;
}
