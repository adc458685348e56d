#pragma once

#include "dataset.h"

#include <QObject>
#include <QPointer>

// Moves the records of a source dataset (its whole current view) into a destination table, as one
// transaction: after a failure the destination is as it was.
//
// - Copy: the destination is created anew with the source's data fields (names, types, sizes, in order)
//   and receives all its records.
// - Append: the records are added; fields are matched by name.
// - AppendUpdate: a record whose destination primary key exists replaces it, the others are added.
// - Update: only records whose destination primary key exists replace them.
// - Delete: destination records whose primary key matches a source record are deleted.
// The destination may be open; it is refreshed (reopened after a copy).
namespace db {

class Table;

enum class BatchMode { Copy, Append, AppendUpdate, Update, Delete };

class BatchMove : public QObject {
    Q_OBJECT

public:
    explicit BatchMove(QObject *parent = nullptr);

    void setSource(Dataset *source);
    Dataset *source() const;
    void setDestination(Table *destination);
    Table *destination() const;
    void setMode(BatchMode mode);
    BatchMode mode() const;

    // Runs the move and returns the number of source records moved.
    int execute();
    int movedCount() const { return m_movedCount; }

private:
    QPointer<Dataset> m_source;
    QPointer<Table> m_destination;
    BatchMode m_mode = BatchMode::Copy;
    int m_movedCount = 0;
};

} // namespace db
