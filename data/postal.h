#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// Postal codes and addresses as text: the parts of the postal-code rules that need no dictionary.
// Field values are eight-character codes "123-4567"; the dictionary keeps a code as a seven-digit
// number, which loses the leading zeros.
namespace postal {

// The prefecture names removed before an address is looked up, in the order they are tried. The list
// has 京都県 beside the 43 prefectures ending in 県; 京都府 is handled by the 府 rule.
const QStringList &prefectureNames();

// The address without its prefecture: up to and including the first 県 when one of the names above
// occurs, else the first 都 for 東京都, the first 府 for 大阪府 or 京都府, the first 道 for 北海道.
QString withoutPrefecture(const QString &address);

// The address cut before its first digit 1-9 (half- or full-width); 0 does not cut.
QString cutAtFirstNumber(const QString &address);

// The text that the dictionary is searched for: prefecture removed, cut at the first number.
QString searchText(const QString &address);

// A field value "123-4567" as the dictionary number: the fourth character removed, the rest read as
// a number. Throws ConversionError "'…' は整数ではありません" when it is not one.
int codeToNumber(const QString &code);
// The same, or nothing when the value is not a number.
std::optional<int> tryCodeToNumber(const QString &code);

// A dictionary number as seven digits with leading zeros ("0600001").
QString sevenDigits(qint64 number);
// Seven digits as a field value: "060-0001".
QString hyphenated(const QString &sevenDigits);
inline QString numberToCode(qint64 number) { return hyphenated(sevenDigits(number)); }

// True when an address change from current to derived code asks before replacing: the two differ only
// after their first six characters. An empty current code is replaced without a question.
bool differsSlightly(const QString &current, const QString &derived);

} // namespace postal
