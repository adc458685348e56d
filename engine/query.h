#pragma once

#include "dataset.h"

// A query: a statement of the program's SQL dialect (sqldialect.h), given as lines, with parameters.
//
// Contract:
// - Parameters are ":Name" in the text. Set them by name (setParam / setParamAsDate / AsString /
//   AsInteger) before open(); a parameter that is not set takes the value of the master data source's
//   field of the same name (setDataSource), otherwise it is null.
// - open() runs a SELECT and makes its rows the dataset. With setRequestLive(true), a statement over one
//   table without DISTINCT, GROUP BY, joins or aggregates gives a live result: its records can be edited,
//   inserted and deleted and the changes go to the table. Any other result is read-only: a snapshot of the
//   rows taken when opened.
// - execSql() runs a statement that yields no rows (UPDATE, INSERT, DELETE, ALTER TABLE, CREATE INDEX)
//   as one transaction and returns the number of changed rows.
// - With a master data source, an open query re-runs whenever the master moves.
// - A changed text closes the query.
namespace db {

class Query : public Dataset {
    Q_OBJECT

public:
    explicit Query(Database *database = nullptr, QObject *parent = nullptr);
    ~Query() override;

    void setSql(const QStringList &lines);
    void setSql(const QString &text);
    void addSql(const QString &line);
    void clearSql();
    QStringList sql() const;
    QString sqlText() const; // the lines joined by line breaks

    QStringList paramNames() const; // as they appear in the text, without ':'
    void setParam(const QString &name, const QVariant &value);
    void setParamAsDate(const QString &name, const QDate &date);
    void setParamAsString(const QString &name, const QString &text);
    void setParamAsInteger(const QString &name, qint32 value);
    QVariant param(const QString &name) const;
    void clearParams();

    void setRequestLive(bool live);
    bool requestLive() const;
    bool isLive() const; // the open result is editable
    void setUniDirectional(bool forwardOnly); // accepted for compatibility; the cursor moves both ways
    bool isUniDirectional() const;

    void setDataSource(DataSource *master);
    DataSource *dataSource() const;

    int execSql();

protected:
    Source openSource() override;
    void closeSource() override;

private:
    void dropTemporary();

    struct Private;
    std::unique_ptr<Private> q;
};

} // namespace db
