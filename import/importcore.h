#pragma once

#include "catalogue.h"
#include "errors.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

namespace db {
class Database;
}

// The import wizard's work without any window: the six kinds of data, their column names, the preview of
// a file, the conversion of values by field type and the appending of a file's rows to a table.
namespace tramel {

// One kind of data the wizard imports.
struct Target {
    QString caption;   // shown in the list: "顧客データ"
    QString iniKey;    // key of the column names in Vova.INI section TableName: "Kokyaku"
    QString tableName; // the table that receives the rows: "Kokyaku"
    // The first column may be replaced by new customer codes. Only for customers: the first column of
    // family members is the code of the customer they belong to, which must stay as it is.
    bool offersRenumbering = false;
};

// The six kinds, in the order of the wizard's list.
const QList<Target> &targets();

// The column names of a target from the INI file's section TableName (comma-separated, in the order of
// the table's fields); the single name "ERROR" when the key is missing.
QStringList columnNames(const QString &iniPath, const QString &iniKey);

// The first records of a file, as many as asked for; `complete` tells whether that was the whole file.
// Throws AppError for a file that cannot be opened or read, csv::FormatError for a broken record.
struct Preview {
    QList<QStringList> rows;
    bool complete = true;
};
Preview readPreview(const QString &path, int maxRows);

// A date of the file: "yyyy/m/d", "yyyy.m.d", or an era date (M, T, S, H, R and the era year, then month
// and day after "/" or "."). Throws ConversionError::notDate for anything else.
QDate parseDate(const QString &text);

// A value that does not fit its field. The message names the line of the file and the column.
class ImportError : public AppError {
public:
    ImportError(QString message, int row, int line, int column)
        : AppError(std::move(message)), m_row(row), m_line(line), m_column(column) {}
    int row() const { return m_row; }       // 1-based record of the file
    int line() const { return m_line; }     // 1-based line of the file where the record begins
    int column() const { return m_column; } // 1-based target column; 0 when the record as a whole failed

private:
    int m_row;
    int m_line;
    int m_column;
};

// Customers and family members take a reading (KANA) from their name (NAME) where the file gives none,
// from the source the program installed (platform/namereadings.h); without one they stay empty.
// The target columns of the name and the reading and the reading's byte size; -1 for a table without them.
struct ReadingColumns {
    int name = -1;
    int kana = -1;
    int bytes = 0;
    bool valid() const { return name >= 0 && kana >= 0; }
};
ReadingColumns readingColumns(const QList<db::FieldDef> &fields);
ReadingColumns readingColumns(db::Database &database, const QString &tableName);
// The reading a row gets: the name's reading when the file's reading is empty and there is a source;
// else the file's reading as it is.
QString readingFor(const QString &name, const QString &fileReading, const ReadingColumns &columns);

struct ImportJob {
    QString path;              // the CSV file
    QString tableName;         // the receiving table
    QStringList columnNames;   // one per target column, in the table's field order
    // Target column i takes the file's column columnOrder[i] (0-based); empty: the file's order.
    QList<int> columnOrder;
    bool renumber = false;     // give the rows new customer codes instead of the first column's
};

// Appends every record of a file to a table as one transaction: either every row is stored, or, after
// any failure, none. Rows are converted by the type of their target field:
// text (cut at the field's byte size at a whole character; characters that code page 932 cannot hold
// are refused), 32-bit and 16-bit integers (range checked), floating point, money, dates (parseDate),
// memo; logical "True"/"False". Pictures and other binary fields receive nothing. An empty reading of a
// customer or family member is filled from the name (readingFor).
class Importer {
public:
    using Progress = std::function<void(int rows, qint64 bytesRead)>;

    explicit Importer(db::Database &database);

    // Called now and then during run() with the records stored so far.
    void setProgress(Progress progress) { m_progress = std::move(progress); }

    // Returns the number of records appended. Throws ImportError for a value or record that fails (the
    // table is then as it was) and AppError for a file that cannot be read.
    int run(const ImportJob &job);

private:
    db::Database &m_database;
    Progress m_progress;
};

} // namespace tramel
