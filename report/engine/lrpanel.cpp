/*
 * Lays out and draws report bands. A band docks its text cells and, for layout bands, its nested
 * bands inside its rectangle with lr::dock. It draws them after its BeforePrint handler and before
 * AfterPrint, and draws nothing when the handler returns Skip. A grid band cuts its rectangle into
 * equal cells and, for each cell, runs its per-cell event and then its template band, so the
 * status the cell event leaves reaches the template's BeforePrint and its text cells.
 */
#include "lrpanel.h"

#include "lightrep.h"
#include "lrerror.h"

namespace {

// A band belongs to a page or a layout band.
QObject *bandOwner(QObject *owner)
{
    // Throwing here means a layout or grid band with any other owner is never constructed; the
    // grid's template band is built with the grid as owner and does not pass through this check.
    if (!qobject_cast<TLightRep *>(owner) && !qobject_cast<TLRLayoutPanel *>(owner))
        throw ELRError::bandOnPageOnly();
    return owner;
}

TLRAlign dockOf(TLRItemAlign align)
{
    // Text cells use their own alignment enum; each value maps to the band alignment of the same
    // name, so cells and bands dock through the one lr::dock.
    switch (align) {
    case alTop: return laTop;
    case alBottom: return laBottom;
    case alLeft: return laLeft;
    case alRight: return laRight;
    case alClient: return laClient;
    case alNone: break;
    }
    // Any value outside the switch also keeps its designed position.
    return laNone;
}

} // namespace

TCustomLRPanel::TCustomLRPanel(QObject *owner)
    : QObject(owner)
{
}

QList<TCustomLRItem *> TCustomLRPanel::items() const
{
    return findChildren<TCustomLRItem *>(Qt::FindDirectChildrenOnly);
}

int TCustomLRPanel::beforePrint(const QRect &rect, int status)
{
    // Without a handler the given status comes back unchanged.
    if (m_beforePrint)
        m_beforePrint(this, rect, status);
    return status;
}

void TCustomLRPanel::afterPrint()
{
    if (m_afterPrint)
        m_afterPrint(this);
}

void TCustomLRPanel::printChildren(const LRCanvas &canvas, const QRect &rect, int status)
{
    // The two lists stay parallel: entries[i] describes children[i], and lr::dock returns one
    // rectangle per entry in entry order, so rects[i] belongs to children[i]. Children that are
    // neither text cells nor bands are left out of both.
    QList<QObject *> children;
    QList<lr::DockEntry> entries;
    // children() is in the order the objects were parented, which lr::dock uses to order entries
    // at equal designed positions.
    for (QObject *child : QObject::children()) {
        if (auto *item = qobject_cast<TCustomLRItem *>(child)) {
            children.append(item);
            entries.append({dockOf(item->align()), item->bounds()});
        } else if (auto *band = qobject_cast<TCustomLRPanel *>(child)) {
            children.append(band);
            entries.append({band->lrAlign(), band->bounds()});
        }
    }
    const QList<QRect> rects = lr::dock(rect, entries);
    for (qsizetype i = 0; i < children.size(); ++i) {
        // Text cells take this band's status, so LinesOnly draws only their lines; nested bands
        // run their own print and so their own BeforePrint, starting from Draw.
        if (auto *item = qobject_cast<TCustomLRItem *>(children[i]))
            item->draw(canvas, rects[i], status);
        else
            static_cast<TCustomLRPanel *>(children[i])->print(canvas, rects[i]);
    }
}

TLRLayoutPanel::TLRLayoutPanel(QObject *owner)
    : TCustomLRPanel(bandOwner(owner))
{
}

void TLRLayoutPanel::print(const LRCanvas &canvas, const QRect &rect)
{
    const int status = beforePrint(rect);
    if (status == LRStatus::Skip)
        return;
    printChildren(canvas, rect, status);
    afterPrint();
}

TLRChildPanel::TLRChildPanel(TLRGridPanel *grid)
    : TCustomLRPanel(grid)
{
    setObjectName(QStringLiteral("LRChildPanel"));
    setLRAlign(laNone);
}

void TLRChildPanel::printCell(const LRCanvas &canvas, const QRect &cell, int status)
{
    // The status the grid's per-cell event left goes on into the template's BeforePrint, so a cell
    // past the last record keeps its lines-only status.
    status = beforePrint(cell, status);
    if (status == LRStatus::Skip)
        return;
    printChildren(canvas, cell, status);
    afterPrint();
}

void TLRChildPanel::print(const LRCanvas &canvas, const QRect &rect)
{
    // Printed on its own, the template draws its text cells once at rect with Draw, without
    // calling BeforePrint or AfterPrint.
    printChildren(canvas, rect, LRStatus::Draw);
}

TLRGridPanel::TLRGridPanel(QObject *owner)
    : TCustomLRPanel(bandOwner(owner))
    , m_template(new TLRChildPanel(this))
{
}

void TLRGridPanel::setColCount(int count)
{
    // The check uses the current designed width: with the default width 185, 18 columns give 185 /
    // 18 = 10 and pass, while 19 give 9 and throw.
    if (count < 1 || width() / count < 10)
        throw ELRError::columnsOutOfRange();
    m_colCount = count;
}

void TLRGridPanel::setRowCount(int count)
{
    if (count < 1 || height() / count < 10)
        throw ELRError::rowsOutOfRange();
    m_rowCount = count;
}

QSize TLRGridPanel::cellSize(const QSize &band) const
{
    return {band.width() / m_colCount, band.height() / m_rowCount};
}

QRect TLRGridPanel::cellRect(const QRect &band, int col, int row) const
{
    // Multiplying out before the one division keeps each edge exact until it is rounded, and the
    // 64-bit products cannot overflow. Example: left 10, width 185, two columns, column 1 gives
    // (10 × 2 + 185) / 2 = 102.5, which rounds to the even 102; the cell is 185 / 2 = 92 wide.
    const auto left = lr::divRoundHalfEven(std::int64_t(band.left()) * m_colCount + std::int64_t(col) * band.width(),
                                           m_colCount);
    const auto top = lr::divRoundHalfEven(std::int64_t(band.top()) * m_rowCount + std::int64_t(row) * band.height(),
                                          m_rowCount);
    return QRect(QPoint(int(left), int(top)), cellSize(band.size()));
}

void TLRGridPanel::print(const LRCanvas &canvas, const QRect &rect)
{
    if (beforePrint(rect) == LRStatus::Skip)
        return;
    // With pdHolz the outer loop runs over rows, so a 2 × 2 grid visits (col, row) (0,0), (1,0),
    // (0,1), (1,1); with pdVert it visits (0,0), (0,1), (1,0), (1,1).
    const int outer = m_direction == pdHolz ? m_rowCount : m_colCount;
    const int inner = m_direction == pdHolz ? m_colCount : m_rowCount;
    for (int i = 0; i < outer; ++i) {
        for (int j = 0; j < inner; ++j) {
            const int col = m_direction == pdHolz ? j : i;
            const int row = m_direction == pdHolz ? i : j;
            const QRect cell = cellRect(rect, col, row);
            int status = LRStatus::Draw;
            if (m_onPrintPanel)
                m_onPrintPanel(this, col, row, cell, status);
            // Skip from the cell event drops the whole cell, so neither the template's BeforePrint
            // nor its AfterPrint is called for it.
            if (status == LRStatus::Skip)
                continue;
            m_template->printCell(canvas, cell, status);
        }
    }
    afterPrint();
}
