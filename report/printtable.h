#pragma once

#include "lrpagemodel.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <memory>

namespace db {
class Database;
}

// The print work table Print.DB as the report windows read it: records in the order the program wrote
// them (SQLite's row id, see the table's definition in the engine's catalogue), read a page at a time
// by statements that end at once, so that neither the size of the table nor an open preview holds
// anything: showing the first page reads that page only, printing all reads on after the last row id.
//
// The label windows put blank labels at the head of the table for a partly used sheet; the table keeps
// the row ids of the blanks it inserted and removes exactly those, never a record because of what it
// holds. Its destructor removes any that are left.
class PrintTable : public LRRecordSource {
public:
    // Opens Print.DB in the database of the alias ("Vova", "DadaVira"). Throws AppError when the
    // database or the table cannot be opened.
    explicit PrintTable(const QString &aliasName);
    ~PrintTable() override;

    static QString tableFileName() { return QStringLiteral("Print.DB"); }

    QStringList fieldNames() const { return m_fields; }
    bool hasField(const QString &name) const { return fieldIndex(name) >= 0; }
    int fieldIndex(const QString &name) const; // -1 when absent
    // Throws FieldNotFoundError "Print.DB の項目 'NAME' が見つかりません" for the first absent field.
    void requireFields(const QStringList &names) const;

    // Records come a page at a time; a report sets the number its page takes.
    void setPageSize(int records);

    int recordCount() const override; // counted once and kept until the table changes
    void moveTo(int recordNo) override;
    bool hasRecord(int recordNo) const override;
    int currentRecord() const { return m_current; }
    bool eof() const; // past the last record
    void next() { ++m_current; }
    // A value of the current record: null for an empty value, a missing field or past the end.
    QVariant value(int fieldIndex) const;
    QString text(int fieldIndex) const { return value(fieldIndex).toString(); }

    // Puts count blank records (ID 1, every other field empty) before the first record.
    void insertBlanks(int count);
    // Removes the blank records inserted here.
    void removeBlanks();
    int blankCount() const { return int(m_blanks.size()); }

private:
    struct Row {
        qint64 rowId;
        QList<QVariant> values;
    };
    // Makes sure the page holding record recordNo is read; false when there is no such record.
    bool load(int recordNo) const;
    void readRows(const QString &condition, const QVariantList &binds) const;
    void changed();

    std::unique_ptr<db::Database> m_database;
    QString m_table; // quoted name of the table inside the database
    QStringList m_fields;
    int m_pageSize = 64;
    int m_current = 1;
    mutable int m_count = -1;
    mutable int m_cacheFirst = 1; // record number of m_rows[0]
    mutable QList<Row> m_rows;
    mutable bool m_atEnd = false;  // the cached rows reach the end of the table
    mutable bool m_loaded = false; // m_rows holds what was read at m_cacheFirst
    QList<qint64> m_blanks;
};
