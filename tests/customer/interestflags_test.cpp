/*
 * Tests for the customer interest flags. Adding, renaming and deleting shop-defined flag columns
 * on INFO must keep three things in step: the table, its per-column indexes and the ini catalogue
 * of InfoField sections. Refused names and statements that fail must change none of them. Flag
 * selections must build SQL that finds customers by their ticked flags. The fixture reads the
 * catalogue back from the program ini file and counts indexes in sqlite_master, so each assertion
 * checks both stores. A second fixture opens JyouHouForm the way the customer card does, with the
 * customer's INFO record already in edit or append state.
 */
#include "bikemodule.h"
#include "datatest.h"
#include "dbcontrols.h"
#include "home.h"
#include "inifile.h"
#include "interestflags.h"
#include "jyouhouform.h"

#include "database.h"
#include "errors.h"
#include "table.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

namespace {

class InterestFlagsTest : public DataTest {
protected:
    // Every helper goes through the module's Database1, the same database the FlagColumns under
    // test is given.
    db::Database &database() { return *module().Database1(); }
    // A new Catalogue is built on each call from the program ini path, so it sees whatever the
    // file holds at that moment, including edits a test writes directly.
    interest::Catalogue catalogue() const { return interest::Catalogue(home::programIniPath()); }
    // Each call makes a new FlagColumns over the current database and catalogue, so tests call it
    // again after every change instead of keeping one.
    interest::FlagColumns columns() { return interest::FlagColumns(database(), catalogue()); }
    QVariant value(const QString &statement) { return database().selectValue(statement); }
    // Counts sqlite_master indexes named "INFO." plus the column. The result is 1 while the flag
    // column has its index and 0 once it has gone, as with ORDER after its rename.
    int indexCount(const QString &column)
    {
        return database()
            .selectValue(QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type = 'index' AND name = :N"),
                         {{QStringLiteral("N"), QStringLiteral("INFO.") + column}})
            .toInt();
    }
    // The catalogue as "Caption/DataField/Top/Name/Tag" per section, and FieldCount.
    QStringList catalogueLines()
    {
        const IniFile ini(home::programIniPath());
        // The first element is InfoField_0's FieldCount, so a list of n+1 strings describes n flag
        // sections.
        QStringList lines{ini.readString(QStringLiteral("InfoField_0"), QStringLiteral("FieldCount"))};
        // Sections 1 to 10 are scanned and absent ones skipped, so the list holds only existing
        // sections in number order; a slot left empty would show as a missing line, not a blank
        // one.
        for (int k = 1; k <= 10; ++k) {
            const QString s = QStringLiteral("InfoField_%1").arg(k);
            if (!ini.sectionExists(s))
                continue;
            lines.append(QStringList{ini.readString(s, QStringLiteral("Caption")), ini.readString(s, QStringLiteral("DataField")),
                                     ini.readString(s, QStringLiteral("Top")), ini.readString(s, QStringLiteral("Name")),
                                     ini.readString(s, QStringLiteral("Tag"))}
                             .join(u'/'));
        }
        return lines;
    }
    // Creates customer 顧客<id> and an INFO row with the same ID. When a column is given, it sets
    // that column to `flag`, with the column reference built by interest::columnName.
    void addInfo(int id, const QString &column = {}, const QString &flag = {})
    {
        sql(QStringLiteral("INSERT INTO KOKYAKU (ID, NAME) VALUES (:ID, :N)"),
            {{QStringLiteral("ID"), id}, {QStringLiteral("N"), QStringLiteral("顧客%1").arg(id)}});
        sql(QStringLiteral("INSERT INTO INFO (ID) VALUES (:ID)"), {{QStringLiteral("ID"), id}});
        if (!column.isEmpty())
            sql(QStringLiteral("UPDATE INFO SET %1 = :V WHERE ID = :ID").arg(interest::columnName(column)),
                {{QStringLiteral("V"), flag}, {QStringLiteral("ID"), id}});
    }
};

// Four awkward names are added, one is renamed and some are deleted. After each step the catalogue
// lines, the INFO columns, their values and their indexes are checked.
TEST_F(InterestFlagsTest, AddRenameDeleteKeepTableAndCatalogueInStep)
{
    // Two INFO rows exist before any flag is added, so the count of 2 below shows each new column
    // is filled with 'N' on existing records.
    addInfo(1);
    addInfo(2);
    // Names the engine would take for keywords, blanks or operators without quoting.
    for (const char *name : {"ORDER", "通勤 用", "8%off", "ﾂｰﾘﾝｸﾞ"})
        columns().add(QString::fromUtf8(name));
    // Each added flag gets the next DBCheckBox_<n> name and Tag n, with Caption and DataField
    // equal to the typed name. Top grows by 24 from 208: 208, 232, 256, 280.
    EXPECT_EQ(catalogueLines(), (QStringList{"4", "ORDER/ORDER/208/DBCheckBox_1/1", "通勤 用/通勤 用/232/DBCheckBox_2/2",
                                             "8%off/8%off/256/DBCheckBox_3/3", "ﾂｰﾘﾝｸﾞ/ﾂｰﾘﾝｸﾞ/280/DBCheckBox_4/4"}));
    for (const char *name : {"ORDER", "通勤 用", "8%off", "ﾂｰﾘﾝｸﾞ"}) {
        const QString column = QString::fromUtf8(name);
        // Each new column gets exactly one index, named INFO.<column>.
        EXPECT_EQ(indexCount(column), 1) << name;
        EXPECT_EQ(value(QStringLiteral("SELECT count(*) FROM INFO WHERE %1 = 'N'").arg(interest::columnName(column))).toInt(), 2)
            << name;
    }

    // Renaming keeps every customer's value; deleting the second flag closes the gap.
    sql(QStringLiteral("UPDATE INFO SET [ORDER] = 'Y' WHERE ID = 2"));
    // apply takes the full list of flags to keep as old-name/new-name pairs. Here only ORDER
    // changes, to 旅行, and the other three map to themselves.
    columns().apply({{"ORDER", "旅行"}, {"通勤 用", "通勤 用"}, {"8%off", "8%off"}, {"ﾂｰﾘﾝｸﾞ", "ﾂｰﾘﾝｸﾞ"}});
    // group_concat of ID || value gives "1N,2Y". Customer 2's 'Y', set on ORDER, survived the
    // rename.
    EXPECT_EQ(value(QStringLiteral("SELECT group_concat(ID || [旅行]) FROM INFO")).toString(), "1N,2Y");
    // The index under the old name is gone and exactly one exists under the new name.
    EXPECT_EQ(indexCount(QStringLiteral("ORDER")), 0);
    EXPECT_EQ(indexCount(QStringLiteral("旅行")), 1);
    // Leaving 通勤 用 and ﾂｰﾘﾝｸﾞ out of the list deletes them. 8%off moves from slot 3 to slot 2 with
    // Top 232, so the catalogue keeps no empty slot.
    columns().apply({{"旅行", "旅行"}, {"8%off", "8%off"}});
    EXPECT_EQ(catalogueLines(), (QStringList{"2", "旅行/旅行/208/DBCheckBox_1/1", "8%off/8%off/232/DBCheckBox_2/2"}));
    // The expected count is the eleven other INFO columns plus the two flags kept.
    EXPECT_EQ(columns().columns().size(), 11 + 2);
    EXPECT_EQ(indexCount(QStringLiteral("通勤 用")), 0);
    // The rest of the file is kept.
    EXPECT_FALSE(IniFile(home::programIniPath()).readString(QStringLiteral("GOURL"), QStringLiteral("URL")).isEmpty());

    // A rename and a deletion in one use of the dialog.
    columns().apply({{"8%off", "割引"}});
    // Omitting 旅行 and renaming 8%off to 割引 in the same apply leaves one flag, which becomes
    // DBCheckBox_1 at Top 208.
    EXPECT_EQ(catalogueLines(), (QStringList{"1", "割引/割引/208/DBCheckBox_1/1"}));
    EXPECT_FALSE(columns().columns().contains(QStringLiteral("旅行")));
}

// Every refused add or rename throws AppError and leaves the catalogue and the column list exactly
// as they were.
TEST_F(InterestFlagsTest, RefusedNamesChangeNothing)
{
    addInfo(1);
    columns().add(QStringLiteral("ORDER"));
    // Both snapshots are taken after ORDER exists, so a clash with it can be tried.
    const QStringList before = catalogueLines();
    const QStringList columnsBefore = columns().columns();
    // Each name comes with a fragment its add error must contain. The clashing names are order,
    // id, NENGA and rowid: they match an existing name regardless of case, or rowid. The others
    // are a nine-character name and a name containing ']'.
    const struct {
        const char *name;
        const char *reason;
    } cases[] = {
        {"order", "同じ名前の項目"},   {"id", "同じ名前の項目"},     {"NENGA", "同じ名前の項目"},
        {"rowid", "同じ名前の項目"},   {"九文字の項目名です", "８字以内"}, {"a]b", "使えない文字"},
    };
    for (const auto &c : cases) {
        try {
            columns().add(QString::fromUtf8(c.name));
            ADD_FAILURE() << c.name << " was added";
        } catch (const AppError &error) {
            EXPECT_TRUE(error.message().startsWith("テーブルに項目の追加ができませんでした")) << c.name;
            EXPECT_TRUE(error.message().contains(QString::fromUtf8(c.reason))) << c.name << error.message().toStdString();
        }
        try {
            // Each name is then tried as the new name for ORDER. Every case except "order" must
            // throw. A rename to "order" may go through without an exception, but the checks after
            // the loop still require the catalogue and the columns to be unchanged.
            columns().apply({{"ORDER", QString::fromUtf8(c.name)}});
            if (QString::fromUtf8(c.name).compare("order", Qt::CaseInsensitive) != 0)
                ADD_FAILURE() << c.name << " was taken as a new name";
        } catch (const AppError &error) {
            EXPECT_TRUE(error.message().startsWith("テーブルに項目の変更ができませんでした")) << c.name;
        }
    }
    EXPECT_EQ(catalogueLines(), before);
    EXPECT_EQ(columns().columns(), columnsBefore);

    // A tenth flag.
    for (int k = 2; k <= interest::kMaxShopFlags; ++k)
        columns().add(QStringLiteral("F%1").arg(k));
    // ORDER plus F2 to F<kMaxShopFlags> fill the catalogue, so one more add throws and FieldCount
    // stays "9".
    EXPECT_THROW(columns().add(QStringLiteral("F10")), AppError);
    EXPECT_EQ(catalogueLines().first(), "9");

    // A statement that fails part-way leaves the table and the catalogue as they were: the catalogue
    // names a column the table does not have.
    IniFile(home::programIniPath()).writeString(QStringLiteral("InfoField_9"), QStringLiteral("DataField"), QStringLiteral("GONE"));
    const QStringList columnsNow = columns().columns();
    QList<interest::FlagColumns::Entry> kept;
    // The kept list covers slots 1 to 8 only and renames ORDER to X, so applying it must drop slot
    // 9, whose DataField now names GONE.
    for (int k = 1; k <= 8; ++k)
        kept.append({k == 1 ? QStringLiteral("ORDER") : QStringLiteral("F%1").arg(k), k == 1 ? QStringLiteral("X") : QStringLiteral("F%1").arg(k)});
    EXPECT_THROW(columns().apply(kept), AppError); // drops GONE, which fails after nothing else
    // Neither the rename of ORDER to X nor any other part of the failed apply shows afterwards, in
    // the table or in InfoField_1's Caption.
    EXPECT_EQ(columns().columns(), columnsNow);
    EXPECT_EQ(IniFile(home::programIniPath()).readString(QStringLiteral("InfoField_1"), QStringLiteral("Caption")), "ORDER");
}

// With InfoField_0 erased, read() throws an AppError whose message says the ini file is missing or
// broken.
TEST_F(InterestFlagsTest, BrokenCatalogueIsReported)
{
    IniFile(home::programIniPath()).eraseSection(QStringLiteral("InfoField_0"));
    try {
        catalogue().read();
        ADD_FAILURE();
    } catch (const AppError &error) {
        EXPECT_EQ(error.message(), "VOVA.iniファイルが無いか、壊れています");
    }
}

// Customers 1 to 4 have INFO rows with different flags; customer 4 has both SB_Syumi and Nenga.
// Customer 5 has only a KOKYAKU row.
TEST_F(InterestFlagsTest, FlagSelectionFindsCustomersByTheirFlags)
{
    columns().add(QStringLiteral("ORDER"));
    addInfo(1, "SB_Syumi", "Y");
    addInfo(2, "Nenga", "Y");
    addInfo(3, "ORDER", "Y");
    addInfo(4, "SB_Syumi", "Y");
    sql(QStringLiteral("UPDATE INFO SET Nenga = 'Y' WHERE ID = 4"));
    sql(QStringLiteral("INSERT INTO KOKYAKU (ID, NAME) VALUES (5, '情報なし')")); // no INFO record

    const auto &fixed = interest::fixedFlags();
    // The test relies on entries 3 and 9 of fixedFlags being the SB_Syumi and Nenga flags. A shop
    // flag is built by hand from its column name and a caption with a leading blank.
    const interest::TickedFlag syumi = fixed.at(3), nenga = fixed.at(9), order{QStringLiteral("ORDER"), QStringLiteral(" ORDER")};
    // Wraps the selection's SQL in an ordered subquery and returns the matching IDs
    // comma-separated; when nothing matches, group_concat gives NULL and the result is empty.
    const auto ids = [&](const QList<interest::TickedFlag> &ticked, bool all) {
        const interest::FlagSelection selection = interest::flagSelection(ticked, all);
        return database()
            .selectValue(QStringLiteral("SELECT group_concat(ID) FROM (%1 ORDER BY 1)").arg(selection.sql))
            .toString();
    };
    // With `all` true every ticked flag must be set, and only customer 4 has both. With `all`
    // false any one is enough, which adds 1 (SB_Syumi) and 2 (Nenga).
    EXPECT_EQ(ids({syumi, nenga}, true), "4");
    EXPECT_EQ(ids({syumi, nenga}, false), "1,2,4");
    EXPECT_EQ(ids({order}, false), "3");
    EXPECT_EQ(ids({order}, true), "3");
    // Nobody has every fixed flag set, so ticking all of them with `all` true finds nobody.
    EXPECT_EQ(ids(fixed, true), "");
    // The title is the ticked flags' captions run together, each with its own leading blank.
    EXPECT_EQ(interest::flagSelection({syumi, nenga}, true).title, " バイクを趣味で乗る 年賀・暑中");
    // An empty tick list is refused with an AppError rather than turned into a statement.
    EXPECT_THROW(interest::flagSelection({}, true), AppError);
}

// ---------------------------------------------------------------------------------------- the form

class JyouHouFormTest : public InterestFlagsTest {
protected:
    // The customer card's way of opening the form: the customer's INFO record in edit or insert state.
    std::unique_ptr<JyouHouForm> openFor(int id)
    {
        // The refresh lets locate find a customer that was inserted through sql().
        module().KokyakuTable()->refresh();
        EXPECT_TRUE(module().KokyakuTable()->locate(QStringLiteral("ID"), id));
        db::Table *info = module().InfoTable();
        // An existing INFO record is edited; otherwise one is appended, so the form always opens
        // on a record in edit or insert state.
        if (info->locate(QStringLiteral("ID"), id))
            info->edit();
        else
            info->append();
        auto form = std::make_unique<JyouHouForm>(module());
        form->show();
        return form;
    }
    int infoRows() { return value(QStringLiteral("SELECT count(*) FROM INFO")).toInt(); }
};

TEST_F(JyouHouFormTest, CloseBoxAsksBeforeDroppingTicks)
{
    sql(QStringLiteral("INSERT INTO KOKYAKU (ID, NAME) VALUES (7, '山田')"));
    {
        // Nothing ticked: the close box closes without a question and leaves no record.
        auto form = openFor(7);
        // With nothing ticked, closing asks no question and infoRows stays 0, so the appended
        // record is not saved.
        form->close();
        EXPECT_TRUE(messages.texts().isEmpty());
        EXPECT_EQ(infoRows(), 0);
    }
    auto form = openFor(7);
    auto *header = form->findChild<QCheckBox *>("SBCheckBox");
    // The click at x 4 is on the check indicator of the SB header box; the assertion below
    // requires SB_Syumi's box to be enabled after it.
    QTest::mouseClick(header, Qt::LeftButton, {}, QPoint(4, header->height() / 2));
    auto *syumi = form->findChild<DBCheckBox *>("SB_SyumiDBCheckBox");
    ASSERT_TRUE(syumi->isEnabled());
    QTest::mouseClick(syumi, Qt::LeftButton, {}, QPoint(4, syumi->height() / 2));

    // Escape asks like the close box; Cancel keeps the form and the ticks.
    messages.queue(msg::Answer::Cancel);
    // Escape goes through the same save question as the close box. The queued Cancel keeps the
    // form visible and INFO still editing.
    QTest::keyClick(form.get(), Qt::Key_Escape);
    EXPECT_EQ(messages.lastText(), "データを保存しますか？");
    EXPECT_TRUE(form->isVisible());
    EXPECT_TRUE(module().InfoTable()->isEditing());
    // Answering Yes saves the record before the form closes, so SB_Syumi reads 'Y'.
    messages.queue(msg::Answer::Yes);
    form->close();
    EXPECT_FALSE(form->isVisible());
    EXPECT_EQ(value(QStringLiteral("SELECT SB_Syumi FROM INFO WHERE ID = 7")).toString(), "Y");
}

TEST_F(JyouHouFormTest, AddingAFlagAsksFirstAndShowsItsBox)
{
    sql(QStringLiteral("INSERT INTO KOKYAKU (ID, NAME) VALUES (7, '山田')"));
    auto form = openFor(7);
    auto *nenga = form->findChild<DBCheckBox *>("NengaDBCheckBox");
    // Nenga is ticked but not saved, so adding a flag must first ask whether to save it.
    QTest::mouseClick(nenga, Qt::LeftButton, {}, QPoint(4, nenga->height() / 2));
    // The zero-delay timer fires inside the name dialog's own event loop, after AddButton's click
    // has opened it. It types the name and accepts.
    const auto typeName = [](const QString &name) {
        QTimer::singleShot(0, [name] {
            auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            dialog->findChild<QLineEdit *>()->setText(name);
            dialog->accept();
        });
    };
    // Cancel to the save question stops the command: no column.
    typeName(QStringLiteral("通勤 用"));
    // Cancel to the save question that comes before the add stops the command, so 通勤 用 does not
    // become a column.
    messages.queue(msg::Answer::Cancel);
    form->findChild<QPushButton *>("AddButton")->click();
    EXPECT_EQ(messages.lastText(), "データを保存しますか？");
    EXPECT_FALSE(columns().columns().contains(QStringLiteral("通勤 用")));

    typeName(QStringLiteral("通勤 用"));
    // With Yes the pending Nenga tick is saved first and the column is added after it.
    messages.queue(msg::Answer::Yes);
    form->findChild<QPushButton *>("AddButton")->click();
    EXPECT_TRUE(columns().columns().contains(QStringLiteral("通勤 用")));
    EXPECT_EQ(value(QStringLiteral("SELECT Nenga FROM INFO WHERE ID = 7")).toString(), "Y");
    auto *box = form->findChild<DBCheckBox *>("DBCheckBox_1");
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->text(), "通勤 用");
    // The first shop flag's box sits at 184 + 24, which is the Top 208 the catalogue gives slot 1.
    EXPECT_EQ(box->y(), 184 + 24);
    EXPECT_FALSE(box->isChecked());
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(4, box->height() / 2));
    // OK saves the tick on the new column, so 通勤 用 reads 'Y' for customer 7.
    form->findChild<QPushButton *>("OKButton")->click();
    EXPECT_EQ(value(QStringLiteral("SELECT [通勤 用] FROM INFO WHERE ID = 7")).toString(), "Y");
}

} // namespace
