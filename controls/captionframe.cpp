/*
 * Replaces labels in a frame's grid layout with captions that the frame paints itself. drawInstead
 * measures a label and records its text, font, alignment and the inset of its text. It then puts a
 * CaptionCell with the same sizes at the label's grid position and deletes the label. paintEvent
 * fills, rules and writes each caption inside the geometry that the grid gave its cell.
 * setCaptionStyle sets the colours for all captions and repaints.
 */
#include "captionframe.h"

#include <QGridLayout>
#include <QLabel>
#include <QLayoutItem>
#include <QPaintEvent>
#include <QPainter>

#include <stdexcept>

namespace {

// The cell a caption was taken from: it asks the grid for the label's sizes and only remembers where
// the grid put it.
class CaptionCell : public QLayoutItem {
public:
    CaptionCell(QSize hint, QSize minimum)
        : m_hint(hint)
        , m_minimum(minimum)
    {
    }
    QSize sizeHint() const override { return m_hint; }
    QSize minimumSize() const override { return m_minimum; }
    QSize maximumSize() const override { return QSize(QLAYOUTSIZE_MAX, QLAYOUTSIZE_MAX); }
    Qt::Orientations expandingDirections() const override { return {}; }
    void setGeometry(const QRect &rect) override { m_geometry = rect; }
    QRect geometry() const override { return m_geometry; }
    // Not empty, so the grid lays the cell out and keeps its spacing as it did for the label.
    bool isEmpty() const override { return false; }

private:
    QSize m_hint;
    QSize m_minimum;
    QRect m_geometry;
};

} // namespace

CaptionFrame::CaptionFrame(QWidget *parent)
    : QFrame(parent)
{
}

void CaptionFrame::setCaptionStyle(const QColor &rule, const QColor &ground)
{
    m_rule = rule;
    m_ground = ground;
    update();
}

void CaptionFrame::drawInstead(QLabel *label)
{
    auto *grid = qobject_cast<QGridLayout *>(layout());
    const int index = grid ? grid->indexOf(label) : -1;
    // Throws when the frame has no grid layout or the label is not one of its items; nothing has
    // been changed at that point.
    if (index < 0)
        throw std::logic_error("CaptionFrame::drawInstead: the label is not in the frame's grid");
    int row = 0;
    int column = 0;
    int rowSpan = 0;
    int columnSpan = 0;
    grid->getItemPosition(index, &row, &column, &rowSpan, &columnSpan);
    // The label's sizes as its style sheet makes them.
    label->ensurePolished();
    const QSize hint = label->sizeHint();
    const QSize minimum = label->minimumSizeHint();
    // Where the label puts its text: inside its border and padding, and indented from a frame.
    label->resize(hint);
    QRect text = label->contentsRect().marginsRemoved(QMargins(label->margin(), label->margin(), label->margin(), label->margin()));
    int indent = label->indent();
    // A negative indent with a frame becomes half the width of an 'x' less the margin. For
    // example, an 'x' 8 pixels wide with a margin of 0 gives an indent of 4.
    if (indent < 0 && label->frameWidth() > 0)
        indent = label->fontMetrics().horizontalAdvance(QLatin1Char('x')) / 2 - label->margin();
    if (indent > 0) {
        if (label->alignment() & Qt::AlignLeft)
            text.setLeft(text.left() + indent);
        if (label->alignment() & Qt::AlignRight)
            text.setRight(text.right() - indent);
        if (label->alignment() & Qt::AlignTop)
            text.setTop(text.top() + indent);
        if (label->alignment() & Qt::AlignBottom)
            text.setBottom(text.bottom() - indent);
    }
    // Measured from the edges of the hint rectangle. For a hint 100 wide with text spanning x 3 to
    // 96, the left inset is 3 and the right is 100-1-96 = 3, so the inset fits whatever rectangle
    // the cell gets later.
    const QMargins inset(text.left(), text.top(), hint.width() - 1 - text.right(), hint.height() - 1 - text.bottom());
    m_captions.append({new CaptionCell(hint, minimum), label->text(), label->font(), label->alignment(), inset});
    // takeAt removes the label's layout item and it is deleted here. The new cell, added at the
    // same row, column and spans, is then held by the grid.
    delete grid->takeAt(index);
    grid->addItem(m_captions.last().cell, row, column, rowSpan, columnSpan);
    delete label;
    update();
}

QStringList CaptionFrame::captions() const
{
    QStringList texts;
    for (const Caption &c : m_captions)
        texts.append(c.text);
    return texts;
}

void CaptionFrame::paintEvent(QPaintEvent *event)
{
    QFrame::paintEvent(event);
    if (m_captions.isEmpty())
        return;
    QPainter painter(this);
    for (const Caption &c : std::as_const(m_captions)) {
        const QRect cell = c.cell->geometry();
        // A cell that has not been laid out yet has an invalid geometry and is skipped, as is any
        // cell outside the repainted area.
        if (!cell.isValid() || !event->rect().intersects(cell))
            continue;
        painter.fillRect(cell, m_ground);
        painter.setPen(m_rule);
        // The rule is drawn one pixel in from the right and bottom so that it stays inside the
        // cell.
        painter.drawRect(cell.adjusted(0, 0, -1, -1));
        painter.setPen(palette().color(QPalette::WindowText));
        painter.setFont(c.font);
        painter.drawText(cell.marginsRemoved(c.inset), int(c.alignment), c.text);
    }
}
