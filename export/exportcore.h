#pragma once

#include "csvwriter.h"

#include <QList>
#include <QString>

#include <functional>

namespace db {
class Database;
class TableReader;
}

// The export's work without windows: one dataset written as a comma-separated file.
namespace dexcol {

// The values of the reader's current record as they are written: numbers bare (an empty one as
// nothing), every other type quoted (dates "yyyy/mm/dd", flags True/False, memos in full, an empty value
// as ""). Binary fields are written as an empty quoted value.
QList<csv::Value> recordValues(const db::TableReader &reader);

using Progress = std::function<void(int records)>;

// Writes every record of the table, in the table's own order (its primary key), to the file in code
// page 932 with CR LF line ends and no header. The file is written beside the target under a temporary name and renamed over it
// only when it was written and closed completely, so that a failure (a full disk, a character code page
// 932 cannot hold) leaves a previous file as it was. Returns the number of records written; throws
// AppError with a readable message.
int exportTable(db::Database &database, const QString &tableName, const QString &path, const Progress &progress = {});

// The four lines of the result field after an export.
QString summary(const QString &tableName, int records, const QString &outputPath);

} // namespace dexcol
