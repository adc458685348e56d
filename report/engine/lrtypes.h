#pragma once

#include <QColor>
#include <QFont>
#include <QList>
#include <QRect>
#include <QString>

#include <cstdint>

// Page coordinates are units of 1/96 inch.

enum TLRPaperSize { psNone, psA4, psB4, psB5, psA3, psA5 };
enum TLRPrintOrientation { poPortrait, poLandscape };
// Docking of a band inside the page's margin rectangle or inside a layout band; laNone keeps the
// band's own position.
enum TLRAlign { laNone, laTop, laBottom, laLeft, laRight, laClient };
// Docking of a text cell inside its band, like a control on a panel.
enum TLRItemAlign { alNone, alTop, alBottom, alLeft, alRight, alClient };
enum TLRAlignment { taLeftJustify, taRightJustify, taCenter };
enum TLRTextLayout { tlTop, tlCenter, tlBottom };
enum TLRLineStyle { lsNone, lsSingle, lsHalf, lsDouble };
enum TLRPrintDirection { pdHolz, pdVert };

// The in-out status of the print events, set to Draw before each call.
namespace LRStatus {
constexpr int Draw = 0;      // text and lines
constexpr int LinesOnly = 1; // lines, no text
constexpr int Skip = 2;      // nothing of this band or cell
} // namespace LRStatus

namespace lr {

// n / d taken to the nearest integer, halves to the even one (d > 0).
std::int64_t divRoundHalfEven(std::int64_t n, std::int64_t d);
// x taken to the nearest integer, halves to the even one.
int roundHalfEven(double x);

// Page size in units for a standard paper (psNone gives an empty size).
QSize paperSizeUnits(TLRPaperSize size);
// The printer's standard paper code of a size (A4 9, B4 12, B5 13, A3 8, A5 11; psNone 0).
int paperCode(TLRPaperSize size);

// Lays out docked rectangles inside area like docked controls: top ones first, then bottom, left and
// right ones, each stacking in the order of their designed position and, at equal positions, in the
// given order; a client one takes what is left; laNone keeps its own rectangle (relative to the area's
// top-left). Returns one rectangle per entry.
struct DockEntry {
    TLRAlign align;
    QRect designed; // left/top relative to the area; width/height as designed
};
QList<QRect> dock(const QRect &area, const QList<DockEntry> &entries);

} // namespace lr

// A text cell's font: a face name as the report names it, a character height in units, style and colour.
class TLRFont {
public:
    TLRFont() = default;
    TLRFont(QString name, int height, bool bold = false, QColor color = Qt::black)
        : m_name(std::move(name)), m_height(height), m_bold(bold), m_color(color) {}

    QString name() const { return m_name; }
    void setName(const QString &name) { m_name = name; }
    int height() const { return m_height; }
    void setHeight(int height) { m_height = height; }
    bool bold() const { return m_bold; }
    void setBold(bool bold) { m_bold = bold; }
    bool italic() const { return m_italic; }
    void setItalic(bool italic) { m_italic = italic; }
    bool underline() const { return m_underline; }
    void setUnderline(bool underline) { m_underline = underline; }
    QColor color() const { return m_color; }
    void setColor(const QColor &color) { m_color = color; }

    // The point size on paper: the height × 72 / 96 to the nearest point (12 units 9 pt, 13 units 10 pt).
    int pointSize() const;
    // The installed face that stands for the named one ("ＭＳ ゴシック" → IPAGothic ...).
    static QString installedFace(const QString &name);
    // The Qt font to draw with (point size on the device the painter draws on).
    QFont qfont() const;

    bool operator==(const TLRFont &) const = default;

private:
    QString m_name = QStringLiteral("ＭＳ Ｐゴシック");
    int m_height = 12;
    bool m_bold = false;
    bool m_italic = false;
    bool m_underline = false;
    QColor m_color = Qt::black;
};
