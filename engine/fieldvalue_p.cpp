/*
 * Converts field values between what callers pass in and the forms kept in the engine's rows.
 * toStorage normalizes a QVariant for a field type into null, qlonglong, double, QString or
 * QByteArray, throwing when it cannot be read. fromStorage turns a stored value back into the
 * type's natural QVariant, and storageText turns it into text for display. Dates are stored as ISO
 * text and shown slashed; the date readers take a digit-by-digit path for the stored form, from a
 * QString or straight from UTF-8 bytes, and fall back to Qt's parsers.
 */
#include "fieldvalue_p.h"

#include "cp932.h"
#include "engineerrors.h"

#include <QDate>
#include <QDateTime>
#include <QTime>

namespace db::detail {

// Formats are tried in order and the first valid date wins, so "yyyy.M.d" is accepted as well. A
// text with 'T' at index 10, such as an ISO timestamp, is retried with its first ten characters.
// Empty or unreadable text gives an invalid QDate.
QDate parseDateText(const QString &text)
{
    const QString t = text.trimmed();
    for (const char *format : {"yyyy/M/d", "yyyy-M-d", "yyyyMMdd", "yyyy.M.d"}) {
        const QDate date = QDate::fromString(t, QLatin1String(format));
        if (date.isValid())
            return date;
    }
    if (t.size() > 10 && t.at(10) == QLatin1Char('T'))
        return parseDateText(t.left(10));
    return {};
}

namespace {

// Any type without a case here goes through QVariant::toString, which gives an empty text for
// types it cannot convert.
QString plainText(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::QDate:
        return value.toDate().toString(QStringLiteral("yyyy/MM/dd"));
    case QMetaType::QDateTime:
        return value.toDateTime().toString(QStringLiteral("yyyy/MM/dd HH:mm:ss"));
    case QMetaType::QByteArray:
        return QString::fromUtf8(value.toByteArray());
    default:
        return value.toString();
    }
}

// Whole-number types pass through, a bool counts as 1 or 0, and a double is truncated toward zero
// (2.9 gives 2, -2.9 gives -2). Any other value must read as an integer text: "12.5" throws
// notInteger, whose message carries the untrimmed text.
qlonglong integerOf(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
        return value.toLongLong();
    case QMetaType::Bool:
        return value.toBool() ? 1 : 0;
    case QMetaType::Double:
    case QMetaType::Float:
        return qlonglong(value.toDouble());
    default: {
        const QString text = plainText(value).trimmed();
        bool ok = false;
        const qlonglong number = text.toLongLong(&ok);
        if (!ok)
            throw ConversionError::notInteger(plainText(value));
        return number;
    }
    }
}

} // namespace

QVariant toStorage(FieldType type, int size, const QVariant &value)
{
    // Null or invalid input is null for every type, before any conversion or range check.
    if (!value.isValid() || value.isNull())
        return {};
    switch (type) {
    case FieldType::String: {
        // Not trimmed: a blank-only text stays a value. A size of 0 means no cut.
        QString text = plainText(value);
        if (size > 0)
            text = cp932::cut(text, size);
        return text.isEmpty() ? QVariant() : QVariant(text);
    }
    case FieldType::Memo:
    case FieldType::Unknown: {
        // An Unknown column keeps non-text values as given, except that a QDate becomes ISO text.
        // Texts take the Memo path, where empty becomes null.
        if (type == FieldType::Unknown && value.typeId() != QMetaType::QString)
            return value.typeId() == QMetaType::QDate ? QVariant(value.toDate().toString(Qt::ISODate)) : value;
        const QString text = plainText(value);
        return text.isEmpty() ? QVariant() : QVariant(text);
    }
    case FieldType::Integer:
    case FieldType::AutoInc:
    case FieldType::SmallInt: {
        // A blank text is null rather than an error. SmallInt accepts -32768..32767 and the others
        // -2147483648..2147483647. The check comes after truncation, so a double 40000.5 for a
        // SmallInt throws.
        if (value.typeId() == QMetaType::QString && value.toString().trimmed().isEmpty())
            return {};
        const qlonglong number = integerOf(value);
        const qlonglong limit = type == FieldType::SmallInt ? 32767 : 2147483647LL;
        if (number > limit || number < -limit - 1)
            throw DatabaseError(QStringLiteral("値 %1 は範囲外です").arg(number));
        return number;
    }
    case FieldType::Float:
    case FieldType::Currency: {
        if (value.typeId() == QMetaType::QString) {
            const QString text = value.toString().trimmed();
            if (text.isEmpty())
                return {};
            bool ok = false;
            const double number = text.toDouble(&ok);
            if (!ok)
                throw ConversionError(QStringLiteral("'%1' は数値ではありません").arg(text));
            return number;
        }
        return value.toDouble();
    }
    case FieldType::Boolean: {
        if (value.typeId() == QMetaType::QString) {
            const QString text = value.toString().trimmed().toUpper();
            if (text.isEmpty())
                return {};
            // After trimming and upper-casing, only TRUE, Y, 1 and T give 1. Every other non-blank
            // text gives 0, so "yes" stores 0.
            return qlonglong(text == QLatin1String("TRUE") || text == QLatin1String("Y") || text == QLatin1String("1")
                             || text == QLatin1String("T") ? 1 : 0);
        }
        return qlonglong(value.toBool() ? 1 : 0);
    }
    case FieldType::Date: {
        QDate date;
        if (value.typeId() == QMetaType::QDate)
            date = value.toDate();
        else if (value.typeId() == QMetaType::QDateTime)
            date = value.toDateTime().date();
        else {
            const QString text = plainText(value).trimmed();
            if (text.isEmpty())
                return {};
            date = parseDateText(text);
            if (!date.isValid())
                throw ConversionError::notDate(text);
        }
        // A QDate or QDateTime given as a value is not checked: an invalid one stores null instead
        // of throwing.
        return date.isValid() ? QVariant(date.toString(Qt::ISODate)) : QVariant();
    }
    case FieldType::Time: {
        // The first attempt uses Qt's default time text form. The fallbacks accept unpadded parts
        // and a missing second, so "9:5" stores "09:05:00". Milliseconds are dropped.
        QTime time = value.typeId() == QMetaType::QTime ? value.toTime()
                     : value.typeId() == QMetaType::QDateTime ? value.toDateTime().time()
                                                               : QTime::fromString(plainText(value).trimmed());
        if (!time.isValid()) {
            const QString text = plainText(value).trimmed();
            if (text.isEmpty())
                return {};
            time = QTime::fromString(text, QStringLiteral("H:m:s"));
            if (!time.isValid())
                time = QTime::fromString(text, QStringLiteral("H:m"));
            if (!time.isValid())
                throw ConversionError(QStringLiteral("'%1' は時刻ではありません").arg(text));
        }
        return time.toString(QStringLiteral("HH:mm:ss"));
    }
    case FieldType::DateTime: {
        // A QDate becomes its start of day. Texts try ISO, then "yyyy/M/d H:m:s", then a date
        // alone at midnight. The stored text has neither milliseconds nor a zone.
        QDateTime stamp = value.typeId() == QMetaType::QDateTime ? value.toDateTime()
                          : value.typeId() == QMetaType::QDate   ? value.toDate().startOfDay()
                                                                 : QDateTime();
        if (!stamp.isValid()) {
            const QString text = plainText(value).trimmed();
            if (text.isEmpty())
                return {};
            stamp = QDateTime::fromString(text, Qt::ISODate);
            if (!stamp.isValid())
                stamp = QDateTime::fromString(text, QStringLiteral("yyyy/M/d H:m:s"));
            if (!stamp.isValid()) {
                const QDate date = parseDateText(text);
                if (!date.isValid())
                    throw ConversionError::notDate(text);
                stamp = date.startOfDay();
            }
        }
        return stamp.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss"));
    }
    case FieldType::Graphic:
    case FieldType::Blob: {
        // A non-binary value is stored as the UTF-8 bytes of its text.
        const QByteArray bytes = value.typeId() == QMetaType::QByteArray ? value.toByteArray()
                                                                          : value.toString().toUtf8();
        return bytes.isEmpty() ? QVariant() : QVariant(bytes);
    }
    }
    // Reached only for a type value outside the enumerators; the value is kept as given.
    return value;
}

namespace {

// The stored form "yyyy-MM-dd" read digit by digit from characters of any width; false when the text
// does not start that way (Qt's parser reads it then). An impossible day gives an invalid date.
template <typename Char>
bool readIsoDate(const Char *text, qsizetype size, QDate &date)
{
    // Each character is widened to char16_t, so the same code reads QString units and UTF-8 bytes.
    // A negative char widens to a large value and never counts as a digit.
    auto digits = [text](int from, int count) {
        int number = 0;
        for (int i = from; i < from + count; ++i) {
            const auto c = char16_t(text[i]);
            if (c < u'0' || c > u'9')
                return -1;
            number = number * 10 + (c - u'0');
        }
        return number;
    };
    // Only the first ten characters are read, so "yyyy-MM-ddTHH:mm:ss" reads as its date part. A
    // well-formed text with an impossible month, such as 13, still returns true with an invalid
    // date, so callers do not retry it with Qt.
    if (size < 10 || char16_t(text[4]) != u'-' || char16_t(text[7]) != u'-')
        return false;
    const int year = digits(0, 4);
    const int month = digits(5, 2);
    const int day = digits(8, 2);
    if (year < 0 || month < 0 || day < 0)
        return false;
    date = QDate(year, month, day);
    return true;
}

QDate isoDate(QStringView text)
{
    QDate date;
    if (readIsoDate(text.utf16(), text.size(), date))
        return date;
    // Texts that do not start with the stored form, such as a padded or unusual year, go to Qt's
    // ISO parser on their first ten characters.
    return QDate::fromString(text.left(10), Qt::ISODate);
}

} // namespace

QDate dateOf(const QVariant &stored)
{
    if (stored.typeId() == QMetaType::QString)
        return isoDate(*static_cast<const QString *>(stored.constData()));
    return QDate::fromString(stored.toString().left(10), Qt::ISODate);
}

QDate dateOf(const char *utf8, qsizetype length)
{
    QDate date;
    if (readIsoDate(utf8, length, date))
        return date;
    // A text that fails the byte path is decoded and goes through isoDate, which tries the digit
    // path again before Qt's parser.
    return isoDate(QString::fromUtf8(utf8, length));
}

QString slashedDate(const QDate &date)
{
    const int year = date.year();
    // Invalid dates and years outside 1..9999 go through QDate::toString. Other dates are built as
    // ten characters with zero padding: year 987, month 3 and day 5 give "0987/03/05".
    if (!date.isValid() || year < 1 || year > 9999)
        return date.toString(QStringLiteral("yyyy/MM/dd"));
    const char16_t text[10] = {char16_t(u'0' + year / 1000), char16_t(u'0' + year / 100 % 10), char16_t(u'0' + year / 10 % 10),
                               char16_t(u'0' + year % 10), u'/', char16_t(u'0' + date.month() / 10),
                               char16_t(u'0' + date.month() % 10), u'/', char16_t(u'0' + date.day() / 10),
                               char16_t(u'0' + date.day() % 10)};
    return QString(reinterpret_cast<const QChar *>(text), 10);
}

QVariant fromStorage(FieldType type, const QVariant &stored)
{
    if (stored.isNull())
        return {};
    switch (type) {
    case FieldType::Integer:
    case FieldType::SmallInt:
    case FieldType::AutoInc:
        // Both branches narrow the stored integer to an int.
        return stored.typeId() == QMetaType::LongLong ? QVariant(int(stored.toLongLong())) : QVariant(stored.toInt());
    case FieldType::Float:
    case FieldType::Currency:
        return stored.toDouble();
    case FieldType::Boolean:
        // Text "true" in any case and "1" are true, and any other text is false. Numbers are true
        // when non-zero.
        return stored.typeId() == QMetaType::QString
                   ? QVariant(stored.toString().compare(QLatin1String("true"), Qt::CaseInsensitive) == 0
                              || stored.toString() == QLatin1String("1"))
                   : QVariant(stored.toLongLong() != 0);
    case FieldType::Date: {
        const QDate date = dateOf(stored);
        // An unreadable stored date reads as null, not as an invalid QDate.
        return date.isValid() ? QVariant(date) : QVariant();
    }
    case FieldType::Time:
        // Time and DateTime texts must be in exactly the stored forms; any other text gives an
        // invalid value.
        return QTime::fromString(stored.toString(), QStringLiteral("HH:mm:ss"));
    case FieldType::DateTime:
        return QDateTime::fromString(stored.toString(), Qt::ISODate);
    case FieldType::Graphic:
    case FieldType::Blob:
        return stored.typeId() == QMetaType::QByteArray ? stored : QVariant(stored.toString().toUtf8());
    case FieldType::String:
    case FieldType::Memo:
        return stored.typeId() == QMetaType::QString ? stored : QVariant(stored.toString());
    case FieldType::Unknown:
        return stored;
    }
    return stored;
}

QString storageText(FieldType type, const QVariant &stored)
{
    if (stored.isNull())
        return {};
    // A stored text of a String or Memo field is returned as is, without conversion.
    if (stored.typeId() == QMetaType::QString && (type == FieldType::String || type == FieldType::Memo))
        return *static_cast<const QString *>(stored.constData());
    switch (type) {
    case FieldType::String:
    case FieldType::Memo:
        return stored.toString();
    case FieldType::Date: {
        const QDate date = dateOf(stored);
        // A stored text that is no readable date is shown unchanged, not hidden.
        return date.isValid() ? slashedDate(date) : stored.toString();
    }
    case FieldType::DateTime: {
        const QDateTime stamp = QDateTime::fromString(stored.toString(), Qt::ISODate);
        return stamp.isValid() ? stamp.toString(QStringLiteral("yyyy/MM/dd HH:mm:ss")) : stored.toString();
    }
    case FieldType::Boolean:
        // Goes through fromStorage, so the text "true" and the number 2 both show "True".
        return fromStorage(type, stored).toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case FieldType::Currency:
        // Currency always shows two decimals (3.5 shows "3.50"). Float shows up to 15 significant
        // digits in 'g' form (0.1 shows "0.1").
        return QString::number(stored.toDouble(), 'f', 2);
    case FieldType::Float:
        return QString::number(stored.toDouble(), 'g', 15);
    case FieldType::Graphic:
        return QStringLiteral("(GRAPHIC)");
    case FieldType::Blob:
        return QStringLiteral("(BLOB)");
    default:
        // Integer, Time and Unknown values show their plain text, but bytes held by any of these
        // types show the blob placeholder.
        if (stored.typeId() == QMetaType::QByteArray)
            return QStringLiteral("(BLOB)");
        return stored.toString();
    }
}

} // namespace db::detail
