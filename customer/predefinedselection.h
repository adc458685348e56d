#pragma once

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

class IniFile;

namespace db {
class Dataset;
class Query;
} // namespace db

// The named selections the shop keeps in KokyakuSQL.ini (customers) and DoduRUR.INI (vehicles): one
// section per selection, SQL0, SQL1 … without gaps. This is the part of the selection window that needs
// no window: reading the sections, the date rules of their parameters, building the statement and
// running it. The window asks the user what a section's dialog wants and shows the result.
//
//   const selection::Section section = selection::readSection(ini, 2);
//   selection::Statement statement = selection::prepare(section, mode, customers, today);
//   if (section.dialog != selection::Dialog::None) statement.apply(section, answer, today);
//   selection::run(*query, statement);
//
// Values never become SQL text: a condition on the current customer's field binds the value as a
// parameter of the field's type, and every parameter a statement uses must be set (and every one set
// must be used), so a mistyped name fails instead of selecting with a null.
namespace selection {

enum class Mode { Customers, Vehicles };

// The kind of the parameter dialog a section asks for.
enum class Dialog { None, YearsOrMonths, Text, Period };

struct Section {
    QString title;            // the list entry and the result's caption
    QString sql;              // the statement, or its head when there are condition lines
    int conditionCount = -1;  // SQLParam_Cnt
    QStringList fieldNames;   // FieldName1 … FieldName<conditionCount>
    QString join;             // FieldJyoin
    QString school;           // ParamSchool; empty when absent
    bool hasPeriod = false;   // ParamKikan and ParamDays both present
    int kikan = 0;
    int days = 0;
    Dialog dialog = Dialog::None;
    QString dialogCaption;
    QStringList columnTitles; // TitleCaption, split
};

// The titles of the list: sections SQL0, SQL1 … up to the first without an SQL key.
QStringList titles(const IniFile &file);
// Section SQL<index>. Throws AppError when it has no statement.
Section readSection(const IniFile &file, int index);

// TitleCaption: items separated by commas or blanks, an item may be enclosed in double quotes.
QStringList splitTitles(const QString &text);

struct DateRange {
    QDate first;
    QDate last;
};

// The school year's birthdays of a category: "小学校", "中学校", "高校", "高校卒業", "成人". Throws
// AppError for any other category.
DateRange schoolRange(const QString &category, const QDate &today);
// ParamKikan k, ParamDays d: today + d to today + d + k, or today + k to today + d for a past period.
DateRange periodRange(int kikan, int days, const QDate &today);
// Today's month and day n years ago, and 30 days later. A day the month lacks (29 February) becomes the
// month's last day.
DateRange yearsRange(int years, const QDate &today);
// Today's day n months ago (1 … 12) and 30 days later; the 31st in a shorter month becomes its last day.
// Throws RangeError for n outside 1 … 12.
DateRange monthsRange(int months, const QDate &today);

// What the user answered in the parameter dialog.
struct Answer {
    QString text;
    QString lastDay; // period: the last day as typed
    bool fuzzy = false;
};

// The months rule's range message; the run fails after it.
class RangeError : public std::exception {
public:
    const char *what() const noexcept override { return "months out of range"; }
    static QString message();
};

// A statement with its parameters, by name without the colon.
struct Statement {
    QStringList lines;
    QList<std::pair<QString, QVariant>> params;

    void setParam(const QString &name, const QVariant &value);
    // The dialog's answer as the section's parameters. Throws AppError for a number or a date that
    // cannot be read, RangeError for months outside 1 … 12.
    void apply(const Section &section, const Answer &answer, const QDate &today);
};

// The statement of a section before its dialog: the condition lines on the current record of customers
// (customer mode: a field of that table, its value bound as a parameter) or the lines as written
// (vehicle mode); otherwise the school-age and period parameters. Throws AppError for a field the
// customer table lacks or a join word other than AND or OR.
Statement prepare(const Section &section, Mode mode, db::Dataset &customers, const QDate &today);

// Closes the query, makes it read-only, gives it the statement and opens it. Throws AppError when a
// parameter is used but not set or set but not used, and for the engine's errors.
void run(db::Query &query, const Statement &statement);

// Shows the date fields of a selection's result in the era format "gg e/m/d" (令和 9/1/2); an empty date
// stays empty. The customer and vehicle selections, the flag selection and the expiry lists share it.
void showDatesInEra(db::Dataset &rows);

} // namespace selection
