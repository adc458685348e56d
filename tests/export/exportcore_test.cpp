/*
 * Tests dexcol::exportTable, which writes a table's records to a code page 932 CSV file and
 * returns how many it wrote. The file has no header; numbers are bare, every other value is
 * quoted, dates use slashes and each record ends with CRLF. A round trip exports every table of a
 * generated sample shop and imports it back through tramel::Importer into an empty database,
 * comparing the records field by field. The last test shows that an encoding failure or a
 * file-size limit leaves an existing output file untouched.
 */
#include "exportcore.h"
#include "importcore.h"

#include "biketest.h"
#include "catalogue.h"
#include "cp932.h"
#include "database.h"
#include "samplegen.h"
#include "table.h"
#include "tablereader.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>

namespace {

QByteArray readFile(const QString &path)
{
    QFile f(path);
    // A file that cannot be opened reads as a marker text, so a comparison fails visibly instead
    // of matching empty content.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(missing)");
}

// Every record of a table as text, one line per record, fields by name.
QStringList tableRows(db::Database &database, const QString &tableName)
{
    // tableRows lets the round trip compare whole tables, NULLs included, independent of how each
    // side stores them.
    db::Table table(&database);
    table.setTableName(tableName);
    table.open();
    QStringList rows;
    // The loop stops on eof and also once recNo reaches recordCount, so it ends after the last
    // record either way; an empty table is not walked at all.
    for (table.first(); !table.isEmpty() && !table.eof(); table.next()) {
        QStringList cells;
        for (db::Field *f : table.fields())
            cells.append(f->fieldName() + QLatin1Char('=') + (f->isNull() ? QStringLiteral("<null>") : f->asString()));
        rows.append(cells.join(QLatin1Char('|')));
        if (table.recNo() >= table.recordCount())
            break;
    }
    return rows;
}

} // namespace

class ExportCoreTest : public BikeTest {
protected:
    ExportCoreTest()
    {
        db::catalogue::createDatabaseFolder(homePath(QStringLiteral("Data/Vova")));
        database.setFolder(homePath(QStringLiteral("Data/Vova")));
        database.open();
    }

    int exportTable(const QString &tableName, const QString &path) { return dexcol::exportTable(database, tableName, path); }

    db::Database database;
};

TEST_F(ExportCoreTest, WritesNumbersBareAndEverythingElseQuotedWithoutHeader)
{
    database.execute(QStringLiteral("INSERT INTO KOKYAKU (ID, NAME, KANA, BIRTHDAY, MEMO) VALUES (12, 'ZRX\"Ⅱ\"', NULL, '1998-04-01', "
                                    "'一行目' || char(13, 10) || '二行目')"));
    database.execute(QStringLiteral("INSERT INTO HOKEN (SHOUMEI_NO, HC_CODE, HOKEN_START, HOKEN_END, CONT_DATE) "
                                    "VALUES ('S1', NULL, '2020-01-01', '2021-01-01', '2019-12-31')"));
    const QString path = homePath(QStringLiteral("out.csv"));
    EXPECT_EQ(exportTable(QStringLiteral("KOKYAKU.DB"), path), 1);
    // ID 12 is bare and the embedded quotes are doubled. The NULL reading becomes "", the date
    // gets slashes, and the memo's CRLF stays inside its quotes; one record was written.
    EXPECT_EQ(readFile(path), cp932::encode(QStringLiteral("12,\"ZRX\"\"Ⅱ\"\"\",\"\",\"1998/04/01\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\","
                                                           "\"\",\"\",\"\",\"一行目\r\n二行目\",\"\",\"\"\r\n")));
    EXPECT_EQ(exportTable(QStringLiteral("HOKEN.DB"), path), 1);
    // The two bare empty fields are the numeric ID and HC_CODE, both NULL. A NULL number writes
    // nothing, while a NULL text writes "".
    EXPECT_EQ(readFile(path), QByteArray("\"S1\",\"\",\"\",,,\"2020/01/01\",\"2021/01/01\",\"2019/12/31\"\r\n"));
    // The table's own order: its primary key, whatever the order of insertion.
    database.execute(QStringLiteral("INSERT INTO KAZOKU (ID, KAZOKU_NO, NAME) VALUES (2, 1, 'c'), (1, 2, 'b'), (1, 1, 'a')"));
    // Rows inserted as (2,1), (1,2), (1,1) are written as (1,1), (1,2), (2,1).
    EXPECT_EQ(exportTable(QStringLiteral("Kazoku.db"), path), 3);
    EXPECT_EQ(readFile(path), QByteArray("1,1,\"a\",\"\",\"\",\"\",\"\"\r\n1,2,\"b\",\"\",\"\",\"\",\"\"\r\n2,1,\"c\",\"\",\"\",\"\",\"\"\r\n"));
    EXPECT_EQ(exportTable(QStringLiteral("MAKER.DB"), path), 0);
    // An empty table still produces the file, with no bytes in it.
    EXPECT_EQ(readFile(path), QByteArray());
    EXPECT_EQ(dexcol::summary(QStringLiteral("MAKER.DB"), 0, QStringLiteral("/tmp/m.csv")),
              QStringLiteral("テーブル名       →  MAKER.DB\n総レコード数     →  0\n出力ファイル名  →  /tmp/m.csv\n出力結果 ＯＫ"));
}

TEST_F(ExportCoreTest, EveryTableOfTheSampleShopImportsBackUnchanged)
{
    const QString sampleFolder = homePath(QStringLiteral("Data/DadaVira"));
    sample::Options options;
    options.customers = 60;
    options.today = QDate(2026, 6, 1);
    sample::generate(sampleFolder, {}, options);
    db::Database source;
    source.setFolder(sampleFolder);
    source.open();
    int tablesWithRows = 0;
    for (const QString &tableName : source.tableNames()) {
        const QString path = homePath(QStringLiteral("%1.csv").arg(tableName));
        const int written = dexcol::exportTable(source, tableName, path);
        QStringList names;
        {
            const db::TableReader reader(source, tableName);
            for (const db::FieldDef &f : reader.fields())
                names.append(f.name);
        }

        tramel::ImportJob job;
        job.path = path;
        job.tableName = tableName;
        // The column names are the table's own fields, so the file's columns map one to one onto
        // the target's fields.
        job.columnNames = names;
        tramel::Importer importer(database);
        // The import count must equal the export count, and the rows read back must be identical,
        // NULLs included.
        EXPECT_EQ(importer.run(job), written) << tableName.toStdString();
        EXPECT_EQ(tableRows(database, tableName), tableRows(source, tableName)) << tableName.toStdString();
        // Counts the tables that had rows, so the round trip cannot pass on empty tables alone.
        tablesWithRows += written > 0 ? 1 : 0;
    }
    EXPECT_GE(tablesWithRows, 9); // customers, families, the three vehicle kinds, policies, makers, insurers, flags
}

TEST_F(ExportCoreTest, AFailedExportLeavesThePreviousFileAsItWas)
{
    const QString path = writeHomeFile(QStringLiteral("out.csv"), "previous contents\r\n");

    // A character that code page 932 cannot hold.
    database.execute(QStringLiteral("INSERT INTO KOKYAKU (ID, NAME) VALUES (1, '山田'), (2, '絵文字😀')"));
    try {
        // The second customer's name cannot be encoded, so the export throws an error naming the
        // record number and the field.
        exportTable(QStringLiteral("KOKYAKU"), path);
        ADD_FAILURE() << "exported";
    } catch (const AppError &e) {
        EXPECT_TRUE(e.message().startsWith(QStringLiteral("2 件目のレコードの NAME を出力できません。"))) << e.message().toStdString();
    }
    EXPECT_EQ(readFile(path), QByteArray("previous contents\r\n"));

    // A disk that fills up: the process may not write files longer than 64 KiB.
    database.execute(QStringLiteral("DELETE FROM KOKYAKU"));
    database.execute(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 5000) "
                                    "INSERT INTO KOKYAKU (ID, NAME, ADDRESS1) SELECT i, '山田 太郎', '静岡県浜松市中区元城町１２３' FROM n"));
    // Writing past RLIMIT_FSIZE raises SIGXFSZ, which would end the test process. It is ignored,
    // so the oversized write fails with an error the export reports instead; 5000 rows of this
    // size are well over the limit.
    rlimit old{};
    getrlimit(RLIMIT_FSIZE, &old);
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = old;
    small.rlim_cur = 64 * 1024;
    setrlimit(RLIMIT_FSIZE, &small);
    try {
        exportTable(QStringLiteral("KOKYAKU"), path);
        ADD_FAILURE() << "exported past the limit";
    } catch (const AppError &e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("は変更されていません"))) << e.message().toStdString();
    }
    // The limit and the signal handler are restored before the remaining checks, so later writes
    // are not capped.
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);
    EXPECT_EQ(readFile(path), QByteArray("previous contents\r\n"));
    // Only out.csv is left; no temporary or partial file remains beside it.
    EXPECT_EQ(QDir(homePath()).entryList({QStringLiteral("out.csv*")}, QDir::Files), QStringList{QStringLiteral("out.csv")});
    // With the limit lifted, the same export succeeds and replaces the file.
    EXPECT_EQ(exportTable(QStringLiteral("KOKYAKU"), path), 5000);
}
