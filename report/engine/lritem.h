#pragma once

#include "lrtypes.h"

#include <QObject>

class QPainter;

// Where and how large a page is drawn: device units per page unit (k) on the painter's device.
struct LRCanvas {
    QPainter *painter = nullptr;
    double k = 1.0;
    // A page coordinate in device units, to the nearest unit (halves to even).
    int dev(double units) const { return lr::roundHalfEven(units * k); }
};

// A rectangle inside a band or a grid's cell template. Its owner must be a band; one placed on a grid
// band goes to the grid's cell template and is drawn once per cell.
class TCustomLRItem : public QObject {
    Q_OBJECT
public:
    explicit TCustomLRItem(QObject *band);

    int left() const { return m_bounds.x(); }
    int top() const { return m_bounds.y(); }
    int width() const { return m_bounds.width(); }
    int height() const { return m_bounds.height(); }
    QRect bounds() const { return m_bounds; } // relative to the band (or cell)
    void setBounds(int left, int top, int width, int height) { m_bounds = QRect(left, top, width, height); }
    void setBounds(const QRect &bounds) { m_bounds = bounds; }

    TLRItemAlign align() const { return m_align; }
    void setAlign(TLRItemAlign align) { m_align = align; }

    // Draws the cell at rect (page units) with the band's print status (LinesOnly: no text).
    virtual void draw(const LRCanvas &canvas, const QRect &rect, int status) const = 0;

private:
    QRect m_bounds{0, 0, 65, 17};
    TLRItemAlign m_align = alNone;
};

// A text cell: text, display format, alignment, inner margins, four border lines, background and font.
class TLRItem : public TCustomLRItem {
    Q_OBJECT
public:
    explicit TLRItem(QObject *band);

    QString text() const { return m_text; }
    void setText(const QString &text) { m_text = text; }
    QString displayMask() const { return m_displayMask; }
    void setDisplayMask(const QString &mask) { m_displayMask = mask; }
    QString displayText() const; // the text as drawn

    TLRAlignment alignment() const { return m_alignment; }
    void setAlignment(TLRAlignment alignment) { m_alignment = alignment; }
    TLRTextLayout layout() const { return m_layout; }
    void setLayout(TLRTextLayout layout) { m_layout = layout; }
    bool wordWrap() const { return m_wordWrap; }
    void setWordWrap(bool wrap) { m_wordWrap = wrap; }

    // Inner margins, -255 … 255; other values are ignored.
    int hMargin() const { return m_hMargin; }
    void setHMargin(int margin);
    int vMargin() const { return m_vMargin; }
    void setVMargin(int margin);

    TLRLineStyle lineTop() const { return m_lineTop; }
    void setLineTop(TLRLineStyle style) { m_lineTop = style; }
    TLRLineStyle lineLeft() const { return m_lineLeft; }
    void setLineLeft(TLRLineStyle style) { m_lineLeft = style; }
    TLRLineStyle lineRight() const { return m_lineRight; }
    void setLineRight(TLRLineStyle style) { m_lineRight = style; }
    TLRLineStyle lineBottom() const { return m_lineBottom; }
    void setLineBottom(TLRLineStyle style) { m_lineBottom = style; }
    void setLines(TLRLineStyle top, TLRLineStyle left, TLRLineStyle right, TLRLineStyle bottom);
    QColor lineColor() const { return m_lineColor; }
    void setLineColor(const QColor &color) { m_lineColor = color; }

    QColor color() const { return m_color; }
    void setColor(const QColor &color) { m_color = color; }
    bool transparent() const { return m_transparent; }
    void setTransparent(bool transparent) { m_transparent = transparent; }

    const TLRFont &font() const { return m_font; }
    void setFont(const TLRFont &font);

    // The pen width in device pixels of a line style at scale k (0: the thinnest line).
    static int lineWidth(TLRLineStyle style, double k);

    void draw(const LRCanvas &canvas, const QRect &rect, int status) const override;

private:
    QString m_text;
    QString m_displayMask;
    TLRAlignment m_alignment = taLeftJustify;
    TLRTextLayout m_layout = tlTop;
    bool m_wordWrap = false;
    int m_hMargin = 2;
    int m_vMargin = 2;
    TLRLineStyle m_lineTop = lsNone, m_lineLeft = lsNone, m_lineRight = lsNone, m_lineBottom = lsNone;
    QColor m_lineColor = Qt::black;
    QColor m_color = Qt::white;
    bool m_transparent = true;
    TLRFont m_font;
    QFont m_qfont;
};
