#include "eradate.h"

#include "cp932.h"
#include "errors.h"

namespace eradate {

const QList<Era> &eras()
{
    static const QList<Era> table = {
        {QStringLiteral("明治"), QStringLiteral("明"), 'M', QDate(1868, 1, 1), 1867},
        {QStringLiteral("大正"), QStringLiteral("大"), 'T', QDate(1912, 7, 30), 1911},
        {QStringLiteral("昭和"), QStringLiteral("昭"), 'S', QDate(1926, 12, 25), 1925},
        {QStringLiteral("平成"), QStringLiteral("平"), 'H', QDate(1989, 1, 8), 1988},
        {QStringLiteral("令和"), QStringLiteral("令"), 'R', QDate(2019, 5, 1), 2018},
    };
    return table;
}

const Era *eraOf(QDate date)
{
    const Era *found = nullptr;
    for (const Era &era : eras()) {
        if (date >= era.start)
            found = &era;
    }
    return found;
}

namespace {

// Copy(s, index, count) over bytes, 1-based, shorter at the end.
QByteArray copy(const QByteArray &s, int index, int count)
{
    if (index < 1 || count <= 0 || index > s.size())
        return {};
    return s.mid(index - 1, count);
}

// Position (1-based) of the first "/" in s, 0 when there is none.
int slashPos(const QByteArray &s)
{
    return int(s.indexOf('/')) + 1;
}

// Reads a decimal integer the way the platform's integer conversion does: leading blanks and a sign
// are allowed, nothing after the digits.
int toInteger(const QByteArray &bytes)
{
    int i = 0;
    while (i < bytes.size() && bytes.at(i) == ' ')
        ++i;
    bool negative = false;
    if (i < bytes.size() && (bytes.at(i) == '+' || bytes.at(i) == '-'))
        negative = bytes.at(i++) == '-';
    const int digitsFrom = i;
    qint64 value = 0;
    for (; i < bytes.size(); ++i) {
        const char c = bytes.at(i);
        if (c < '0' || c > '9' || value > 100000000)
            throw ConversionError::notInteger(cp932::decode(bytes));
        value = value * 10 + (c - '0');
    }
    if (i == digitsFrom)
        throw ConversionError::notInteger(cp932::decode(bytes));
    return int(negative ? -value : value);
}

// The era whose full name or one-character name starts the text, in bytes of the given length.
const Era *eraByPrefix(const QByteArray &s, bool fullName)
{
    for (const Era &era : eras()) {
        const QByteArray name = cp932::encode(fullName ? era.name : era.shortName);
        if (s.startsWith(name))
            return &era;
    }
    return nullptr;
}

// Era year from Copy(s, yearAt, p), tail from Copy(s, p + yearAt, 6), where p is the position of the
// first "/" in Copy(s, yearAt + 1, 8).
QString eraOutput(const QByteArray &s, int yearAt, int offset)
{
    const int p = slashPos(copy(s, yearAt + 1, 8));
    const int year = toInteger(copy(s, yearAt, p)) + offset;
    return QString::number(year) + cp932::decode(copy(s, p + yearAt, 6));
}

} // namespace

QString parse(const QString &text)
{
    QString upper = text;
    for (QChar &c : upper) {
        if (c >= u'a' && c <= u'z')
            c = QChar(c.unicode() - 'a' + 'A');
    }
    const QByteArray s = cp932::encode(upper);
    if (s.isEmpty())
        return {};

    const char first = s.at(0);
    for (const Era &era : eras()) {
        if (first == era.letter)
            return eraOutput(s, 2, era.offset);
    }
    if (first >= '0' && first <= '9') {
        const int q = slashPos(s);
        if (q > 3)
            return text;
        int year = toInteger(copy(s, 1, q - 1));
        year += year <= 19 ? 2000 : 1900;
        return QString::number(year) + cp932::decode(copy(s, q, 6));
    }
    if (const Era *era = eraByPrefix(s, true))
        return eraOutput(s, 5, era->offset);
    if (const Era *era = eraByPrefix(s, false))
        return eraOutput(s, 3, era->offset);
    return {};
}

QDate toDate(const QString &text)
{
    if (text.isEmpty())
        return {};
    const QStringList parts = text.split(u'/');
    if (parts.size() != 3)
        throw ConversionError::notDate(text);
    int numbers[3] = {};
    for (int i = 0; i < 3; ++i) {
        const QString &part = parts.at(i);
        if (part.isEmpty() || part.size() > 4)
            throw ConversionError::notDate(text);
        for (QChar c : part) {
            if (c < u'0' || c > u'9')
                throw ConversionError::notDate(text);
        }
        numbers[i] = part.toInt();
    }
    int year = numbers[0];
    if (parts.at(0).size() <= 2)
        year += QDate::currentDate().year() / 100 * 100;
    const QDate date(year, numbers[1], numbers[2]);
    if (!date.isValid() || year < 1)
        throw ConversionError::notDate(text);
    return date;
}

QDate parseDate(const QString &text)
{
    return toDate(parse(text));
}

QString format(const QDate &date, const QString &pattern)
{
    const Era *era = eraOf(date);
    const int eraYear = era ? date.year() - era->start.year() + 1 : date.year();
    QString out;
    for (int i = 0; i < pattern.size();) {
        const QStringView rest = QStringView(pattern).mid(i);
        if (rest.startsWith(u'"')) {
            // Quoted text prints as it stands.
            const qsizetype close = pattern.indexOf(QLatin1Char('"'), i + 1);
            const qsizetype end = close < 0 ? pattern.size() : close;
            out += pattern.mid(i + 1, end - i - 1);
            i = end + 1;
        } else if (rest.startsWith(u"gg")) {
            out += era ? era->name : QString();
            i += 2;
        } else if (rest.startsWith(u"g")) {
            out += era ? era->name.left(1) : QString();
            i += 1;
        } else if (rest.startsWith(u"ee")) {
            out += QStringLiteral("%1").arg(eraYear, 2, 10, QLatin1Char('0'));
            i += 2;
        } else if (rest.startsWith(u"e")) {
            out += QString::number(eraYear);
            i += 1;
        } else if (rest.startsWith(u"yyyy")) {
            out += QStringLiteral("%1").arg(date.year(), 4, 10, QLatin1Char('0'));
            i += 4;
        } else if (rest.startsWith(u"mm")) {
            out += QStringLiteral("%1").arg(date.month(), 2, 10, QLatin1Char('0'));
            i += 2;
        } else if (rest.startsWith(u"dd")) {
            out += QStringLiteral("%1").arg(date.day(), 2, 10, QLatin1Char('0'));
            i += 2;
        } else if (rest.startsWith(u"m")) {
            out += QString::number(date.month());
            i += 1;
        } else if (rest.startsWith(u"d")) {
            out += QString::number(date.day());
            i += 1;
        } else {
            out += pattern.at(i++);
        }
    }
    return out;
}

namespace {

// Appends the number with at least `width` digits, zeros in front.
void appendPadded(QString &out, int value, int width)
{
    char digits[12];
    int n = 0;
    unsigned v = unsigned(value < 0 ? -value : value);
    do {
        digits[n++] = char('0' + v % 10);
        v /= 10;
    } while (v > 0);
    if (value < 0)
        out += QLatin1Char('-');
    for (int i = n; i < width; ++i)
        out += QLatin1Char('0');
    while (n > 0)
        out += QLatin1Char(digits[--n]);
}

} // namespace

QString display(const QDate &date)
{
    // "ggee/mm/dd" spelt out: a grid shows one of these for every date cell it paints, so the date is
    // split into its parts once.
    int year = 0, month = 0, day = 0;
    date.getDate(&year, &month, &day);
    if (!date.isValid() || year == 1899)
        return {};
    if (year < 1869)
        return format(date, QStringLiteral("yyyy/mm/dd"));
    const Era *era = eraOf(date);
    QString out;
    out.reserve(12);
    if (era)
        out += era->name;
    appendPadded(out, era ? year - era->offset : year, 2);
    out += QLatin1Char('/');
    appendPadded(out, month, 2);
    out += QLatin1Char('/');
    appendPadded(out, day, 2);
    return out;
}

QString yearMonthDisplay(const QString &stored)
{
    if (stored.isEmpty())
        return {};
    const QDate date = toDate(stored + QStringLiteral("/02"));
    return format(date, QStringLiteral("ggee/mm"));
}

QString acceptedKeys()
{
    // R for the current era, accepted on entry so that a displayed 令和 date can be retyped.
    return QStringLiteral("/0123456789HMSTRhmstr");
}

bool isAcceptedKey(QChar c)
{
    return acceptedKeys().contains(c);
}

} // namespace eradate
