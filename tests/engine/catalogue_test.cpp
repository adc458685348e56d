/*
 * Tests the shop catalogue and the handling of database folders against EngineTest's database. A
 * new database must hold every catalogue table with its fields, indexes and index names, and table
 * names must resolve in any spelling. Aliases give default folders under the home Data folder, and
 * Aliases.ini or setFolder can move them. A missing folder or an empty file must fail to open
 * without anything being created. Closing must leave the database file alone on disk so it can be
 * replaced, a new folder must appear only once it is complete, and an older 16-bit picture table
 * must be widened when opened.
 */
#include "enginetest.h"

#include "aliases.h"
#include "catalogue.h"
#include "engineerrors.h"
#include "sqlite_p.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

using namespace db;

// tableNames must list the catalogue's file names in catalogue order, not in sorted order.
TEST_F(EngineTest, FreshDatabaseHasEveryTableOfTheCatalogueWithFieldsInOrder)
{
    QStringList expected;
    for (const TableDef &table : catalogue::shopTables())
        expected.append(table.fileName);
    EXPECT_EQ(database.tableNames(), expected);

    for (const TableDef &def : catalogue::shopTables()) {
        auto table = openTable(def.fileName);
        // The ASSERT ends the whole test at the first table whose field count differs, so the
        // comparisons by index below never read past the end.
        ASSERT_EQ(table->fieldCount(), def.fields.size()) << def.fileName.toStdString();
        for (int i = 0; i < def.fields.size(); ++i) {
            const Field *field = table->field(i);
            EXPECT_EQ(field->fieldName(), def.fields.at(i).name);
            EXPECT_EQ(field->dataType(), def.fields.at(i).type) << field->fieldName().toStdString();
            EXPECT_EQ(field->size(), def.fields.at(i).size) << field->fieldName().toStdString();
            EXPECT_EQ(field->isRequired(), def.fields.at(i).required) << field->fieldName().toStdString();
        }
        // A fresh database has every table empty.
        EXPECT_TRUE(table->isEmpty());
    }
}

TEST_F(EngineTest, TableNamesResolveInAnySpelling)
{
    // The .DB suffix and letter case are both ignored, and all five spellings resolve to the
    // stored name KOKYAKU without its suffix.
    for (const char *spelling : {"KOKYAKU.DB", "Kokyaku.DB", "Kokyaku.db", "KOKYAKU", "kokyaku"})
        EXPECT_EQ(database.resolveTable(QString::fromLatin1(spelling)), QStringLiteral("KOKYAKU")) << spelling;
    // An unknown name throws TableNotFoundError rather than returning an empty string.
    EXPECT_THROW(database.resolveTable(QStringLiteral("NOSUCH.DB")), TableNotFoundError);
    // The catalogue lookup is case-insensitive too and gives back the catalogue's own spelling of
    // the file name.
    EXPECT_EQ(catalogue::find(QStringLiteral("hoken_conp.db"))->fileName, QStringLiteral("HOKEN_CONP.DB"));
}

TEST_F(EngineTest, IndexesOfTheCatalogueKeepTheirNames)
{
    // HOKEN lists its primary index on SHOUMEI_NO first and then one secondary index, whose name
    // SYARYOU_NO is the same as its field.
    auto hoken = openTable(QStringLiteral("HOKEN.DB"));
    const QList<IndexInfo> indexes = hoken->indexes();
    ASSERT_EQ(indexes.size(), 2);
    EXPECT_TRUE(indexes.at(0).primary);
    EXPECT_EQ(indexes.at(0).fields, QStringList{QStringLiteral("SHOUMEI_NO")});
    EXPECT_EQ(indexes.at(1).name, QStringLiteral("SYARYOU_NO"));
    EXPECT_EQ(indexes.at(1).fields, QStringList{QStringLiteral("SYARYOU_NO")});

    auto kazoku = openTable(QStringLiteral("Kazoku.db"));
    // Kazoku's first index is a compound key, ID then KAZOKU_NO, in that order.
    EXPECT_EQ(kazoku->indexes().at(0).fields, (QStringList{QStringLiteral("ID"), QStringLiteral("KAZOKU_NO")}));
}

TEST_F(EngineTest, AliasesDefaultUnderTheDataFolderAndCanBeRedirected)
{
    const QString data = QDir(homePath()).filePath(QStringLiteral("Data"));
    // Alias names match in any case: "vova" gives the Vova folder under the home Data folder.
    EXPECT_EQ(aliases::folder(QStringLiteral("vova")), QDir(data).filePath(QStringLiteral("Vova")));
    EXPECT_EQ(aliases::folder(QStringLiteral("DadaVira")), QDir(data).filePath(QStringLiteral("DadaVira")));
    EXPECT_EQ(aliases::folder(QStringLiteral("Zip")), QDir(data).filePath(QStringLiteral("Zip")));
    // An alias the program does not know gives an empty folder rather than a default one.
    EXPECT_TRUE(aliases::folder(QStringLiteral("Unknown")).isEmpty());

    // A relative folder is taken from the home folder, not from the Data folder.
    aliases::setFolder(QStringLiteral("DadaVira"), QStringLiteral("Sample"));
    EXPECT_EQ(aliases::folder(QStringLiteral("DadaVira")), QDir(homePath()).filePath(QStringLiteral("Sample")));

    // DadaVira now points at a folder that does not exist, so opening it must throw.
    Database missing;
    missing.setAliasName(QStringLiteral("DadaVira"));
    EXPECT_THROW(missing.open(), DatabaseOpenError);
    // The EngineTest database's folder already holds a database, so createDatabaseFolder refuses
    // to build over it.
    EXPECT_THROW(catalogue::createDatabaseFolder(database.folder()), DatabaseError); // never over existing data
}

TEST_F(EngineTest, ClosingReleasesTheFileSoThatItCanBeReplaced)
{
    auto table = openTable(QStringLiteral("KOKYAKU.DB"));
    addCustomers({{1, QStringLiteral("山田"), QString()}});
    table->refresh();
    ASSERT_EQ(table->recordCount(), 1);

    // A copy of the database with another customer, to put in place of the file.
    const QString other = homePath(QStringLiteral("other"));
    // The copy is built in its own folder. second is scoped so its connection closes, and its file
    // is complete, before the file is copied.
    catalogue::createDatabaseFolder(other);
    {
        Database second;
        second.setFolder(other);
        second.open();
        second.execute(QStringLiteral("INSERT INTO KOKYAKU (ID, NAME) VALUES (5, '鈴木')"));
    }

    // With every table closed the database file alone holds every change, even while it stays open.
    table->close();
    // SQLite's write-ahead log is the file with the -wal suffix. A size of 0 there means that
    // every committed change is already in the main file.
    EXPECT_EQ(QFileInfo(database.filePath() + QStringLiteral("-wal")).size(), 0);
    table->open();

    // Closing the database closes its open tables as well.
    database.close();
    EXPECT_FALSE(table->isOpen());
    const QDir folder(database.folder());
    // Only the database file may remain in the folder: no log and no shared-memory file that would
    // go with a replaced file.
    EXPECT_EQ(folder.entryList(QDir::Files), QStringList{Database::fileNameInFolder()}); // no journal left
    ASSERT_TRUE(QFile::remove(database.filePath()));
    ASSERT_TRUE(QFile::copy(QDir(other).filePath(Database::fileNameInFolder()), database.filePath()));

    // After reopening, the table reads the copied file: one customer, 鈴木, and not the 山田 of the
    // replaced file.
    database.open();
    table->open();
    ASSERT_EQ(table->recordCount(), 1);
    EXPECT_EQ(table->fieldByName(QStringLiteral("NAME"))->asString(), QStringLiteral("鈴木"));
}

// A configured folder that is not there (an unmounted drive, a misspelled path, a configuration saved with
// a byte-order mark) is reported by name; nothing is created in its place. A file without tables - an
// interrupted creation - is reported, not used as an empty database.
TEST_F(EngineTest, AMissingDataFolderOrAnEmptyFileIsAnError)
{
    // The file starts with a UTF-8 byte-order mark and uses CRLF line ends. The alias must still
    // be read, with its folder taken relative to the home folder.
    writeHomeFile(QStringLiteral("Aliases.ini"), QByteArray("\xEF\xBB\xBF[Aliases]\r\nDadaVira=Removable/見本\r\n"));
    const QString configured = QDir(homePath()).filePath(QStringLiteral("Removable/見本"));
    EXPECT_EQ(aliases::folder(QStringLiteral("DadaVira")), configured);
    // isConfigured is true only for aliases named in Aliases.ini, not for those that only have a
    // default folder.
    EXPECT_TRUE(aliases::isConfigured(QStringLiteral("DadaVira")));
    EXPECT_FALSE(aliases::isConfigured(QStringLiteral("Vova")));

    Database missing;
    missing.setAliasName(QStringLiteral("DadaVira"));
    try {
        missing.open();
        ADD_FAILURE() << "a missing folder opened";
    } catch (const DatabaseOpenError &error) {
        // The message must name the configured folder in the platform's own separators.
        EXPECT_TRUE(error.message().contains(QDir::toNativeSeparators(configured))) << error.message().toStdString();
    }
    // The failed open created nothing in place of the missing folder.
    EXPECT_FALSE(QFileInfo::exists(configured));

    // An existing folder with a zero-byte bike.sqlite stands for a creation that was cut off.
    QDir().mkpath(configured);
    writeHomeFile(QStringLiteral("Removable/見本/bike.sqlite"), QByteArray());
    EXPECT_THROW(missing.open(), DatabaseOpenError);
    // The failed open leaves the database closed, and the file is still 0 bytes, so nothing was
    // written into it.
    EXPECT_FALSE(missing.isOpen());
    EXPECT_EQ(QFileInfo(QDir(configured).filePath(QStringLiteral("bike.sqlite"))).size(), 0);
}

TEST_F(EngineTest, ANewDatabaseAppearsOnlyWhenComplete)
{
    const QString folder = homePath(QStringLiteral("fresh"));
    // ZipDictionary selects the content with the postal-code table. The listing includes hidden
    // entries so that a leftover log or build folder would show.
    catalogue::createDatabaseFolder(folder, catalogue::Content::ZipDictionary);
    EXPECT_EQ(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{Database::fileNameInFolder()}); // no log and no building folder left
    Database fresh;
    fresh.setFolder(folder);
    fresh.open();
    EXPECT_TRUE(fresh.hasTable(QStringLiteral("ZIP.DB")));
    detail::Statement sync(fresh.handle(), QStringLiteral("PRAGMA synchronous"));
    ASSERT_TRUE(sync.step());
    EXPECT_EQ(sync.int64(0), 2); // full: a commit is on the disk when it returns
}

// The ID column is declared SMALLINT here. Closing and opening again is what starts the widening.
TEST_F(EngineTest, AnOlderPictureTableWithA16BitIdIsWidenedOnOpenKeepingItsRecords)
{
    // The picture table as older files declare it, with one picture in it.
    database.execute(QStringLiteral("DROP TABLE IDIMAGE"));
    // Statements go straight to the SQLite handle through detail::exec.
    detail::exec(database.handle(), QStringLiteral("CREATE TABLE IDIMAGE (ID SMALLINT, PATH VARCHAR(60), Image GRAPHIC, PRIMARY KEY (ID))"));
    detail::exec(database.handle(), QStringLiteral("INSERT INTO IDIMAGE VALUES (7, '/home/shop/a.jpg', x'0100')"));
    database.close();
    database.open();

    auto pictures = openTable(QStringLiteral("IDImage.db"));
    // After the open ID is an Integer field, and the one record keeps its path and its two-byte
    // picture.
    EXPECT_EQ(pictures->fieldByName(QStringLiteral("ID"))->dataType(), FieldType::Integer);
    ASSERT_EQ(pictures->recordCount(), 1);
    EXPECT_EQ(pictures->fieldByName(QStringLiteral("PATH"))->asString(), QStringLiteral("/home/shop/a.jpg"));
    EXPECT_EQ(pictures->fieldByName(QStringLiteral("Image"))->asBytes(), QByteArray("\x01\x00", 2));
    // 40000 is above 32767, the largest signed 16-bit value, so posting and then finding it shows
    // the column is wide enough.
    pictures->append();
    pictures->fieldByName(QStringLiteral("ID"))->setAsInteger(40000);
    pictures->post();
    EXPECT_TRUE(pictures->locate(QStringLiteral("ID"), 40000));
    // The primary key is still on ID after the widening.
    EXPECT_EQ(pictures->indexes().at(0).fields, QStringList{QStringLiteral("ID")});
}
