#include "exportcore.h"

#include "dataset.h"

#include <QDir>
#include <QSaveFile>

namespace dexcol {

namespace {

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

// Restores the dataset's display updates however the export ends.
class ControlsDisabled {
public:
    explicit ControlsDisabled(db::Dataset &dataset) : m_dataset(dataset) { m_dataset.disableControls(); }
    ~ControlsDisabled() { m_dataset.enableControls(); }
    ControlsDisabled(const ControlsDisabled &) = delete;
    ControlsDisabled &operator=(const ControlsDisabled &) = delete;

private:
    db::Dataset &m_dataset;
};

} // namespace

QList<csv::Value> recordValues(const db::Dataset &dataset)
{
    QList<csv::Value> values;
    values.reserve(dataset.fieldCount());
    for (db::Field *field : dataset.fields()) {
        if (field->kind() != db::FieldKind::Data)
            continue;
        const db::FieldType type = field->dataType();
        if (isNumeric(type)) {
            if (field->isNull())
                values.append(csv::Value::bare(QString()));
            else if (type == db::FieldType::Float || type == db::FieldType::Currency)
                values.append(csv::Value::bare(QString::number(field->asFloat(), 'g', 15)));
            else
                values.append(csv::Value::bare(QString::number(field->asInteger())));
        } else if (type == db::FieldType::Graphic || type == db::FieldType::Blob) {
            values.append(csv::Value::quote(QString()));
        } else {
            values.append(csv::Value::quote(field->asString()));
        }
    }
    return values;
}

int exportDataset(db::Dataset &dataset, const QString &path, const Progress &progress)
{
    const QString shownPath = QDir::toNativeSeparators(path);
    QSaveFile file(path);
    file.setDirectWriteFallback(false);
    if (!file.open(QIODevice::WriteOnly))
        throw AppError(QStringLiteral("出力ファイル %1 を作成できません。\n%2").arg(shownPath, file.errorString()));

    csv::Writer writer(&file);
    int records = 0;
    {
        ControlsDisabled quiet(dataset);
        try {
            for (dataset.first(); !dataset.isEmpty() && !dataset.eof(); dataset.next()) {
                try {
                    writer.writeRecord(recordValues(dataset));
                } catch (const csv::EncodingError &e) {
                    int index = 0;
                    QString name;
                    for (db::Field *field : dataset.fields()) {
                        if (field->kind() == db::FieldKind::Data && index++ == e.valueIndex())
                            name = field->fieldName();
                    }
                    throw AppError(QStringLiteral("%1 件目のレコードの %2 を出力できません。\n%3")
                                       .arg(records + 1)
                                       .arg(name, e.message()));
                }
                ++records;
                if (progress && records % 1000 == 0)
                    progress(records);
                if (dataset.recNo() >= dataset.recordCount())
                    break;
            }
            writer.flush();
        } catch (const AppError &e) {
            file.cancelWriting();
            throw AppError(e.message() + QStringLiteral("\n\n出力を中止しました。%1 は変更されていません。").arg(shownPath));
        }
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
