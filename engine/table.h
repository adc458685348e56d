#pragma once

#include "dataset.h"

// A table of a database, addressed by its file name in any spelling ("KOKYAKU.DB", "Kazoku.db", "VOVA").
//
// Contract:
// - Records come in primary key order, or in the order of the chosen index (setIndexName) or fields
//   (setIndexFieldNames, ';'-separated); changing the order keeps the current record.
// - A detail table (setMasterSource) shows only the records whose detail fields equal the master's
//   current values, follows the master as it moves, is empty while the master is empty or inserting, and
//   gives a new record the master's values. A lookup view (setFollowsNewMasterRecord) follows the values
//   of the master's new record instead, as they are written, so an insert shows the record it refers to.
// - findKey() looks for an exact match of the current order's leading fields; findNearest() moves to the
//   first record at or after the values.
// - emptyTable() and the structure are also reachable on a closed table.
namespace db {

class Table : public Dataset {
    Q_OBJECT

public:
    explicit Table(Database *database = nullptr, QObject *parent = nullptr);
    ~Table() override;

    void setTableName(const QString &tableName); // only while closed
    QString tableName() const;                   // as set
    bool exists() const;                         // the database has the table

    void setReadOnly(bool readOnly);
    bool isReadOnly() const;

    // Order
    void setIndexName(const QString &indexName); // empty: primary key order
    QString indexName() const;
    void setIndexFieldNames(const QString &fieldNames);
    QString indexFieldNames() const;
    QList<IndexInfo> indexes() const; // the primary key first
    QStringList orderFields() const;  // the fields of the current order

    bool findKey(const QVariantList &values);
    void findNearest(const QVariantList &values);

    // Master-detail: detailFields default to the master field names.
    void setMasterSource(DataSource *master, const QString &masterFields, const QString &detailFields = {});
    DataSource *masterSource() const;
    QString masterFields() const;
    // While the master inserts, show the records that equal the link values of its new record (a
    // vehicle's owner) rather than none. Off by default.
    void setFollowsNewMasterRecord(bool follows);
    bool followsNewMasterRecord() const;

    // Removes every record (one transaction); the table may be open.
    void emptyTable();

protected:
    Source openSource() override;
    QString linkCondition(QVariantMap *params) const override;
    void applyLink() override;

private:
    QStringList orderBy() const; // the order's expressions, row id order left out
    void setOrder(const QString &indexName, const QString &fieldNames);

    struct Private;
    std::unique_ptr<Private> t;
};

} // namespace db
