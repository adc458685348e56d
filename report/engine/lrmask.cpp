/*
 * Turns a cell's text and mask into the shown text. displayText chooses between two formats: text
 * that looks numeric goes through formatNumber, anything else through formatEditMask. formatNumber
 * splits the picture into sections, picks one by sign, and formatSection applies it in two passes:
 * the first counts the digit places, the second places the rounded digits and the literals.
 * formatEditMask splits its mask fields, then walks the mask and takes one value character per
 * mask place.
 */
#include "lrmask.h"

#include <QStringList>

#include <algorithm>
#include <cmath>

namespace lr {

namespace {

bool looksNumeric(const QString &text)
{
    for (QChar c : text) {
        if (!(c.isDigit() && c.unicode() < 128) && c != u'+' && c != u'-' && c != u'.')
            return false;
    }
    return true;
}

// Splits a picture into its ';' sections, ignoring separators inside quotes.
QStringList pictureSections(const QString &picture)
{
    // The list starts with one empty section, so an empty picture yields one section. Quote
    // characters stay in the sections for formatSection to read.
    QStringList sections{QString()};
    QChar quote;
    for (QChar c : picture) {
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
        } else if (c == u'"' || c == u'\'') {
            quote = c;
        } else if (c == u';') {
            sections.append(QString());
            continue;
        }
        sections.last().append(c);
    }
    return sections;
}

QString formatSection(const QString &section, double value)
{
    // First pass: count the digit places before and after the decimal point, and see whether the
    // integer places group thousands.
    int intPlaces = 0, fracPlaces = 0, fracZeros = 0;
    bool afterPoint = false, grouping = false;
    {
        QChar quote;
        for (QChar c : section) {
            if (!quote.isNull()) {
                if (c == quote)
                    quote = QChar();
                continue;
            }
            if (c == u'"' || c == u'\'') {
                quote = c;
            } else if (c == u'#' || c == u'0') {
                if (afterPoint) {
                    ++fracPlaces;
                    if (c == u'0')
                        fracZeros = fracPlaces;
                } else {
                    ++intPlaces;
                }
            } else if (c == u'.') {
                afterPoint = true;
            } else if (c == u',' && !afterPoint && intPlaces > 0) {
                grouping = true;
            }
        }
    }

    // Rounding comes from QString::number: 1234.5 with "#,##0.00" gives "1234.50".
    const QString digits = QString::number(std::fabs(value), 'f', fracPlaces);
    QString intDigits = digits.section(u'.', 0, 0);
    QString fracDigits = digits.section(u'.', 1, 1);
    if (intDigits == u"0")
        intDigits.clear(); // a '0' place shows it again
    // With "0.0#", 2.50 is chopped to "2.5", while 2.56 keeps both digits.
    while (fracDigits.size() > fracZeros && fracDigits.endsWith(u'0'))
        fracDigits.chop(1); // '#' places after the point show no trailing zeros

    auto group = [grouping](const QString &s) {
        if (!grouping)
            return s;
        QString out;
        for (qsizetype i = 0; i < s.size(); ++i) {
            // Example: "1234567" becomes "1,234,567".
            if (i > 0 && (s.size() - i) % 3 == 0)
                out.append(u',');
            out.append(s[i]);
        }
        return out;
    };

    // Second pass: place the digits. Integer places are filled from the right; digits beyond the
    // places all go to the first place.
    QString out;
    int intIndex = 0, fracIndex = 0;
    afterPoint = false;
    QChar quote;
    QString pendingInt; // integer digits collected so far, flushed when the integer part ends
    auto flushInt = [&] {
        if (!pendingInt.isNull()) {
            out.append(group(pendingInt));
            pendingInt = QString();
        }
    };
    for (QChar c : section) {
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
            else
                out.append(c);
            continue;
        }
        if (c == u'"' || c == u'\'') {
            quote = c;
        } else if ((c == u'#' || c == u'0') && !afterPoint) {
            // This marks the integer part as started, which flushInt tests with isNull.
            if (pendingInt.isNull())
                pendingInt = QStringLiteral("");
            // The places are right-aligned to the digits. Example: "12345" with "#,##0" (4 places)
            // gives the first place digitIndex 1, so it takes "1" plus "2", and the rest take "3",
            // "4" and "5", grouped as "12,345". The value 0 clears intDigits, so only the final
            // '0' place prints a digit.
            const qsizetype digitIndex = intDigits.size() - (intPlaces - intIndex);
            if (intIndex == 0 && digitIndex > 0)
                pendingInt.append(intDigits.left(digitIndex));
            if (digitIndex >= 0)
                pendingInt.append(intDigits[digitIndex]);
            else if (c == u'0')
                pendingInt.append(u'0');
            ++intIndex;
        } else if (c == u',' && !afterPoint && grouping) {
            // grouping is applied to the whole integer part
        } else if (c == u'.' && !afterPoint) {
            flushInt();
            afterPoint = true;
            // The point prints only when fraction digits remain, so 3 with "#.##" shows "3".
            if (!fracDigits.isEmpty())
                out.append(u'.');
        } else if ((c == u'#' || c == u'0') && afterPoint) {
            if (fracIndex < fracDigits.size())
                out.append(fracDigits[fracIndex]);
            ++fracIndex;
        } else {
            // Any other character ends the integer part, and the digits collected so far are
            // written before it.
            flushInt();
            out.append(c);
        }
    }
    flushInt();
    return out;
}

} // namespace

QString formatNumber(const QString &picture, const QString &number)
{
    bool ok = false;
    const double value = number.toDouble(&ok);
    if (!ok)
        return number;
    const QStringList sections = pictureSections(picture);
    // A chosen negative section gets no '-', because formatSection uses the absolute value; the
    // section must carry its own sign text.
    if (value < 0 && sections.size() >= 2 && !sections[1].isEmpty())
        return formatSection(sections[1], value);
    if (value == 0 && sections.size() >= 3 && !sections[2].isEmpty())
        return formatSection(sections[2], value);
    const QString text = formatSection(sections[0], value);
    // A negative number shows its sign unless it rounds to nothing but zeros.
    const bool nonZero = std::any_of(text.begin(), text.end(), [](QChar c) { return c >= u'1' && c <= u'9'; });
    // -0.001 with "0.00" gives "0.00" with no sign.
    return value < 0 && nonZero ? u'-' + text : text;
}

QString formatEditMask(const QString &editMask, const QString &value)
{
    // "mask;keep literals;blank": the last two fields are optional; "\;" inside the mask is a literal.
    QStringList fields{QString()};
    for (qsizetype i = 0; i < editMask.size(); ++i) {
        // Escapes are kept only in the first field and stay as pairs, so a ';' after a backslash
        // remains part of the mask.
        if (editMask[i] == u'\\' && i + 1 < editMask.size() && fields.size() == 1) {
            fields.last() += editMask.mid(i, 2);
            ++i;
        } else if (editMask[i] == u';' && fields.size() < 3) {
            fields.append(QString());
        } else {
            fields.last() += editMask[i];
        }
    }
    const QString mask = fields[0];
    // Literals are dropped from the value only when the second field is exactly "0".
    const bool keepLiterals = fields.size() < 2 || fields[1] != u"0";
    const QChar blank = fields.size() >= 3 && !fields[2].isEmpty() ? fields[2][0] : QChar(u'_');

    enum class Case { AsTyped, Upper, Lower } letterCase = Case::AsTyped;
    QString out;
    qsizetype pos = 0;
    for (qsizetype i = 0; i < mask.size(); ++i) {
        const QChar c = mask[i];
        if (c == u'>') {
            // '>' directly followed by '<' resets the case to as typed, and both characters are
            // consumed.
            if (i + 1 < mask.size() && mask[i + 1] == u'<') {
                letterCase = Case::AsTyped;
                ++i;
            } else {
                letterCase = Case::Upper;
            }
            continue;
        }
        if (c == u'<') {
            letterCase = Case::Lower;
            continue;
        }
        // '!' uses up no value character.
        if (c == u'!')
            continue;
        const bool escaped = c == u'\\' && i + 1 < mask.size();
        const QChar literal = escaped ? mask[++i] : c;
        if (escaped || !QStringView(u"LlAaCc09#").contains(c)) {
            out.append(literal);
            // With keep literals on, the value character at a literal's place is skipped without
            // checking it. Example: "000-0000" with "123-4567" shows "123-4567"; with keep
            // literals 0, "1234567" shows the same.
            if (keepLiterals && pos < value.size())
                ++pos; // the value holds the literal at this place
            continue;
        }
        if (pos < value.size()) {
            QChar ch = value[pos++];
            if (letterCase == Case::Upper)
                ch = ch.toUpper();
            else if (letterCase == Case::Lower)
                ch = ch.toLower();
            out.append(ch);
        } else {
            // Once the value runs out, each remaining place shows the blank. Value characters
            // beyond the mask are never shown.
            out.append(blank);
        }
    }
    return out;
}

QString displayText(const QString &text, const QString &mask)
{
    if (mask.isEmpty() || text.isEmpty())
        return text;
    if (looksNumeric(text))
        return formatNumber(mask, text);
    return formatEditMask(mask, text);
}

} // namespace lr
