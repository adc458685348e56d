#pragma once

#include "fieldtype.h"

#include <QList>
#include <QString>
#include <QStringList>

// The shop's tables as data: every table with its file name, its fields in order, its primary key and its
// named secondary indexes. The engine creates databases from it, and callers look tables up by any
// spelling of their file name.
//
//   const db::TableDef *kokyaku = db::catalogue::find("Kokyaku.db");  // same as "KOKYAKU", "KOKYAKU.DB"
//   db::catalogue::createDatabaseFolder(folder);                        // every shop table, empty
struct sqlite3;

namespace db {

struct FieldDef {
    QString name;
    FieldType type = FieldType::Unknown;
    int size = 0;          // bytes for String and Memo
    bool required = false; // declared NOT NULL
};

struct IndexDef {
    QString name; // empty for the primary key
    QStringList fields;
    bool primary = false;
    bool unique = false;
};

struct TableDef {
    QString fileName; // as the program spells it: "KOKYAKU.DB", "Kazoku.db", "VOVA.db" ...
    QList<FieldDef> fields;
    QList<IndexDef> indexes; // the primary key first, when there is one

    // The table's name inside the database: the file name without extension, upper-case ("KAZOKU").
    QString name() const;
    const FieldDef *field(const QString &fieldName) const; // case-insensitive; nullptr when missing
    const IndexDef *primaryKey() const;                    // nullptr when the table has none
};

// The normalised table name of any spelling: "Kokyaku.db", "\"KOKYAKU.DB\"", "kokyaku" -> "KOKYAKU".
QString normaliseTableName(const QString &spelling);

// The SQL that creates the table and its indexes in an empty database, one statement per entry.
QStringList createStatements(const TableDef &table);

namespace catalogue {

// Every table of the shop's database (not ZIP.DB), in the order of the table list.
const QList<TableDef> &shopTables();
// ZIP.DB, the only table of the postal-code dictionary's database (alias Zip).
const TableDef &zipTable();
// The shop's table or ZIP.DB by any spelling of its name; nullptr when the catalogue has no such table.
const TableDef *find(const QString &tableName);

// Rebuilds the tables of an open shop database whose fields are declared narrower than the catalogue's
// (IDImage.db's ID was once 16-bit), keeping every record. A table that is missing or already as the
// catalogue declares it is left alone. Throws DatabaseError when the rebuild fails (nothing changed).
void widenNarrowFields(sqlite3 *connection);

enum class Content { ShopTables, ZipDictionary };

// Creates the folder (when missing) and in it a complete database with the empty tables of the content.
// Fails with DatabaseError when the folder already holds a database, or cannot be written.
void createDatabaseFolder(const QString &folder, Content content = Content::ShopTables);

} // namespace catalogue
} // namespace db
