#include "lrtypes.h"

#include <algorithm>
#include <cmath>

namespace lr {

std::int64_t divRoundHalfEven(std::int64_t n, std::int64_t d)
{
    std::int64_t q = n / d;
    std::int64_t r = n % d;
    if (r < 0) { // floor division for negative numerators
        r += d;
        --q;
    }
    if (2 * r > d || (2 * r == d && (q & 1)))
        ++q;
    return q;
}

int roundHalfEven(double x)
{
    return static_cast<int>(std::nearbyint(x)); // the default rounding mode is to nearest, ties to even
}

QSize paperSizeUnits(TLRPaperSize size)
{
    switch (size) {
    case psA4: return {794, 1123};
    case psB4: return {945, 1338};
    case psB5: return {688, 971};
    case psA3: return {1123, 1587};
    case psA5: return {559, 794};
    case psNone: break;
    }
    return {};
}

int paperCode(TLRPaperSize size)
{
    switch (size) {
    case psA4: return 9;
    case psB4: return 12;
    case psB5: return 13;
    case psA3: return 8;
    case psA5: return 11;
    case psNone: break;
    }
    return 0;
}

QList<QRect> dock(const QRect &area, const QList<DockEntry> &entries)
{
    QList<QRect> result(entries.size());
    int left = area.left(), top = area.top();
    int right = area.left() + area.width(), bottom = area.top() + area.height(); // exclusive edges
    auto place = [&](TLRAlign which) {
        // Entries of one alignment stack in the order of their designed position (towards the inside),
        // entries at the same position in definition order.
        QList<qsizetype> order;
        for (qsizetype i = 0; i < entries.size(); ++i) {
            if (entries[i].align == which)
                order.append(i);
        }
        auto key = [&](qsizetype i) {
            const QRect &r = entries[i].designed;
            switch (which) {
            case laTop: return r.top();
            case laBottom: return -(r.top() + r.height());
            case laLeft: return r.left();
            case laRight: return -(r.left() + r.width());
            default: return 0;
            }
        };
        std::stable_sort(order.begin(), order.end(), [&](qsizetype a, qsizetype b) { return key(a) < key(b); });
        for (qsizetype i : order) {
            const DockEntry &e = entries[i];
            switch (which) {
            case laTop:
                result[i] = QRect(left, top, right - left, e.designed.height());
                top += e.designed.height();
                break;
            case laBottom:
                bottom -= e.designed.height();
                result[i] = QRect(left, bottom, right - left, e.designed.height());
                break;
            case laLeft:
                result[i] = QRect(left, top, e.designed.width(), bottom - top);
                left += e.designed.width();
                break;
            case laRight:
                right -= e.designed.width();
                result[i] = QRect(right, top, e.designed.width(), bottom - top);
                break;
            case laClient:
                result[i] = QRect(left, top, std::max(0, right - left), std::max(0, bottom - top));
                break;
            case laNone:
                result[i] = e.designed.translated(area.topLeft());
                break;
            }
        }
    };
    for (TLRAlign which : {laTop, laBottom, laLeft, laRight, laClient, laNone})
        place(which);
    return result;
}

} // namespace lr

int TLRFont::pointSize() const
{
    return lr::roundHalfEven(m_height * 72.0 / 96.0);
}

QString TLRFont::installedFace(const QString &name)
{
    // The shop's reports name the Windows faces; the IPA fonts have the same metrics.
    static const struct {
        const char16_t *windowsName;
        const char *installed;
    } faces[] = {
        {u"ＭＳ ゴシック", "IPAGothic"},   {u"MS Gothic", "IPAGothic"},
        {u"ＭＳ Ｐゴシック", "IPAPGothic"}, {u"MS PGothic", "IPAPGothic"},
        {u"MS UI Gothic", "IPAPGothic"},   {u"ＭＳ 明朝", "IPAMincho"},
        {u"MS Mincho", "IPAMincho"},       {u"ＭＳ Ｐ明朝", "IPAPMincho"},
        {u"MS PMincho", "IPAPMincho"},
    };
    for (const auto &face : faces) {
        if (name.compare(QString::fromUtf16(face.windowsName), Qt::CaseInsensitive) == 0)
            return QString::fromLatin1(face.installed);
    }
    return QString(name.unicode(), name.size()); // a copy: the name may be a literal of the module
}

QFont TLRFont::qfont() const
{
    QFont font(installedFace(m_name));
    // A face that is not installed falls back to the proportional Gothic, which has every kana and kanji.
    // Families on the heap, never literals of this library: Qt's font cache keeps them after the print
    // module that drew with them has been unloaded.
    font.setFamilies({installedFace(m_name), QString::fromLatin1("IPAPGothic")});
    font.setPointSize(std::max(1, pointSize()));
    font.setBold(m_bold);
    font.setItalic(m_italic);
    font.setUnderline(m_underline);
    return font;
}
