/*
 * Describes the shop's tables and the postal-code table as TableDef data built by small field
 * helpers. It turns each definition into CREATE statements and looks tables up by a normalised
 * spelling. shopTables and zipTable are built once as function-local statics; find and
 * widenNarrowFields walk them. widenNarrowFields rebuilds, on an open connection, tables whose
 * integer columns were declared 16-bit. createDatabaseFolder opens a Database in a temporary
 * folder inside the target and runs every createStatements entry in one transaction. It closes so
 * the log is merged, then renames the finished file into place and syncs the folder.
 */
#include "catalogue.h"

#include "database.h"
#include "engineerrors.h"
#include "sqldialect.h"
#include "sqlite_p.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

namespace db {

namespace {

// Makes a rename in the folder durable.
void syncFolder(const QString &folder)
{
    // The folder is opened as a directory so its entry can be flushed with fsync. When it cannot
    // be opened nothing happens, and the rename stands without the sync.
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

// Field builders in FieldDef's order (name, type, size, required); size stays 0 for types other
// than String and Memo, and required defaults to false.
FieldDef integer(const char *name, bool required = false) { return {QString::fromLatin1(name), FieldType::Integer, 0, required}; }
FieldDef smallInt(const char *name) { return {QString::fromLatin1(name), FieldType::SmallInt, 0, false}; }
FieldDef text(const char *name, int size, bool required = false)
{
    return {QString::fromLatin1(name), FieldType::String, size, required};
}
FieldDef date(const char *name, bool required = false) { return {QString::fromLatin1(name), FieldType::Date, 0, required}; }
FieldDef memo(const char *name) { return {QString::fromLatin1(name), FieldType::Memo, 60, false}; }
FieldDef graphic(const char *name) { return {QString::fromLatin1(name), FieldType::Graphic, 0, false}; }
// A flag is a one-byte String.
FieldDef flag(const char *name) { return text(name, 1); }

// In IndexDef's order (name, fields, primary, unique): the primary key is unnamed and unique, a
// secondary index is named and not unique.
IndexDef primary(QStringList fields) { return {QString(), std::move(fields), true, true}; }
IndexDef secondary(const char *name, QStringList fields) { return {QString::fromLatin1(name), std::move(fields), false, false}; }

// Shared by HOKEN.DB and DELHOKEN.DB, so both have the same fields in the same order; only their
// indexes differ.
QList<FieldDef> policyFields()
{
    return {text("SHOUMEI_NO", 12), text("SYARYOU_NO", 16), text("SYATAI_NO", 14), integer("ID"),
            smallInt("HC_CODE"), date("HOKEN_START", true), date("HOKEN_END", true), date("CONT_DATE", true)};
}

// The order of appends is the order shopTables returns and Database::tableNames lists. Each
// table's primary key is put first in its index list.
QList<TableDef> buildShopTables()
{
    QList<TableDef> tables;
    tables.append({QStringLiteral("KOKYAKU.DB"),
                   {integer("ID"), text("NAME", 32, true), text("KANA", 32), date("BIRTHDAY"), text("POST_CODE", 8),
                    text("ADDRESS1", 60), text("ADDRESS2", 40), text("TEL", 12), text("FAX", 12),
                    text("CARRY_TEL", 14), text("COMPANY", 30), text("COMP_POST_CODE", 8),
                    text("COMPANY_ADDRESS", 50), text("COMPANY_TEL", 12), date("RGIST_DATE"), memo("MEMO"),
                    text("MAIL_ADDRESS", 50), text("SYOKUGYOU", 12)},
                   {primary({QStringLiteral("ID")})}});
    // A key of two fields, declared in this order in the PRIMARY KEY clause.
    tables.append({QStringLiteral("Kazoku.db"),
                   {integer("ID"), integer("KAZOKU_NO"), text("NAME", 16, true), text("KANA", 16), date("BIRTHDAY"),
                    text("ZOKUGARA", 4), memo("MEMO")},
                   {primary({QStringLiteral("ID"), QStringLiteral("KAZOKU_NO")})}});
    tables.append({QStringLiteral("VOVA.db"),
                   {text("SYARYOU_NO", 16), text("SYASEKI_NO", 16, true), text("SYATAI_NO", 14), integer("ID"),
                    date("TOUROKU_DATE", true), text("MAKER", 20), text("SHAMEI", 20), text("COLOR", 10),
                    text("SYASYUBETU", 8), text("SINKOSYA", 4), date("HAISYA_DATE")},
                   {primary({QStringLiteral("SYARYOU_NO")}), secondary("ID", {QStringLiteral("ID")})}});
    tables.append({QStringLiteral("BICYCLE.DB"),
                   {text("TOUROKU_NO", 16, true), text("SYATAI_NO", 14), integer("ID"), date("TOUROKU_DATE"),
                    text("MAKER", 20), text("SHAMEI", 20), text("COLOR", 10), text("SYASHUBETU", 8), smallInt("SIZE")},
                   {primary({QStringLiteral("TOUROKU_NO")}), secondary("ID", {QStringLiteral("ID")})}});
    tables.append({QStringLiteral("BIGBIKE.db"),
                   {text("SYATAI_NO", 14, true), text("SYARYOU_NO", 20, true), integer("ID"),
                    date("TOUROKU_DATE", true), text("START_YEAR_MON", 9), text("MAKER", 20), text("SHAMEI", 20),
                    date("SYAKEN_DATE"), date("HAISYA_DATE"), text("E_KEISIKI", 10), text("SINKOSYA", 4)},
                   {primary({QStringLiteral("SYATAI_NO")}), secondary("ID", {QStringLiteral("ID")})}});
    tables.append({QStringLiteral("HOKEN.DB"), policyFields(),
                   {primary({QStringLiteral("SHOUMEI_NO")}), secondary("SYARYOU_NO", {QStringLiteral("SYARYOU_NO")})}});
    tables.append({QStringLiteral("DELHOKEN.DB"), policyFields(), {primary({QStringLiteral("SHOUMEI_NO")})}});
    tables.append({QStringLiteral("INFO.DB"),
                   {integer("ID"), flag("BB_Syumi"), flag("BB_Work"), flag("BB_Family"), flag("SB_Syumi"),
                    flag("SB_Work"), flag("SB_Family"), flag("BY_Syumi"), flag("BY_Work"), flag("BY_Family"),
                    flag("Nenga")},
                   {primary({QStringLiteral("ID")})}});
    tables.append({QStringLiteral("MAKER.DB"),
                   {smallInt("M_CODE"), text("MAKER", 20, true), text("AGN_GOODS", 12, true), text("AGENT", 30),
                    text("AGN_CHARGE", 14), text("M_POST_CODE", 8), text("AGN_ADDRESS", 50), text("AGN_TEL", 12),
                    text("AGN_FAX", 12), memo("MEMO")},
                   {primary({QStringLiteral("M_CODE")})}});
    tables.append({QStringLiteral("HOKEN_CONP.DB"),
                   {smallInt("HC_CODE"), text("H_CONPANY", 30, true), text("H_AGENT", 30), text("AGN_CHAGE", 14),
                    text("AGN_POST_CODE", 8), text("AGN_ADDRESS", 50), text("AGN_TEL", 12), text("AGN_FAX", 12)},
                   {primary({QStringLiteral("HC_CODE")})}});
    // No indexes at all, so its CREATE TABLE gets no PRIMARY KEY clause and createStatements
    // yields one statement.
    tables.append({QStringLiteral("Zokugara.db"), {text("ZOKUGARA", 4)}, {}});
    // The customer's ID is a full integer here as everywhere else (older files declared it 16-bit and
    // are widened when opened, see widenNarrowFields).
    tables.append({QStringLiteral("IDImage.db"), {integer("ID"), text("PATH", 60), graphic("Image")},
                   {primary({QStringLiteral("ID")})}});
    // The print work table is re-created from the dataset to print before every print; this is only the
    // shape it has in a fresh database. It has no key: its order is SQLite's row id, which the copying
    // batch move gives in the order of the dataset it copies, and the print module reads it by that key
    // (ORDER BY rowid) and puts blank labels before the first row with smaller row ids.
    tables.append({QStringLiteral("Print.DB"), {integer("ID")}, {}});
    return tables;
}

} // namespace

// Normalised from the file name: "Kazoku.db" gives "KAZOKU".
QString TableDef::name() const { return normaliseTableName(fileName); }

// Returns a pointer into this definition's field list, valid while the definition lives unchanged;
// the first case-insensitive match wins.
const FieldDef *TableDef::field(const QString &fieldName) const
{
    for (const FieldDef &f : fields) {
        if (f.name.compare(fieldName, Qt::CaseInsensitive) == 0)
            return &f;
    }
    return nullptr;
}

// The first index marked primary.
const IndexDef *TableDef::primaryKey() const
{
    for (const IndexDef &index : indexes) {
        if (index.primary)
            return &index;
    }
    return nullptr;
}

// Traced: a spelling of "C:\data\Kokyaku.db" wrapped in quotes and spaces is trimmed and unquoted.
// The last segment after '/' and then after '\' is Kokyaku.db. The ".DB" ending is chopped and the
// rest upper-cased: KOKYAKU. Other endings stay: "x.txt" gives "X.TXT".
QString normaliseTableName(const QString &spelling)
{
    QString name = spelling.trimmed();
    // Only one outer pair of quotes is removed, and only when both ends have one; a lone quote
    // character stays as it is.
    if (name.size() >= 2 && name.startsWith(QLatin1Char('"')) && name.endsWith(QLatin1Char('"')))
        name = name.mid(1, name.size() - 2);
    // A path to a table file names the table by its file name.
    name = name.section(QLatin1Char('/'), -1).section(QLatin1Char('\\'), -1);
    if (name.endsWith(QLatin1String(".DB"), Qt::CaseInsensitive))
        name.chop(3);
    return name.toUpper();
}

// The first entry is always the CREATE TABLE and the rest are the secondary indexes;
// widenNarrowFields relies on that order.
QStringList createStatements(const TableDef &table)
{
    using detail::quoteIdentifier;
    QStringList columns;
    for (const FieldDef &field : table.fields) {
        QString column = quoteIdentifier(field.name) + QLatin1Char(' ') + declarationOf(field.type, field.size);
        if (field.required)
            column += QLatin1String(" NOT NULL");
        columns.append(column);
    }
    // The key becomes a table constraint after the columns, listing its fields in their defined
    // order.
    if (const IndexDef *key = table.primaryKey()) {
        QStringList keyFields;
        for (const QString &f : key->fields)
            keyFields.append(quoteIdentifier(f));
        columns.append(QStringLiteral("PRIMARY KEY (%1)").arg(keyFields.join(QLatin1String(", "))));
    }
    QStringList statements;
    statements.append(QStringLiteral("CREATE TABLE %1 (%2)")
                          .arg(quoteIdentifier(table.name()), columns.join(QLatin1String(", "))));
    // The primary key is already part of CREATE TABLE, so only the other indexes become CREATE
    // INDEX statements.
    for (const IndexDef &index : table.indexes) {
        if (index.primary)
            continue;
        QStringList fields;
        for (const QString &f : index.fields)
            fields.append(quoteIdentifier(f));
        // The SQL name of each index comes from sql::indexSqlName on the table and index names, so
        // the same definition always yields the same index names.
        statements.append(QStringLiteral("CREATE %1INDEX %2 ON %3 (%4)")
                              .arg(index.unique ? QStringLiteral("UNIQUE ") : QString(),
                                   quoteIdentifier(sql::indexSqlName(table.name(), index.name)),
                                   quoteIdentifier(table.name()), fields.join(QLatin1String(", "))));
    }
    return statements;
}

namespace catalogue {

const QList<TableDef> &shopTables()
{
    // Built on the first call and kept for the program's life, so pointers and references into it
    // stay valid.
    static const QList<TableDef> tables = buildShopTables();
    return tables;
}

const TableDef &zipTable()
{
    // Unlike the shop tables, this one has no primary key, only two secondary indexes.
    static const TableDef zip{QStringLiteral("ZIP.DB"),
                              {integer("ZIP_NO"), text("KEN", 10), text("ADDRESS", 80)},
                              {secondary("ADDRESS", {QStringLiteral("ADDRESS")}),
                               secondary("ZIP_NO", {QStringLiteral("ZIP_NO")})}};
    return zip;
}

void widenNarrowFields(sqlite3 *connection)
{
    using detail::quoteIdentifier;
    for (const TableDef &table : shopTables()) {
        bool narrow = false;
        QStringList columns; // the catalogue's columns the file has, copied by name
        {
            // A table missing from the file yields no table_info rows, so narrow stays false and
            // it is skipped.
            detail::Statement info(connection, QStringLiteral("PRAGMA table_info(%1)").arg(quoteIdentifier(table.name())));
            while (info.step()) {
                const QString column = info.value(1).toString();
                // Columns the catalogue does not define are not listed. The rebuilt table, made
                // from the catalogue, does not have them.
                const FieldDef *field = table.field(column);
                if (!field)
                    continue;
                columns.append(quoteIdentifier(field->name));
                // Column 2 of table_info is the declared type; a column is narrow when the
                // catalogue says Integer but the file's declaration parses as SmallInt.
                if (field->type == FieldType::Integer && parseDeclaredType(info.value(2).toString()).type == FieldType::SmallInt)
                    narrow = true;
            }
        }
        if (!narrow)
            continue;
        // SQLite keeps every integer at full width whatever the declaration, so the values are copied
        // unchanged; the table is rebuilt under the new declaration in one transaction.
        TableDef widened = table;
        // The table is rebuilt under a second name first: IDImage.db becomes IDIMAGE_WIDENED.
        widened.fileName = table.name() + QStringLiteral("_WIDENED.DB");
        const QString list = columns.join(QLatin1String(", "));
        // Works on the bare connection with its own BEGIN and COMMIT; Database::open calls it
        // before any Transaction exists.
        detail::exec(connection, QStringLiteral("BEGIN IMMEDIATE"));
        try {
            // A required catalogue column that the file lacks gets no value from the INSERT, so
            // the insert fails and the whole rebuild rolls back.
            detail::exec(connection, createStatements(widened).first());
            detail::exec(connection, QStringLiteral("INSERT INTO %1 (%2) SELECT %2 FROM %3")
                                         .arg(quoteIdentifier(widened.name()), list, quoteIdentifier(table.name())));
            // Dropping the old table also drops its indexes, so the names are free for the
            // statements below.
            detail::exec(connection, QStringLiteral("DROP TABLE %1").arg(quoteIdentifier(table.name())));
            detail::exec(connection, QStringLiteral("ALTER TABLE %1 RENAME TO %2")
                                         .arg(quoteIdentifier(widened.name()), quoteIdentifier(table.name())));
            // The secondary indexes went with the old table; they are made again under their own names.
            for (const QString &statement : createStatements(table).mid(1))
                detail::exec(connection, statement);
            detail::exec(connection, QStringLiteral("COMMIT"));
        } catch (...) {
            // Run through sqlite3_exec, whose result is ignored, so a failing rollback cannot
            // replace the exception being rethrown.
            sqlite3_exec(connection, "ROLLBACK", nullptr, nullptr, nullptr);
            throw;
        }
    }
}

// Both sides are normalised, so any spelling finds its table. Shop tables are searched before
// ZIP.DB; a name found in neither gives nullptr.
const TableDef *find(const QString &tableName)
{
    const QString name = normaliseTableName(tableName);
    for (const TableDef &table : shopTables()) {
        if (table.name() == name)
            return &table;
    }
    if (zipTable().name() == name)
        return &zipTable();
    return nullptr;
}

void createDatabaseFolder(const QString &folder, Content content)
{
    // mkpath also succeeds when the folder already exists; it fails only when the folder cannot be
    // made.
    if (!QDir().mkpath(folder))
        throw DatabaseOpenError(QStringLiteral("フォルダ %1 を作成できません").arg(QDir::toNativeSeparators(folder)));
    const QString path = QDir(folder).filePath(Database::fileNameInFolder());
    // An existing database file is never replaced.
    if (QFileInfo::exists(path))
        throw DatabaseError(QStringLiteral("フォルダ %1 にはすでにデータベースがあります").arg(QDir::toNativeSeparators(folder)));
    // The database is built in a folder of its own beside it and renamed into place when complete, so
    // that an interrupted creation never leaves a database file without its tables.
    QTemporaryDir building(QDir(folder).filePath(QStringLiteral(".bike-new-XXXXXX")));
    // The temporary folder and whatever is left in it are removed when building goes out of scope,
    // on failure as well as on success.
    if (!building.isValid())
        throw DatabaseOpenError(QStringLiteral("フォルダ %1 に書き込めません").arg(QDir::toNativeSeparators(folder)));
    {
        // The inner scope ends the Database before the rename, so no connection holds the file
        // while it moves.
        Database database;
        database.setFolder(building.path());
        // With createIfMissing, open creates the file and skips the check for tables and the
        // widening.
        database.setCreateIfMissing(true);
        database.open();
        {
            Database::Transaction transaction(database);
            // The content chooses every shop table, or ZIP.DB alone for the postal-code
            // dictionary.
            const QList<TableDef> tables = content == Content::ShopTables ? shopTables() : QList<TableDef>{zipTable()};
            for (const TableDef &table : tables) {
                for (const QString &statement : createStatements(table))
                    detail::exec(database.handle(), statement);
            }
            // All tables are committed together, so the built file has either every table or none.
            transaction.commit();
        }
        database.close(); // merges the log into the file
    }
    const QString built = QDir(building.path()).filePath(Database::fileNameInFolder());
    // A log still beside the built file means the close did not merge it, so the file alone would
    // be incomplete and is not moved. The rename stays within the folder, since the temporary
    // folder is inside it.
    if (QFileInfo::exists(built + QStringLiteral("-wal")) || ::rename(QFile::encodeName(built).constData(), QFile::encodeName(path).constData()) != 0)
        throw DatabaseOpenError(QStringLiteral("データベース %1 を作成できません").arg(QDir::toNativeSeparators(path)));
    // Makes the new directory entry durable once the file is in place.
    syncFolder(folder);
}

} // namespace catalogue
} // namespace db
