#pragma once

#include <QString>

#include <functional>

// The program's SQL dialect, translated to SQLite. Callers write statements as the shop's program and its
// INI files do; the engine translates them before running them:
//
//   "KOKYAKU.DB" / "Kokyaku.db" / KOKYAKU    -> "KOKYAKU"          (double-quoted table file names)
//   Like "%山%"                               -> Like '%山%'        (double-quoted string literals)
//   cast("10" as Integer)                     -> bike_integer('10') (fails for a text that is no integer)
//   cast("2001/02/03" as Date)                -> bike_date('2001/02/03') -> '2001-02-03'
//   d."SIZE"                                   -> d."SIZE"           (quoted column names stay columns)
//   ALTER TABLE "Info.DB" ADD X CHAR(1)        -> ALTER TABLE "INFO" ADD COLUMN X CHAR(1)
//   CREATE INDEX X ON "Info.DB" (X)            -> CREATE INDEX "INFO.X" ON "INFO" (X)
//   DROP INDEX "Info.DB".X                     -> DROP INDEX "INFO.X"
// ":Name" parameters, IS NULL, DISTINCT, joins, ORDER BY, GROUP BY, IN (SELECT ...), UPDATE, max() and a
// trailing ";" pass through. ALTER TABLE ... DROP X is recognised here and carried out by the Database
// (dropping the column's indexes first).
namespace db::sql {

// Maps a table name as written (without quotes) to the database's name, or empty when it names no table.
using TableResolver = std::function<QString(const QString &name)>;

enum class StatementKind { Select, Update, Insert, Delete, AlterAdd, AlterDrop, CreateIndex, DropIndex, Other };

struct Translation {
    QString sql;               // SQLite text
    StatementKind kind = StatementKind::Other;
    QString table;             // the statement's (first) table, database name
    QString column;            // AlterAdd / AlterDrop: the column; CreateIndex / DropIndex: the index name
};

// Throws SqlError for an unterminated quote.
Translation translate(const QString &statement, const TableResolver &resolveTable);

// The SQLite name of a secondary index: the table's name, ".", the index's own name.
QString indexSqlName(const QString &table, const QString &indexName);

// A SELECT over exactly one table without DISTINCT, GROUP BY, HAVING, UNION, joins or aggregates, split
// into its parts; ok == false otherwise. Works on translated text.
struct SimpleSelect {
    bool ok = false;
    QString selectList; // "*" or the columns as written
    QString table;      // as written in the translated text ("\"KAZOKU\"" or KAZOKU)
    QString alias;
    QString where;
    QString orderBy;
};
SimpleSelect parseSimpleSelect(const QString &translatedSql);

} // namespace db::sql
