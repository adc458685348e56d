/*
 * Turns a table into CSV. recordValues maps the reader's current record to csv::Value items by
 * field type, and exportTable reads every record through a TableReader and writes each one with
 * csv::Writer into a QSaveFile. summary builds the result text. A failure during the write cancels
 * the save file, so the target is replaced only by commit().
 */
#include "exportcore.h"

#include "tablereader.h"

#include <QDir>
#include <QSaveFile>

namespace dexcol {

namespace {

// These are the field types written bare instead of quoted; recordValues uses them to choose
// between number formatting and text.
bool isNumeric(db::FieldType type)
{
    switch (type) {
    case db::FieldType::Integer:
    case db::FieldType::SmallInt:
    case db::FieldType::Float:
    case db::FieldType::Currency:
    case db::FieldType::AutoInc:
        return true;
    default:
        return false;
    }
}

} // namespace

QList<csv::Value> recordValues(const db::TableReader &reader)
{
    QList<csv::Value> values;
    const QList<db::FieldDef> &fields = reader.fields();
    values.reserve(fields.size());
    for (int i = 0; i < fields.size(); ++i) {
        const db::FieldType type = fields.at(i).type;
        if (isNumeric(type)) {
            // A null number becomes an empty bare value, so the column stays empty instead of
            // showing 0. Float and money values keep 15 significant digits with 'g', so 1234.5
            // gives "1234.5".
            if (reader.isNull(i))
                values.append(csv::Value::bare(QString()));
            else if (type == db::FieldType::Float || type == db::FieldType::Currency)
                values.append(csv::Value::bare(QString::number(reader.number(i), 'g', 15)));
            else
                values.append(csv::Value::bare(QString::number(reader.integer(i))));
        } else if (type == db::FieldType::Graphic || type == db::FieldType::Blob) {
            values.append(csv::Value::quote(QString()));
        } else {
            values.append(csv::Value::quote(reader.text(i)));
        }
    }
    return values;
}

int exportTable(db::Database &database, const QString &tableName, const QString &path, const Progress &progress)
{
    const QString shownPath = QDir::toNativeSeparators(path);
    QSaveFile file(path);
    // With the fallback off, a save file that cannot create its temporary file fails at open()
    // instead of writing over the target directly.
    file.setDirectWriteFallback(false);
    if (!file.open(QIODevice::WriteOnly))
        throw AppError(QStringLiteral("出力ファイル %1 を作成できません。\n%2").arg(shownPath, file.errorString()));

    csv::Writer writer(&file);
    int records = 0;
    try {
        db::TableReader reader(database, tableName);
        while (reader.next()) {
            // An encoding failure is reported with a 1-based record number (records counts only
            // those already written) and the name of the field at the failing value's index.
            try {
                writer.writeRecord(recordValues(reader));
            } catch (const csv::EncodingError &e) {
                throw AppError(QStringLiteral("%1 件目のレコードの %2 を出力できません。\n%3")
                                   .arg(records + 1)
                                   .arg(reader.fields().at(e.valueIndex()).name, e.message()));
            }
            ++records;
            if (progress && records % 1000 == 0)
                progress(records);
        }
        writer.flush();
    } catch (const AppError &e) {
        // Discards the temporary file and leaves the target as it was. The reader is built inside
        // the try, so a table that cannot be opened ends the same way.
        file.cancelWriting();
        throw AppError(e.message() + QStringLiteral("\n\n出力を中止しました。%1 は変更されていません。").arg(shownPath));
    }
    if (!file.commit())
        throw AppError(QStringLiteral("出力ファイル %1 を書き込めませんでした（ディスクの空きが足りない可能性があります）。\n%2\n\n"
                                      "出力を中止しました。%1 は変更されていません。")
                           .arg(shownPath, file.errorString()));
    if (progress)
        progress(records);
    return records;
}

QString summary(const QString &tableName, int records, const QString &outputPath)
{
    return QStringLiteral("テーブル名       →  ") + tableName + QLatin1Char('\n') + QStringLiteral("総レコード数     →  ")
           + QString::number(records) + QLatin1Char('\n') + QStringLiteral("出力ファイル名  →  ")
           + QDir::toNativeSeparators(outputPath) + QLatin1Char('\n') + QStringLiteral("出力結果 ＯＫ");
}

} // namespace dexcol
