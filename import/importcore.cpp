/*
 * Holds the import's work without windows: the fixed list of targets, column names read from the
 * INI file, a bounded preview of a CSV file, date parsing with two-digit and era years, conversion
 * by field type and the filling of readings. Importer::run ties these together. It opens the file
 * and starts a transaction, then converts each CSV record by the types of the table's fields
 * through ValueConverter. It fills the reading with readingFor, appends the row, and commits only
 * after the last record.
 */
#include "importcore.h"

#include "appender.h"
#include "csvreader.h"
#include "csvwriter.h"
#include "database.h"
#include "engineerrors.h"
#include "inifile.h"
#include "namereadings.h"
#include "tablereader.h"

#include <QDir>
#include <QFile>

#include <limits>

namespace tramel {

// The list is built once, on the first call. The wizard's list rows and its m_target index into
// this order, and only the customer entry offers renumbering.
const QList<Target> &targets()
{
    static const QList<Target> list = {
        {QStringLiteral("顧客データ"), QStringLiteral("Kokyaku"), QStringLiteral("Kokyaku"), true},
        {QStringLiteral("家族データ"), QStringLiteral("Kazoku"), QStringLiteral("Kazoku"), false},
        {QStringLiteral("自転車籍データ"), QStringLiteral("Bicycle"), QStringLiteral("Bicycle"), false},
        {QStringLiteral("バイク車籍データ"), QStringLiteral("Vova"), QStringLiteral("Vova"), false},
        {QStringLiteral("検付バイク車籍データ"), QStringLiteral("BigBike"), QStringLiteral("BigBike"), false},
        {QStringLiteral("自賠責保険データ"), QStringLiteral("Hoken"), QStringLiteral("Hoken"), false},
    };
    return list;
}

QStringList columnNames(const QString &iniPath, const QString &iniKey)
{
    const IniFile ini(iniPath);
    // A missing key yields the single name "ERROR" instead of an empty list.
    if (!ini.valueExists(QStringLiteral("TableName"), iniKey))
        return {QStringLiteral("ERROR")};
    const QString text = ini.readString(QStringLiteral("TableName"), iniKey);
    // Splitting an empty string gives one empty name, not none; each name is trimmed of
    // surrounding spaces.
    QStringList names = text.split(QLatin1Char(','));
    for (QString &name : names)
        name = name.trimmed();
    return names;
}

namespace {

void openFile(QFile &file)
{
    // Used by both readPreview and Importer::run. An unreadable file becomes an AppError that
    // names the file with native separators and gives the system's reason.
    if (!file.open(QIODevice::ReadOnly))
        throw AppError(QStringLiteral("ファイル %1 を開けません。\n%2")
                           .arg(QDir::toNativeSeparators(file.fileName()), file.errorString()));
}

// Appended to every ImportError message from run(), because the transaction is never committed
// after a failure.
const QString kNothingStored = QStringLiteral("\n\nインポートを中止しました。データは１件も登録されていません。");

} // namespace

Preview readPreview(const QString &path, int maxRows)
{
    QFile file(path);
    openFile(file);
    csv::Reader reader(&file);
    Preview preview;
    QStringList values;
    while (preview.rows.size() < maxRows && reader.next(values))
        preview.rows.append(values);
    // The preview is complete when fewer rows than asked were read, or when one more read finds no
    // record. For example, with maxRows 100 and a file of exactly 100 records, the extra next()
    // returns false, so complete is true.
    preview.complete = preview.rows.size() < maxRows || !reader.next(values);
    return preview;
}

namespace {

QDate shortDate(const QString &value, const QString &original)
{
    // A slash wins over a dash as the separator; a value with neither splits into one part and is
    // refused.
    const QChar separator = value.contains(QLatin1Char('/')) ? QLatin1Char('/') : QLatin1Char('-');
    const QStringList parts = value.split(separator);
    if (parts.size() != 3)
        throw ConversionError::notDate(original);
    int numbers[3];
    for (int i = 0; i < 3; ++i) {
        const QString &p = parts.at(i);
        // Each part must be one to four ASCII digits; signs, spaces and letters are refused.
        bool ok = !p.isEmpty() && p.size() <= 4;
        for (QChar c : p)
            ok = ok && c >= QLatin1Char('0') && c <= QLatin1Char('9');
        if (!ok)
            throw ConversionError::notDate(original);
        numbers[i] = p.toInt();
    }
    int year = numbers[0];
    // One- and two-digit years are widened. If this year is 2025, "30" gives 2030, which is later,
    // so it becomes 1930; "25" stays 2025 and "5" gives 2005.
    if (parts.at(0).size() <= 2) {
        // A two-digit year falls in the hundred years that end with this one.
        const int thisYear = QDate::currentDate().year();
        year += (thisYear / 100) * 100;
        if (year > thisYear)
            year -= 100;
    }
    // QDate rejects impossible days such as February 30, which are reported with the caller's
    // original text.
    const QDate date(year, numbers[1], numbers[2]);
    if (!date.isValid())
        throw ConversionError::notDate(original);
    return date;
}

// Adding this offset to an era year gives the calendar year. The value -1 marks a character that
// is not an era letter, and parseDate also uses this to detect era dates.
int eraOffset(QChar era)
{
    switch (era.unicode()) {
    case 'M': return 1867;
    case 'T': return 1911;
    case 'S': return 1925;
    case 'H': return 1988;
    case 'R': return 2018;
    default: return -1;
    }
}

} // namespace

QDate parseDate(const QString &text)
{
    QString value = text.trimmed();
    bool hasEra = false;
    // An era letter anywhere in the text, in either case, selects the era path. Text with neither
    // an era letter nor a dot goes straight to shortDate.
    for (QChar c : value)
        hasEra = hasEra || eraOffset(c.toUpper()) >= 0;
    if (!hasEra && !value.contains(QLatin1Char('.')))
        return shortDate(value, text);
    value.replace(QLatin1Char('.'), QLatin1Char('/'));
    if (hasEra) {
        value = value.toUpper();
        const int offset = eraOffset(value.at(0));
        // If the first character is not an era letter, the rewrite is skipped and the text goes to
        // shortDate, which refuses the letters it holds.
        if (offset >= 0) {
            // The search starts at index 2 because index 0 is the era letter and index 1 must hold
            // at least one digit of the era year. For "H31.4.30" the text becomes "H31/4/30", the
            // era year is 31, and 31 + 1988 gives "2019/4/30". At most six characters from the
            // slash onward are kept.
            const qsizetype slash = value.indexOf(QLatin1Char('/'), 2);
            if (slash < 0)
                throw ConversionError::notDate(text);
            bool ok = false;
            const int eraYear = value.mid(1, slash - 1).toInt(&ok);
            if (!ok || eraYear < 1)
                throw ConversionError::notDate(text);
            value = QString::number(eraYear + offset) + value.mid(slash, 6);
        }
    }
    return shortDate(value, text);
}

namespace {

// UTF-8 files from other systems write a few characters in the forms of JIS X 0208 that code page 932
// holds in other forms (the wave dash, the minus sign, the dash, cent and pound): store them as code
// page 932 writes them, instead of refusing the file.
QString toCodePage932Forms(const QString &text)
{
    static const std::pair<char16_t, char16_t> forms[] = {
        {u'\u301C', u'\uFF5E'}, {u'\u2212', u'\uFF0D'}, {u'\u2014', u'\u2015'}, {u'\u2016', u'\u2225'},
        {u'\u00A2', u'\uFFE0'}, {u'\u00A3', u'\uFFE1'}, {u'\u00AC', u'\uFFE2'},
    };
    // Returns the code page 932 form of a character, or 0 when it has none. Every source character
    // in the table is at least U+00A2, so smaller characters skip the table.
    const auto formOf = [](char16_t u) -> char16_t {
        if (u >= 0xA2) {
            for (const auto &[from, to] : forms) {
                if (u == from)
                    return to;
            }
        }
        return 0;
    };
    // Finds the first character that needs a change. When there is none, the text is returned as
    // it came, without building a copy.
    qsizetype first = 0;
    while (first < text.size() && formOf(text.at(first).unicode()) == 0)
        ++first;
    if (first == text.size())
        return text;
    QString result = text;
    for (qsizetype i = first; i < result.size(); ++i) {
        if (const char16_t to = formOf(result.at(i).unicode()))
            result[i] = QChar(to);
    }
    return result;
}

// Converts one value of the file by the type of its field.
class ValueConverter {
public:
    // Returns a null QVariant for an empty date, flag, time or date-time value, and for the field
    // types it does not convert. Numbers have no empty case: an empty value fails its parse and
    // throws.
    QVariant convert(db::FieldType type, const QString &value)
    {
        switch (type) {
        case db::FieldType::String:
        case db::FieldType::Memo: {
            // Text is first mapped to its code page 932 forms, so only characters that still have
            // no form are refused.
            const QString text = toCodePage932Forms(value);
            checkEncodable(text);
            return text;
        }
        // Both integer kinds are parsed as 64-bit and then checked against the field's range. For
        // example, 40000 for a SmallInt is refused with the bounds -32768 and 32767 in the
        // message.
        case db::FieldType::Integer:
            return integer(value, std::numeric_limits<qint32>::min(), std::numeric_limits<qint32>::max());
        case db::FieldType::SmallInt:
            return integer(value, -32768, 32767);
        case db::FieldType::Float:
        case db::FieldType::Currency: {
            bool ok = false;
            const double number = value.toDouble(&ok);
            if (!ok)
                throw AppError(QStringLiteral("'%1' は数値ではありません").arg(value));
            return number;
        }
        case db::FieldType::Date:
            return value.isEmpty() ? QVariant() : QVariant(parseDate(value));
        case db::FieldType::Boolean:
            if (value.isEmpty())
                return {};
            // Accepts True or False in any case, and 1 or 0; anything else throws.
            if (value.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0 || value == QLatin1String("1"))
                return true;
            if (value.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0 || value == QLatin1String("0"))
                return false;
            throw AppError(QStringLiteral("'%1' は True でも False でもありません").arg(value));
        // Time and date-time values are passed on as the file's text, without parsing.
        case db::FieldType::Time:
        case db::FieldType::DateTime:
            return value.isEmpty() ? QVariant() : QVariant(value);
        default: // pictures, binary contents, automatic numbers
            return {};
        }
    }

private:
    static qlonglong integer(const QString &value, qint64 min, qint64 max)
    {
        bool ok = false;
        const qint64 number = value.toLongLong(&ok);
        if (!ok)
            throw ConversionError::notInteger(value);
        if (number < min || number > max)
            throw AppError(QStringLiteral("'%1' は %2 から %3 までの整数ではありません").arg(value).arg(min).arg(max));
        return number;
    }

    static void checkEncodable(const QString &value)
    {
        // The whole value is checked first. Only on failure is it walked character by character to
        // name the first character that cannot be encoded.
        if (csv::canEncode(value))
            return;
        for (qsizetype i = 0; i < value.size(); ++i) {
            // A surrogate pair is tested as one character, and the index then skips its low half.
            const qsizetype len = value.at(i).isHighSurrogate() && i + 1 < value.size() ? 2 : 1;
            if (!csv::canEncode(value.mid(i, len)))
                throw AppError(QStringLiteral("「%1」はシフトJIS（コードページ932）で保存できない文字です").arg(value.mid(i, len)));
            i += len - 1;
        }
    }
};

} // namespace

ReadingColumns readingColumns(const QList<db::FieldDef> &fields)
{
    ReadingColumns columns;
    for (int i = 0; i < fields.size(); ++i) {
        // Field names match case-insensitively, and if a name occurs twice the later field wins.
        // The KANA field's size is kept as the byte limit for generated readings.
        if (fields.at(i).name.compare(QLatin1String("NAME"), Qt::CaseInsensitive) == 0) {
            columns.name = i;
        } else if (fields.at(i).name.compare(QLatin1String("KANA"), Qt::CaseInsensitive) == 0) {
            columns.kana = i;
            columns.bytes = fields.at(i).size;
        }
    }
    return columns;
}

ReadingColumns readingColumns(db::Database &database, const QString &tableName)
{
    // Opens a TableReader only for its field list, so this throws whatever opening the table
    // throws; the wizard catches AppError here.
    return readingColumns(db::TableReader(database, tableName).fields());
}

QString readingFor(const QString &name, const QString &fileReading, const ReadingColumns &columns)
{
    const readings::Source *source = readings::source();
    // The file's reading is kept unless all of these hold: there is a source, both columns exist,
    // the file's reading is blank (spaces alone count as blank) and the name is not blank.
    if (!source || !columns.valid() || !fileReading.trimmed().isEmpty() || name.trimmed().isEmpty())
        return fileReading;
    return source->readingOf(name, columns.bytes);
}

Importer::Importer(db::Database &database) : m_database(database) {}

int Importer::run(const ImportJob &job)
{
    QFile file(job.path);
    // The file is opened before the transaction starts, so an unreadable file fails without
    // touching the database.
    openFile(file);

    db::Database::Transaction transaction(m_database);
    db::TableAppender appender(m_database, job.tableName);
    const QList<db::FieldDef> &fields = appender.fields();
    // Only as many target columns are converted as there are both column names and table fields.
    const int columns = int(std::min<qsizetype>(job.columnNames.size(), fields.size()));
    // Only customers are renumbered: in every other table the first column refers to something else
    // (the owner of a family member), which a new number would attach to a stranger.
    const bool renumber = job.renumber && columns > 0 && fields.at(0).type == db::FieldType::Integer
                          && m_database.resolveTable(job.tableName) == QLatin1String("KOKYAKU");
    qint64 nextCode = 1;
    if (renumber) {
        try {
            // New codes continue after the largest code already stored. An empty table (a null
            // max) or a failing query starts them at 1.
            const QVariant largest = m_database.selectValue(
                QStringLiteral("select max(%1) from \"%2\"").arg(fields.at(0).name, m_database.resolveTable(job.tableName)));
            if (!largest.isNull())
                nextCode = largest.toLongLong() + 1;
        } catch (const AppError &) {
            nextCode = 1;
        }
    }

    // Rows without a reading get one from their name; a file without the reading's column too.
    const ReadingColumns reading = readingColumns(fields);
    const bool fillReadings = reading.valid() && readings::source() != nullptr;
    // When readings are filled, the record is padded with nulls up to the KANA column even if
    // fewer columns are converted. For example, 5 columns with KANA at index 7 give a record of 8
    // values.
    const int recordSize = fillReadings ? std::max(columns, reading.kana + 1) : columns;

    csv::Reader reader(&file);
    ValueConverter converter;
    QStringList values;
    QVariantList record;
    int rows = 0;
    int column = 0;
    try {
        while (reader.next(values)) {
            ++rows;
            record.clear();
            for (column = 1; column <= columns; ++column) {
                const int i = column - 1;
                // With renumbering, the first target column takes the next code, and the file's
                // own value there is never read or converted.
                if (i == 0 && renumber) {
                    record.append(nextCode++);
                    continue;
                }
                // columnOrder maps target column i to a file column, and past its end the file's
                // own order is used. A file column that the row lacks gives null.
                const int source = i < job.columnOrder.size() ? job.columnOrder.at(i) : i;
                record.append(source >= 0 && source < values.size() ? converter.convert(fields.at(i).type, values.at(source))
                                                                   : QVariant());
            }
            // Reset so that a failure in padding, the reading fill or append() is reported for the
            // record as a whole (column 0).
            column = 0;
            while (record.size() < recordSize)
                record.append(QVariant());
            // The reading is filled only when the name column is among the converted ones, and it
            // is built from the converted name and reading values.
            if (fillReadings && reading.name < columns)
                record[reading.kana] = readingFor(record.at(reading.name).toString(), record.at(reading.kana).toString(), reading);
            appender.append(record);
            // Progress is reported every 1000 stored rows with the reader's byte position, and
            // once more after the commit.
            if (m_progress && rows % 1000 == 0)
                m_progress(rows, reader.position());
        }
    } catch (const csv::FormatError &e) {
        // A broken CSV record reports the line that the format error names, and no column.
        throw ImportError(e.message() + kNothingStored, rows, e.line(), 0);
    } catch (const AppError &e) {
        const int line = reader.lineNumber();
        if (column > 0) {
            // column is 1-based and never above columns, which is at most columnNames.size(), so
            // this lookup stays in range.
            const QString name = job.columnNames.at(column - 1);
            throw ImportError(QStringLiteral("%1 行目 %2 列目「%3」の値を取り込めません。\n%4").arg(line).arg(column).arg(name, e.message())
                                  + kNothingStored,
                              rows, line, column);
        }
        throw ImportError(QStringLiteral("%1 行目のデータを登録できません。\n%2").arg(line).arg(e.message()) + kNothingStored,
                          rows, line, 0);
    }
    // Reached only when every record was appended; any exception above leaves before this commit.
    transaction.commit();
    if (m_progress)
        m_progress(rows, reader.position());
    return rows;
}

} // namespace tramel
