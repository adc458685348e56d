/*
 * Turns addresses into dictionary search texts and converts postal codes between the field form
 * "123-4567" and the dictionary's seven-digit number. searchText runs the prefecture removal and
 * then the cut at the first number. codeToNumber wraps the parse of tryCodeToNumber and throws
 * when it fails. numberToCode composes sevenDigits and hyphenated.
 */
#include "postal.h"

#include "errors.h"

namespace postal {

const QStringList &prefectureNames()
{
    static const QStringList names = {
        QStringLiteral("愛知県"), QStringLiteral("愛媛県"), QStringLiteral("秋田県"), QStringLiteral("茨城県"),
        QStringLiteral("岡山県"), QStringLiteral("沖縄県"), QStringLiteral("岩手県"), QStringLiteral("岐阜県"),
        QStringLiteral("宮崎県"), QStringLiteral("宮城県"), QStringLiteral("京都県"), QStringLiteral("熊本県"),
        QStringLiteral("群馬県"), QStringLiteral("広島県"), QStringLiteral("香川県"), QStringLiteral("高知県"),
        QStringLiteral("佐賀県"), QStringLiteral("埼玉県"), QStringLiteral("三重県"), QStringLiteral("山形県"),
        QStringLiteral("山口県"), QStringLiteral("山梨県"), QStringLiteral("滋賀県"), QStringLiteral("鹿児島県"),
        QStringLiteral("新潟県"), QStringLiteral("神奈川県"), QStringLiteral("青森県"), QStringLiteral("静岡県"),
        QStringLiteral("石川県"), QStringLiteral("千葉県"), QStringLiteral("大分県"), QStringLiteral("長崎県"),
        QStringLiteral("長野県"), QStringLiteral("鳥取県"), QStringLiteral("島根県"), QStringLiteral("徳島県"),
        QStringLiteral("栃木県"), QStringLiteral("奈良県"), QStringLiteral("富山県"), QStringLiteral("福井県"),
        QStringLiteral("福岡県"), QStringLiteral("福島県"), QStringLiteral("兵庫県"), QStringLiteral("和歌山県"),
    };
    return names;
}

namespace {

QString removeThrough(const QString &text, QChar mark)
{
    const qsizetype at = text.indexOf(mark);
    return at < 0 ? text : text.mid(at + 1);
}

} // namespace

QString withoutPrefecture(const QString &address)
{
    // The first listed name found decides, and the cut falls after the first 県 anywhere in the
    // text: "神奈川県横浜市" gives "横浜市".
    for (const QString &name : prefectureNames()) {
        if (address.contains(name))
            return removeThrough(address, u'県');
    }
    if (address.contains(u"東京都"))
        return removeThrough(address, u'都');
    // 京都府 reaches this rule because it contains no 東京都: "京都府京都市" is cut after its 府 to "京都市".
    if (address.contains(u"大阪府") || address.contains(u"京都府"))
        return removeThrough(address, u'府');
    if (address.contains(u"北海道"))
        return removeThrough(address, u'道');
    return address;
}

QString cutAtFirstNumber(const QString &address)
{
    for (qsizetype i = 0; i < address.size(); ++i) {
        const char16_t c = address.at(i).unicode();
        // Only 1-9 cut, so "横浜市中区1-2" gives "横浜市中区", while a 0 is kept.
        if ((c >= u'1' && c <= u'9') || (c >= u'１' && c <= u'９'))
            return address.left(i);
    }
    return address;
}

QString searchText(const QString &address)
{
    return cutAtFirstNumber(withoutPrefecture(address));
}

std::optional<int> tryCodeToNumber(const QString &code)
{
    QString digits = code;
    // Drops the character at index 3, the hyphen of "060-0001", leaving "0600001", which is read
    // as 600001; texts shorter than four characters are read whole.
    if (digits.size() >= 4)
        digits.remove(3, 1);
    if (digits.isEmpty())
        return std::nullopt;
    qint64 value = 0;
    qsizetype i = 0;
    if (digits.at(0) == u'+' || digits.at(0) == u'-')
        ++i;
    if (i == digits.size())
        return std::nullopt;
    for (; i < digits.size(); ++i) {
        const QChar c = digits.at(i);
        // The bound is tested before each multiply, so the largest value reached is 1000000009,
        // which fits in an int.
        if (c < u'0' || c > u'9' || value > 100000000)
            return std::nullopt;
        value = value * 10 + (c.unicode() - u'0');
    }
    return int(digits.at(0) == u'-' ? -value : value);
}

int codeToNumber(const QString &code)
{
    if (const auto number = tryCodeToNumber(code))
        return *number;
    // Repeats the hyphen removal only so that the error names the text that was parsed.
    QString digits = code;
    if (digits.size() >= 4)
        digits.remove(3, 1);
    throw ConversionError::notInteger(digits);
}

QString sevenDigits(qint64 number)
{
    // The field width pads but does not truncate: 600001 becomes "0600001".
    return QStringLiteral("%1").arg(number, 7, 10, QLatin1Char('0'));
}

QString hyphenated(const QString &digits)
{
    return digits.left(3) + u'-' + digits.right(4);
}

bool differsSlightly(const QString &current, const QString &derived)
{
    // Compares the first six characters, hyphen included: "060-0001" against "060-0002" counts as
    // slight.
    return !current.isEmpty() && current.left(6) == derived.left(6);
}

} // namespace postal
