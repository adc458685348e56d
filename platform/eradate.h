#pragma once

#include <QDate>
#include <QList>
#include <QString>

// Japanese era dates: the staff read and write dates the way vehicle papers and insurance certificates
// print them (平成12/03/04 for 2000-03-04). Entry adds a fixed year offset per era letter or name;
// display follows the calendar's era start dates, so H1/1/5 is stored as 1989-01-05 and shown under
// 昭和, the era that was still running on that day.
namespace eradate {

struct Era {
    QString name;      // 平成
    QString shortName; // 平
    char letter;       // 'H'
    QDate start;       // first day of the era in the calendar
    int offset;        // era year + offset = western year, for entry
};

// Meiji to Reiwa, oldest first.
const QList<Era> &eras();
// The era a date falls in by the calendar, or nullptr before Meiji.
const Era *eraOf(QDate date);

// Typed text to a western date text "yyyy/m/d" (month and day as typed), the input unchanged (a western
// year of three or more digits), or an empty text (not a date notation: the field is cleared).
// Era letters M T S H R (any case), names 明治 大正 昭和 平成 令和 and 明 大 昭 平 令; a leading
// two-digit year means 2000-2019 for 0-19 and 1920-1999 otherwise.
// Throws ConversionError "'…' は整数ではありません" when the era year or two-digit year is not a number.
QString parse(const QString &text);

// A western date text "y/m/d" to a date; an empty text gives a null date.
// Throws ConversionError "'…' は日付ではありません".
QDate toDate(const QString &text);

// parse() and toDate() together: what a date field stores for typed text.
QDate parseDate(const QString &text);

// A stored date for display: empty for a null date or the year 1899 (the empty date), "yyyy/mm/dd"
// before 1869, otherwise "ggee/mm/dd" (平成12/03/04).
QString display(const QDate &date);

// The era format of a date: "gg" the era name, "g" its first character, "ee" the era year with two
// digits, "e" without a leading zero; "yyyy", "mm", "dd" as usual, "m" and "d" without a leading zero;
// text in double quotes prints as it stands (g e"年"m"月"d"日" gives 平 12年3月4日). Before Meiji the era
// name is empty and the era year is the western year.
QString format(const QDate &date, const QString &pattern);

// A stored first-registration text "yyyy/m" for display as "ggee/mm" (1993/10 shows 平成05/10); empty
// stays empty. Throws ConversionError "'…' は日付ではありません" when the text with "/02" appended
// does not read as a date.
QString yearMonthDisplay(const QString &stored);

// The characters the date editors accept as typed keys.
QString acceptedKeys();
bool isAcceptedKey(QChar c);

} // namespace eradate
