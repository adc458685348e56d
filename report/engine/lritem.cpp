/*
 * Builds report cells and draws text cells. The constructor moves ownership through itemOwner, so
 * a cell placed on a grid band is parented to the grid's cell template. TLRItem draws from page
 * units into device units through the canvas's k, in three steps: the background, the display text
 * clipped to its box, then the four border lines. setFont keeps a converted QFont cached next to
 * the font.
 */
#include "lritem.h"

#include "lrerror.h"
#include "lrmask.h"
#include "lrpanel.h"

#include <QPainter>

namespace {

// A text cell belongs to a band; on a grid band it goes to the grid's cell template.
QObject *itemOwner(QObject *band)
{
    // This runs before the general band test, so a cell on a grid goes to the grid's template
    // rather than to the grid itself.
    if (auto *grid = qobject_cast<TLRGridPanel *>(band))
        return grid->cellTemplate();
    // A null owner also fails this cast, so a cell without a band throws before its QObject base
    // is built.
    if (!qobject_cast<TCustomLRPanel *>(band))
        throw ELRError::itemOnPanelOnly();
    return band;
}

} // namespace

TCustomLRItem::TCustomLRItem(QObject *band)
    : QObject(itemOwner(band))
{
}

TLRItem::TLRItem(QObject *band)
    : TCustomLRItem(band)
    , m_qfont(m_font.qfont())
{
}

QString TLRItem::displayText() const
{
    return lr::displayText(m_text, m_displayMask);
}

void TLRItem::setHMargin(int margin)
{
    // An out-of-range value is silently dropped, and the cell keeps its previous margin.
    if (margin >= -255 && margin <= 255)
        m_hMargin = margin;
}

void TLRItem::setVMargin(int margin)
{
    if (margin >= -255 && margin <= 255)
        m_vMargin = margin;
}

void TLRItem::setLines(TLRLineStyle top, TLRLineStyle left, TLRLineStyle right, TLRLineStyle bottom)
{
    m_lineTop = top;
    m_lineLeft = left;
    m_lineRight = right;
    m_lineBottom = bottom;
}

void TLRItem::setFont(const TLRFont &font)
{
    m_font = font;
    // The cached QFont is rebuilt here, so draw never converts the font.
    m_qfont = font.qfont();
}

int TLRItem::lineWidth(TLRLineStyle style, double k)
{
    switch (style) {
    // At k = 4, single is 4.8 → 5, half is 2 and double is 8. At k = 1, half rounds 0.5 to 0, a
    // zero-width pen.
    case lsSingle: return lr::roundHalfEven(k * 1.2);
    case lsHalf: return lr::roundHalfEven(k * 0.5);
    case lsDouble: return lr::roundHalfEven(k * 2);
    case lsNone: break;
    }
    return 0;
}

void TLRItem::draw(const LRCanvas &canvas, const QRect &rect, int status) const
{
    // Skip draws nothing at all, not even the borders.
    if (status == LRStatus::Skip)
        return;
    QPainter &p = *canvas.painter;
    const double k = canvas.k;
    // The cell's rectangle without its right and bottom edge, in device units.
    const int left = canvas.dev(rect.left());
    const int top = canvas.dev(rect.top());
    // Example: left 10, width 65, k = 1 gives right = 74, the cell's last column.
    const int right = canvas.dev(rect.left() + rect.width() - 1);
    const int bottom = canvas.dev(rect.top() + rect.height() - 1);

    if (!m_transparent)
        p.fillRect(QRect(QPoint(left, top), QPoint(right - 1, bottom - 1)), m_color);

    // Any status other than Draw (LinesOnly) still gets its background and borders, but no text.
    if (status == LRStatus::Draw) {
        const QString text = displayText();
        if (!text.isEmpty()) {
            p.setFont(m_qfont);
            const int textHeight = p.fontMetrics().height();
            const int hMargin = lr::roundHalfEven(m_hMargin * k);
            const int vMargin = lr::roundHalfEven(m_vMargin * k);
            int boxLeft = left, boxRight = right, boxTop = top;
            // The horizontal margin applies only on the justified side; centred text spans the
            // full width.
            if (m_alignment == taLeftJustify)
                boxLeft += hMargin;
            else if (m_alignment == taRightJustify)
                boxRight -= hMargin;
            switch (m_layout) {
            case tlTop: boxTop = top + vMargin; break;
            case tlBottom: boxTop = bottom - textHeight - vMargin; break;
            // Centring ignores vMargin. Example: top 0, bottom 16 and a text height of 12 give
            // boxTop 2.
            case tlCenter: boxTop = top + (bottom - top - textHeight) / 2; break;
            }
            const QRect box(QPoint(boxLeft, boxTop), QPoint(boxRight - 1, bottom - 1));
            // When the margins leave no room, the box is invalid and the text is skipped, but the
            // borders are still drawn.
            if (box.isValid()) {
                int flags = Qt::AlignTop;
                flags |= m_alignment == taLeftJustify    ? Qt::AlignLeft
                         : m_alignment == taRightJustify ? Qt::AlignRight
                                                         : Qt::AlignHCenter;
                flags |= m_wordWrap ? Qt::TextWordWrap : Qt::TextSingleLine;
                p.setPen(m_font.color());
                // Drawn in a box as tall as the text needs, so that a box lower than one line (a
                // negative margin, a small cell) still shows the clipped top of the text.
                const QRect textRect(box.left(), box.top(), box.width(), std::max(box.height(), textHeight));
                // Clipping costs much on a printer; a single line that fits needs none.
                const bool fits = !m_wordWrap && textHeight <= box.height() &&
                                  p.fontMetrics().horizontalAdvance(text) <= box.width();
                if (fits) {
                    p.drawText(textRect, flags, text);
                } else {
                    p.save();
                    p.setClipRect(box, Qt::IntersectClip);
                    p.drawText(textRect, flags, text);
                    p.restore();
                }
            }
        }
    }

    // d is one page unit in device pixels. Top and left borders sit one unit outside the cell,
    // right and bottom borders on its last pixel. Example: a cell at x 10, width 65 has its right
    // line at 74, and its neighbour at 75 draws its left line at 74, so shared borders coincide.
    const int d = lr::roundHalfEven(k);
    auto drawLine = [&](TLRLineStyle style, QPoint from, QPoint to) {
        if (style == lsNone)
            return;
        QPen pen(m_lineColor);
        pen.setWidth(lineWidth(style, k));
        p.setPen(pen);
        p.drawLine(from, to);
    };
    // The top and bottom lines start at left - d, so they meet the left line at the corner.
    drawLine(m_lineTop, {left - d, top - d}, {right, top - d});
    drawLine(m_lineLeft, {left - d, top - d}, {left - d, bottom});
    drawLine(m_lineRight, {right, top - d}, {right, bottom});
    drawLine(m_lineBottom, {left - d, bottom}, {right, bottom});
}
