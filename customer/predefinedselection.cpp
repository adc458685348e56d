/*
 * Reads the named selections of an ini file and turns one into a runnable statement. titles()
 * lists the sections for the window, and readSection() loads one of them. prepare() builds the
 * lines and the parameters that need no user input, and Statement::apply() adds the dialog's
 * answer. run() checks that the statement's parameter names and the query's placeholders match
 * before opening. The date helpers turn a category, period or count into a FirstDate/LastDate pair
 * relative to today.
 */
#include "predefinedselection.h"

#include "eradate.h"
#include "errors.h"
#include "inifile.h"

#include "dataset.h"
#include "field.h"
#include "query.h"

#include <QSet>

namespace selection {

namespace {

// Index 0 gives "SQL0"; the sections are numbered from zero.
QString sectionName(int index) { return QStringLiteral("SQL%1").arg(index); }

const QString kFirstDate = QStringLiteral("FirstDate");
const QString kLastDate = QStringLiteral("LastDate");
const QString kData = QStringLiteral("Data");

// Binds both ends under fixed names. A second call replaces the first pair, because setParam
// matches names.
void setRange(Statement &statement, const DateRange &range)
{
    statement.setParam(kFirstDate, range.first);
    statement.setParam(kLastDate, range.last);
}

// Surrounding blanks are allowed, so " 3 " reads as 3. Anything else, including an empty answer,
// throws.
int readNumber(const QString &text)
{
    bool ok = false;
    const int n = text.trimmed().toInt(&ok);
    if (!ok)
        throw ConversionError(QStringLiteral("'%1' は整数ではありません").arg(text));
    return n;
}

QDate readDay(const QString &text)
{
    const QDate date = eradate::parseDate(text.trimmed());
    if (!date.isValid())
        throw ConversionError(QStringLiteral("'%1' は日付ではありません").arg(text));
    return date;
}

} // namespace

QString RangeError::message() { return QStringLiteral("1～12 までの範囲で入力して下さい"); }

// Stops at the first index whose section has no SQL key. With SQL0, SQL1 and SQL3 present, only
// two titles are returned. A section without Title still adds the entry "False", so list positions
// stay aligned with section indexes.
QStringList titles(const IniFile &file)
{
    QStringList list;
    for (int n = 0;; ++n) {
        if (file.readString(sectionName(n), QStringLiteral("SQL"), QStringLiteral("False")) == QLatin1String("False"))
            return list;
        list.append(file.readString(sectionName(n), QStringLiteral("Title"), QStringLiteral("False")));
    }
}

// Keys read with the "Error" default count as absent when that default comes back.
Section readSection(const IniFile &file, int index)
{
    const QString name = sectionName(index);
    auto read = [&](const char *key) { return file.readString(name, QString::fromLatin1(key), QStringLiteral("Error")); };
    auto present = [](const QString &value) { return value != QLatin1String("Error"); };

    Section s;
    s.title = file.readString(name, QStringLiteral("Title"), QStringLiteral("False"));
    s.sql = read("SQL");
    if (!present(s.sql))
        throw AppError(QStringLiteral("%1 に SQL がありません").arg(name));
    // A missing SQLParam_Cnt gives -1, so the loop adds no field names and prepare() takes the
    // no-condition path.
    s.conditionCount = file.readInteger(name, QStringLiteral("SQLParam_Cnt"), -1);
    for (int i = 1; i <= s.conditionCount; ++i)
        s.fieldNames.append(file.readString(name, QStringLiteral("FieldName%1").arg(i), QStringLiteral("Error")));
    s.join = read("FieldJyoin");
    const QString school = read("ParamSchool");
    if (present(school))
        s.school = school;
    // 9999 is the "absent" default here. A period applies only when both keys are present.
    s.kikan = file.readInteger(name, QStringLiteral("ParamKikan"), 9999);
    s.days = file.readInteger(name, QStringLiteral("ParamDays"), 9999);
    s.hasPeriod = s.kikan != 9999 && s.days != 9999;
    // The first caption key present decides the dialog, in this order. A section that also holds a
    // later key still gets the earlier dialog kind.
    const std::pair<const char *, Dialog> dialogs[] = {
        {"DialogMsgDates", Dialog::YearsOrMonths}, {"DialogMsgStr", Dialog::Text}, {"DialogMsgTerm", Dialog::Period}};
    for (const auto &[key, kind] : dialogs) {
        const QString caption = read(key);
        if (present(caption)) {
            s.dialog = kind;
            s.dialogCaption = caption;
            break;
        }
    }
    // Read as written: the quotes around an item are the list's, not the value's.
    if (const std::optional<QString> captions = file.readRaw(name, QStringLiteral("TitleCaption")))
        s.columnTitles = splitTitles(*captions);
    return s;
}

// Blanks separate items just as commas do, so an unquoted item cannot contain a blank. For
// example, "Name Tel","a ""b""" gives ["Name Tel", "a \"b\""]. A quote left open takes the rest of
// the text. Empty text gives an empty list.
QStringList splitTitles(const QString &text)
{
    QStringList items;
    int i = 0;
    const int n = int(text.size());
    while (i < n) {
        while (i < n && (text[i] == u',' || text[i] == u' '))
            ++i;
        if (i >= n)
            break;
        QString item;
        if (text[i] == u'"') {
            ++i;
            while (i < n) {
                if (text[i] == u'"') {
                    if (i + 1 < n && text[i + 1] == u'"') { // a doubled quote is one quote
                        item += u'"';
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                item += text[i++];
            }
        } else {
            while (i < n && text[i] != u',' && text[i] != u' ')
                item += text[i++];
        }
        items.append(item);
    }
    return items;
}

// For example, on 2024-05-10 the category "小学校" (age 6) gives 2018-04-02 … 2019-04-01. On
// 2024-04-01 the school year is still 2023, so it gives 2017-04-02 … 2018-04-01.
DateRange schoolRange(const QString &category, const QDate &today)
{
    static const std::pair<const char *, int> ages[] = {
        {"小学校", 6}, {"中学校", 12}, {"高校", 15}, {"高校卒業", 18}, {"成人", 20}};
    int age = -1;
    // No break: the list has no duplicate names, so at most one entry matches.
    for (const auto &[name, k] : ages) {
        if (category == QString::fromUtf8(name))
            age = k;
    }
    if (age < 0)
        throw AppError(QStringLiteral("Function SchoolKikanDate"));
    // The school year begins on April 2: a child born on April 1 belongs to the year before.
    const bool beforeApril2 = today.month() < 4 || (today.month() == 4 && today.day() == 1);
    const int schoolYear = today.year() - (beforeApril2 ? 1 : 0);
    return {QDate(schoolYear - age, 4, 2), QDate(schoolYear - age + 1, 4, 1)};
}

// For kikan 30 and days 10 the range is today+10 … today+40. For kikan -30 and days 0 it is
// today-30 … today.
DateRange periodRange(int kikan, int days, const QDate &today)
{
    if (kikan >= 0)
        return {today.addDays(days), today.addDays(days + kikan)};
    return {today.addDays(kikan), today.addDays(days)};
}

DateRange yearsRange(int years, const QDate &today)
{
    // QDate::addYears keeps the day where the month has it and takes the month's last day otherwise.
    const QDate first = today.addYears(-years);
    if (!first.isValid())
        throw AppError(QStringLiteral("'%1' は日付ではありません").arg(years));
    // The window is 31 days inclusive. With today 2024-02-29 and 1 year, it is 2023-02-28 …
    // 2023-03-30.
    return {first, first.addDays(30)};
}

// For example, today 2024-03-31 and 1 month give 2024-02-29 … 2024-03-30.
DateRange monthsRange(int months, const QDate &today)
{
    if (months < 1 || months > 12)
        throw RangeError();
    const QDate first = today.addMonths(-months); // the 31st of a shorter month becomes its last day
    return {first, first.addDays(30)};
}

// Names match without regard to case. A repeat replaces the value but keeps the first spelling and
// the original position.
void Statement::setParam(const QString &name, const QVariant &value)
{
    for (auto &param : params) {
        if (param.first.compare(name, Qt::CaseInsensitive) == 0) {
            param.second = value;
            return;
        }
    }
    params.append({name, value});
}

void Statement::apply(const Section &section, const Answer &answer, const QDate &today)
{
    switch (section.dialog) {
    case Dialog::None:
        return;
    // A fuzzy answer reads the number as months (1 … 12); otherwise it reads it as years.
    case Dialog::YearsOrMonths: {
        const int n = readNumber(answer.text);
        setRange(*this, answer.fuzzy ? monthsRange(n, today) : yearsRange(n, today));
        return;
    }
    case Dialog::Text:
        // A fuzzy text gets a trailing %, SQL's wildcard for any tail.
        setParam(kData, answer.fuzzy ? answer.text + u'%' : answer.text);
        return;
    case Dialog::Period:
        // Both days must parse. There is no check that the first day comes before the last.
        setRange(*this, {readDay(answer.text), readDay(answer.lastDay)});
        return;
    }
}

Statement prepare(const Section &section, Mode mode, db::Dataset &customers, const QDate &today)
{
    Statement statement;
    statement.lines.append(section.sql);
    // Condition lines replace the school and period parameters entirely: this branch returns
    // before they are set.
    if (section.conditionCount > 0) {
        QString join;
        // A single condition needs no join word, so FieldJyoin is checked only for two or more.
        if (section.conditionCount > 1) {
            join = section.join.trimmed().toUpper();
            if (join != QLatin1String("AND") && join != QLatin1String("OR"))
                throw AppError(QStringLiteral("条件をつなぐ語 '%1' は AND か OR にして下さい").arg(section.join));
        }
        for (int i = 1; i <= section.conditionCount; ++i) {
            const QString &name = section.fieldNames.at(i - 1);
            QString line;
            if (mode == Mode::Vehicles) {
                // In vehicle mode each FieldName is taken as a complete condition line.
                line = name;
            } else {
                // Only a stored field of the customer table names a column (no memo or picture), so
                // the name is a plain identifier; its value is a parameter of the field's own type.
                db::Field *field = customers.findField(name.trimmed());
                if (!field || field->kind() != db::FieldKind::Data || field->isBlob())
                    throw AppError(QStringLiteral("'%1' は顧客の項目ではありません").arg(name));
                const QString &column = field->fieldName();
                // A null value cannot be matched with "=", so it becomes IS NULL and binds no
                // parameter.
                if (field->isNull()) {
                    line = u'(' + column + QStringLiteral(" IS NULL)");
                } else {
                    // Value1, Value2 … follow the condition's position, so each condition binds
                    // its own name.
                    const QString param = QStringLiteral("Value%1").arg(i);
                    line = u'(' + column + QStringLiteral(" = :") + param + QStringLiteral(") ");
                    statement.setParam(param, field->value());
                }
            }
            if (i > 1)
                line = join + u' ' + line;
            statement.lines.append(line);
        }
        return statement;
    }
    if (!section.school.isEmpty())
        setRange(statement, schoolRange(section.school, today));
    // When both school and period apply, the period's range replaces the school's, because both
    // use FirstDate/LastDate.
    if (section.hasPeriod)
        setRange(statement, periodRange(section.kikan, section.days, today));
    return statement;
}

void showDatesInEra(db::Dataset &rows)
{
    for (db::Field *field : rows.fields()) {
        if (field->dataType() == db::FieldType::Date)
            field->setTextFormat([](const QVariant &value) {
                // Null dates show as empty text rather than being formatted.
                return value.isNull() ? QString() : eradate::format(value.toDate(), QStringLiteral("gg e/m/d"));
            });
    }
}

void run(db::Query &query, const Statement &statement)
{
    // The query is closed before its SQL and parameters change, so the new statement never runs
    // against the old parameters.
    query.close();
    query.setRequestLive(false);
    query.clearSql();
    query.clearParams();
    query.setSql(statement.lines);
    // Placeholder names are compared in upper case, matching setParam's case-insensitive names.
    QSet<QString> used;
    for (const QString &name : query.paramNames())
        used.insert(name.toUpper());
    QSet<QString> set;
    for (const auto &[name, value] : statement.params) {
        if (!used.contains(name.toUpper()))
            throw AppError(QStringLiteral("問い合わせに :%1 がありません").arg(name));
        set.insert(name.toUpper());
    }
    for (const QString &name : query.paramNames()) {
        if (!set.contains(name.toUpper()))
            throw AppError(QStringLiteral("問い合わせの :%1 に値がありません").arg(name));
    }
    for (const auto &[name, value] : statement.params) {
        // Dates go through the date setter so that the parameter gets the date type.
        if (value.typeId() == QMetaType::QDate)
            query.setParamAsDate(name, value.toDate());
        else
            query.setParam(name, value);
    }
    query.open();
}

} // namespace selection
