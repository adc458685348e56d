/*
 * Exercises BikeModule, which owns the program's tables, queries and data sources. The tests cover
 * opening the standing tables, numbering new keys, choosing a new vehicle's owner through a
 * CustomerChooser, and checking required fields when they are set or posted. They also cover
 * status-panel text and maker-list refreshes in the recorded forms, reading the previous record's
 * value, and era-date fields. Much of this behavior depends on the active form, so tests call
 * forms::setActiveFormName before the dataset operation they check. addForm() registers
 * RecordedForm objects whose focus requests and refresh counts the tests inspect.
 */
#include "batchmove.h"
#include "bikemodule.h"
#include "customerchooser.h"
#include "database.h"
#include "datasource.h"
#include "datatest.h"
#include "engineerrors.h"
#include "formsite.h"
#include "query.h"
#include "table.h"


namespace {

class BikeModuleTest : public DataTest {
protected:
    // Inserts customers with IDs 1 to count and one shared address, then refreshes KokyakuTable so
    // it sees them.
    void addCustomers(int count)
    {
        for (int id = 1; id <= count; ++id)
            sql(QStringLiteral("INSERT INTO KOKYAKU (ID, NAME, ADDRESS1) VALUES (:ID, :N, :A)"),
                {{QStringLiteral("ID"), id}, {QStringLiteral("N"), QStringLiteral("顧客%1").arg(id)},
                 {QStringLiteral("A"), QStringLiteral("静岡県浜松市中区元城町1")}});
        module().KokyakuTable()->refresh();
    }
};

// Answers the module's customer search by locating a fixed customer ID in KokyakuTable. An ID of
// zero or less means no customer is chosen, and calls counts how often the module asked.
class ScriptedChooser : public CustomerChooser {
public:
    ScriptedChooser(BikeModule &module, int customerId) : m_module(module), m_id(customerId) {}
    bool chooseCustomer() override
    {
        ++calls;
        return m_id > 0 && m_module.KokyakuTable()->locate(QStringLiteral("ID"), m_id);
    }
    int calls = 0;

private:
    BikeModule &m_module;
    int m_id;
};

// ---------------------------------------------------------------------------------------------------

TEST_F(BikeModuleTest, StartOpensTheTwelveStandingTablesUnderTheHourglass)
{
    BikeModule &m = module();
    // The twelve standing tables come back in this fixed order, each open after the fixture's
    // start.
    const QList<db::Table *> tables = m.standingTables();
    ASSERT_EQ(tables.size(), 12);
    QStringList names;
    for (db::Table *t : tables) {
        names << t->objectName();
        EXPECT_TRUE(t->isOpen()) << t->objectName().toStdString();
    }
    EXPECT_EQ(names, (QStringList{"KokyakuTable", "KokyaBikeTable", "BikeTable", "BICYCLETable", "BigBikeTable",
                                  "KokyaBETable", "KazokuTable", "InfoTable", "ZIPTable", "BigBikeKokyaTable",
                                  "HokenTable", "MakerTable"}));
    // These two tables are not standing, so start leaves them closed; later tests open
    // HoKenConpTable themselves.
    EXPECT_FALSE(m.HoKenConpTable()->isOpen());
    EXPECT_FALSE(m.ZokugaraTable()->isOpen());
    // The busy cursor was shown at least once, and every show was matched by a hide.
    EXPECT_GT(messages.busyCount(), 0);
    EXPECT_EQ(messages.busyDepth(), 0);

    m.openCloseAll(false);
    for (db::Table *t : tables)
        EXPECT_FALSE(t->isOpen()) << t->objectName().toStdString();
    // Components are found by name, as the forms find them.
    EXPECT_EQ(m.findChild<db::DataSource *>(QStringLiteral("BikeDataSource")), m.BikeDataSource());
    EXPECT_EQ(m.findChild<QObject *>(QStringLiteral("PrnBatchMove")), static_cast<QObject *>(m.PrnBatchMove()));
    // Only some data sources enter edit mode on their own when a control changes.
    EXPECT_TRUE(m.HokenDataSource()->autoEdit());
    EXPECT_FALSE(m.KokyakuDataSource()->autoEdit());
}

TEST_F(BikeModuleTest, CustomerNumbersAreTheLargestPlusOne)
{
    BikeModule &m = module();
    db::Table *t = m.KokyakuTable();
    // With no customers, the new ID is 1, and the registration date defaults to today.
    t->append();
    EXPECT_EQ(t->fieldValue("ID").toInt(), 1);
    EXPECT_EQ(t->fieldByName("RGIST_DATE")->asDate(), QDate::currentDate());
    t->cancel();

    // With IDs 1 to 5, deleting 5 leaves a top ID of 4, so a new record gets 4+1 = 5.
    addCustomers(5);
    ASSERT_TRUE(t->locate("ID", 5));
    t->deleteRecord();
    t->append();
    EXPECT_EQ(t->fieldValue("ID").toInt(), 5) << "a gap at the top is reused";
    t->cancel();

    // After deleting 3 the top is still 4, so the new ID is again 5; gaps below the top are never
    // filled.
    ASSERT_TRUE(t->locate("ID", 3));
    t->deleteRecord();
    t->append();
    EXPECT_EQ(t->fieldValue("ID").toInt(), 5) << "a gap below the top is not";
    t->cancel();
}

TEST_F(BikeModuleTest, FamilyMembersAreNumberedWithinTheirCustomer)
{
    BikeModule &m = module();
    addCustomers(2);
    db::Table *family = m.KazokuTable();
    ASSERT_TRUE(m.KokyakuTable()->locate("ID", 1));
    // The member takes the current customer's ID, and its number starts at 1 when that customer
    // has no members.
    family->append();
    EXPECT_EQ(family->fieldValue("ID").toInt(), 1);
    EXPECT_EQ(family->fieldValue("KAZOKU_NO").toInt(), 1);
    family->cancel();

    // Customer 1 gets numbers 1, 2 and 4, and customer 2 gets 9. The next number for customer 1 is
    // 4+1 = 5, ignoring gap 3 and customer 2's 9.
    for (int no : {1, 2, 4})
        sql(QStringLiteral("INSERT INTO KAZOKU (ID, KAZOKU_NO, NAME) VALUES (1, :K, '家族')"), {{"K", no}});
    sql(QStringLiteral("INSERT INTO KAZOKU (ID, KAZOKU_NO, NAME) VALUES (2, 9, '他人')"));
    family->refresh();
    family->append();
    EXPECT_EQ(family->fieldValue("KAZOKU_NO").toInt(), 5);
    family->cancel();

    // The browser's family rows are numbered from the browser's current customer.
    m.KokJyoQuery()->open();
    ASSERT_TRUE(m.KokJyoQuery()->locate("ID", 2));
    m.KazokuJyoQuery()->open();
    m.KazokuJyoQuery()->append();
    EXPECT_EQ(m.KazokuJyoQuery()->fieldValue("ID").toInt(), 2);
    EXPECT_EQ(m.KazokuJyoQuery()->fieldValue("KAZOKU_NO").toInt(), 10);
    m.KazokuJyoQuery()->cancel();
}

TEST_F(BikeModuleTest, MakersAndInsurersAreNumbered)
{
    BikeModule &m = module();
    // Maker codes follow the same largest-plus-one rule: 1 in an empty table, then 2 after
    // posting.
    m.MakerTable()->append();
    EXPECT_EQ(m.MakerTable()->fieldValue("M_CODE").toInt(), 1);
    m.MakerTable()->setFieldValue("MAKER", QStringLiteral("ホンダ"));
    m.MakerTable()->setFieldValue("AGN_GOODS", QStringLiteral("バイク"));
    m.MakerTable()->post();
    m.MakerTable()->append();
    EXPECT_EQ(m.MakerTable()->fieldValue("M_CODE").toInt(), 2);
    m.MakerTable()->cancel();

    // An existing insurer code of 7 makes the next one 8.
    sql(QStringLiteral("INSERT INTO HOKEN_CONP (HC_CODE, H_CONPANY) VALUES (7, '共栄火災')"));
    m.HoKenConpTable()->open();
    m.HoKenConpTable()->append();
    EXPECT_EQ(m.HoKenConpTable()->fieldValue("HC_CODE").toInt(), 8);
    m.HoKenConpTable()->cancel();

    // nextCode reports an unknown table as a database error.
    EXPECT_THROW(m.nextCode(QStringLiteral("NOSUCHTABLE"), QStringLiteral("ID")), db::DatabaseError);
}

TEST_F(BikeModuleTest, ANewVehicleNeedsACustomer)
{
    BikeModule &m = module();
    forms::setActiveFormName(QStringLiteral("BikeRegistForm"));
    addForm(QStringLiteral("BikeRegistForm"));
    // With no customers, every vehicle table refuses the append. It stays in Browse and leaves the
    // form's edit-mark panel empty.
    for (db::Table *vehicles : {m.BikeTable(), m.BICYCLETable(), m.BigBikeTable()}) {
        try {
            vehicles->append();
            ADD_FAILURE() << "inserted without customers";
        } catch (const AppError &e) {
            EXPECT_EQ(e.message(), QStringLiteral("顧客の登録を済ましてから車籍を登録してください"));
        }
        EXPECT_EQ(vehicles->state(), db::DatasetState::Browse);
        EXPECT_EQ(panel("BikeRegistForm", 1), QString()) << "no editing mark without a record";
    }
}

TEST_F(BikeModuleTest, ANewVehicleTakesItsOwnerFromTheCustomerSearch)
{
    BikeModule &m = module();
    addCustomers(3);

    // In the customer entry form the form supplies the owner: no search.
    forms::setActiveFormName(QStringLiteral("KokyakuForm"));
    ScriptedChooser chooser(m, 2);
    m.setCustomerChooser(&chooser);
    m.BikeTable()->append();
    EXPECT_EQ(chooser.calls, 0);
    EXPECT_TRUE(m.BikeTable()->fieldByName("ID")->isNull());
    m.BikeTable()->cancel();

    // Elsewhere the chosen customer owns the vehicle; a moped gets its defaults.
    forms::setActiveFormName(QStringLiteral("SyaJyoForm"));
    m.BikeTable()->append();
    EXPECT_EQ(chooser.calls, 1);
    EXPECT_EQ(m.BikeTable()->fieldValue("ID").toInt(), 2);
    EXPECT_EQ(m.BikeTable()->fieldText("SYASYUBETU"), QStringLiteral("単車型"));
    EXPECT_EQ(m.BikeTable()->fieldText("SINKOSYA"), QStringLiteral("新車"));
    m.BikeTable()->cancel();
    m.BICYCLETable()->append();
    EXPECT_EQ(m.BICYCLETable()->fieldValue("ID").toInt(), 2);
    m.BICYCLETable()->cancel();

    // Choosing no customer, or having no search at all, cancels the new record.
    ScriptedChooser none(m, 0);
    m.setCustomerChooser(&none);
    EXPECT_THROW(m.BigBikeTable()->append(), Abort);
    EXPECT_EQ(m.BigBikeTable()->state(), db::DatasetState::Browse);
    m.setCustomerChooser(nullptr);
    EXPECT_THROW(m.BikeTable()->append(), Abort);
    EXPECT_EQ(m.BikeTable()->recordCount(), 0);
}

TEST_F(BikeModuleTest, PostingAnEmptyRequiredFieldNamesItAndFocusesItsControl)
{
    BikeModule &m = module();
    forms::setActiveFormName(QStringLiteral("KokyakuForm"));
    RecordedForm &form = addForm(QStringLiteral("KokyakuForm"));
    db::Table *t = m.KokyakuTable();
    // shownFields lists the fields that have controls on the form; focused records each field the
    // module asks the form to focus.
    form.shownFields = {{t, "KANA"}, {t, "NAME"}};
    form.shown = true;

    // Appending a customer focuses the name control once, before any post.
    t->append();
    ASSERT_EQ(form.focused.size(), 1) << "a new customer starts on the name";
    try {
        // A post without a name throws the label-named message, keeps Insert state, and focuses
        // NAME again.
        t->post();
        ADD_FAILURE() << "posted without a name";
    } catch (const AppError &e) {
        EXPECT_EQ(e.message(), QStringLiteral("氏名が未入力です"));
    }
    EXPECT_EQ(t->state(), db::DatasetState::Insert);
    ASSERT_EQ(form.focused.size(), 2);
    EXPECT_EQ(form.focused.last().dataset, t);
    EXPECT_EQ(form.focused.last().field, QStringLiteral("NAME"));

    // With a name, an empty address asks; Yes keeps the record in insert state without a message.
    t->setFieldValue("NAME", QStringLiteral("山田太郎"));
    // The empty address asks a Yes/No warning; Yes aborts the post silently so the user can type
    // the address.
    messages.queue(msg::Answer::Yes);
    EXPECT_THROW(t->post(), Abort);
    EXPECT_EQ(t->state(), db::DatasetState::Insert);
    ASSERT_EQ(messages.messages().size(), 1);
    EXPECT_EQ(messages.lastText(), QStringLiteral("住所１が未入力ですが、再入力しますか"));
    EXPECT_EQ(messages.messages().last().kind, msg::Kind::Warning);
    EXPECT_EQ(messages.messages().last().buttons, msg::Buttons::YesNo);

    // No accepts the empty address.
    messages.queue(msg::Answer::No);
    t->post();
    EXPECT_EQ(t->state(), db::DatasetState::Browse);
    EXPECT_EQ(t->recordCount(), 1);
    EXPECT_EQ(messages.unanswered(), 0);
}

TEST_F(BikeModuleTest, AFamilyMemberWithoutANameFocusesTheFamilyGrid)
{
    BikeModule &m = module();
    addCustomers(1);
    forms::setActiveFormName(QStringLiteral("KokyakuForm"));
    RecordedForm &form = addForm(QStringLiteral("KokyakuForm"));
    form.shownFields = {{m.KazokuTable(), "KAZOKU_NO"}, {m.KazokuTable(), "NAME"}};

    // A new member starts on the name; a post without one goes back there.
    m.KazokuTable()->append();
    EXPECT_EQ(panel("KokyakuForm", 1), QStringLiteral("編集"));
    ASSERT_EQ(form.focused.size(), 1);
    EXPECT_EQ(form.focused[0].field, QStringLiteral("NAME"));
    EXPECT_THROW(m.KazokuTable()->post(), AppError);
    ASSERT_EQ(form.focused.size(), 2);
    EXPECT_EQ(form.focused[1].dataset, m.KazokuTable());
    EXPECT_EQ(form.focused[1].field, QStringLiteral("NAME"));
    EXPECT_EQ(m.KazokuTable()->state(), db::DatasetState::Insert);
    m.KazokuTable()->cancel();
}

TEST_F(BikeModuleTest, RequiredFieldsOfEveryTable)
{
    BikeModule &m = module();
    addCustomers(1);
    // In the customer entry form vehicle appends skip the customer search, so no chooser is needed
    // here.
    forms::setActiveFormName(QStringLiteral("KokyakuForm")); // vehicles without the customer search
    // HoKenConpTable is not a standing table and must be opened for its case.
    m.HoKenConpTable()->open();
    // Each case fills every required field but one; the message names the missing one by its form
    // label, not its field name.
    const struct {
        db::Table *table;
        QVariantMap filled; // everything else required
        const char *missing; // named in the message by the label the forms give it
    } cases[] = {
        {m.KazokuTable(), {}, "氏名"},
        {m.BikeTable(), {{"SYARYOU_NO", "浜松市あ1"}, {"TOUROKU_DATE", QDate(2020, 1, 1)}}, "車籍番号"},
        {m.BikeTable(), {{"SYARYOU_NO", "浜松市あ1"}, {"SYASEKI_NO", "S-1"}}, "登録年月日"},
        {m.BICYCLETable(), {}, "登録番号"},
        {m.BigBikeTable(), {{"SYARYOU_NO", "浜松ほ1"}, {"TOUROKU_DATE", QDate(2020, 1, 1)}}, "車台番号"},
        {m.BigBikeTable(), {{"SYATAI_NO", "JH2"}, {"TOUROKU_DATE", QDate(2020, 1, 1)}}, "車両番号"},
        {m.BigBikeTable(), {{"SYATAI_NO", "JH2"}, {"SYARYOU_NO", "浜松ほ1"}}, "登録年月日"},
        {m.MakerTable(), {{"AGN_GOODS", "バイク"}}, "ﾒｰｶｰ名"},
        {m.MakerTable(), {{"MAKER", "ホンダ"}}, "商品分類"},
        {m.HoKenConpTable(), {}, "保険会社名"},
    };
    for (const auto &c : cases) {
        c.table->append();
        for (auto it = c.filled.cbegin(); it != c.filled.cend(); ++it)
            c.table->setFieldValue(it.key(), it.value());
        try {
            c.table->post();
            ADD_FAILURE() << c.table->objectName().toStdString() << " posted without " << c.missing;
        } catch (const AppError &e) {
            EXPECT_EQ(e.message(), QString::fromUtf8(c.missing) + QStringLiteral("が未入力です"))
                << c.table->objectName().toStdString();
        }
        // A rejected post leaves the table editing, so cancel() can end each case before the next.
        EXPECT_TRUE(c.table->isEditing());
        c.table->cancel();
    }
}

TEST_F(BikeModuleTest, RequiredFieldsAreCheckedWhenSet)
{
    BikeModule &m = module();
    addCustomers(1);
    db::Table *t = m.KokyakuTable();
    t->edit();
    // Setting an empty name is rejected at once, and the field keeps its earlier value.
    EXPECT_THROW(t->setFieldValue("NAME", QString()), AppError);
    EXPECT_EQ(t->fieldText("NAME"), QStringLiteral("顧客1"));
    t->cancel();

    // The certificate number only in the insurance form, and only once a policy exists.
    db::Table *hoken = m.HokenTable();
    hoken->append();
    forms::setActiveFormName(QStringLiteral("HokenForm"));
    // With no policy rows yet, an empty certificate number is accepted even in the insurance form.
    EXPECT_NO_THROW(hoken->setFieldValue("SHOUMEI_NO", QString()));
    hoken->cancel();
    sql(QStringLiteral("INSERT INTO HOKEN (SHOUMEI_NO, HOKEN_START, HOKEN_END, CONT_DATE) "
                       "VALUES ('A1', '2020-01-01', '2021-01-01', '2020-01-01')"));
    hoken->refresh();
    hoken->append();
    // Once a policy exists, the insurance form rejects an empty certificate number, while the
    // vehicle browser accepts it.
    EXPECT_THROW(hoken->setFieldValue("SHOUMEI_NO", QString()), AppError);
    forms::setActiveFormName(QStringLiteral("SyaJyoForm"));
    EXPECT_NO_THROW(hoken->setFieldValue("SHOUMEI_NO", QString()));
    hoken->cancel();
}

TEST_F(BikeModuleTest, CustomerStatusInTheEntryFormAndTheBrowser)
{
    BikeModule &m = module();
    addCustomers(3);
    addForm(QStringLiteral("KokyakuForm"));
    addForm(QStringLiteral("KokJyoForm"));
    db::Table *t = m.KokyakuTable();

    // Panel 1 shows the edit mark while a record is inserted or edited, and is cleared by cancel
    // or post.
    forms::setActiveFormName(QStringLiteral("KokyakuForm"));
    t->append();
    EXPECT_EQ(panel("KokyakuForm", 1), QStringLiteral("編集"));
    t->cancel();
    EXPECT_EQ(panel("KokyakuForm", 1), QString());
    t->first();
    t->edit();
    EXPECT_EQ(panel("KokyakuForm", 1), QStringLiteral("編集"));
    t->post();
    EXPECT_EQ(panel("KokyakuForm", 1), QString());

    // The browser shows the position as the table moves.
    t->first();
    t->next();
    // Panel 2 of the browser shows the total and the current position, here the second of three.
    EXPECT_EQ(panel("KokJyoForm", 2), QStringLiteral("3ﾚｺｰﾄﾞ中,第 2ﾚｺｰﾄﾞ"));
    forms::setActiveFormName(QStringLiteral("KokJyoForm"));
    t->edit();
    EXPECT_EQ(panel("KokJyoForm", 1), QStringLiteral("編集"));
    t->cancel();
    EXPECT_EQ(panel("KokJyoForm", 1), QString());
    // Ending an edit in the browser clears both of its panels.
    EXPECT_EQ(panel("KokJyoForm", 2), QString());

    t->last();
    t->deleteRecord();
    // After a deletion the entry form's panel 2 shows only the count: three customers less one.
    EXPECT_EQ(panel("KokyakuForm", 2), QStringLiteral("2ﾚｺｰﾄﾞ"));

    m.KokJyoQuery()->open();
    m.KokJyoQuery()->last();
    // The browser query has two rows after the deletion, and its last one is second of two.
    EXPECT_EQ(panel("KokJyoForm", 2), QStringLiteral("2ﾚｺｰﾄﾞ中,第 2ﾚｺｰﾄﾞ"));
}

TEST_F(BikeModuleTest, VehicleAndTradingPartnerStatus)
{
    BikeModule &m = module();
    addCustomers(1);
    for (const char *no : {"浜松市あ1", "浜松市あ2"})
        sql(QStringLiteral("INSERT INTO VOVA (SYARYOU_NO, SYASEKI_NO, ID, TOUROKU_DATE) VALUES (:S, 'S', 1, '2020-01-01')"),
            {{"S", QString::fromUtf8(no)}});
    m.BikeTable()->refresh();
    addForm(QStringLiteral("SyaJyoForm"));
    RecordedForm &card = addForm(QStringLiteral("BikeRegistForm"));
    card.shownFields = {{m.BikeTable(), "SYARYOU_NO"}, {m.BikeTable(), "SYASEKI_NO"}};

    // The vehicle browser's panel 2 shows the position as BikeTable moves.
    m.BikeTable()->last();
    EXPECT_EQ(panel("SyaJyoForm", 2), QStringLiteral("2ﾚｺｰﾄﾞ中,第 2ﾚｺｰﾄﾞ"));

    forms::setActiveFormName(QStringLiteral("BikeRegistForm"));
    ScriptedChooser chooser(m, 1);
    m.setCustomerChooser(&chooser);
    m.BikeTable()->append();
    EXPECT_EQ(panel("BikeRegistForm", 1), QStringLiteral("編集"));
    ASSERT_EQ(card.focused.size(), 1);
    // A new vehicle focuses SYASEKI_NO, although SYARYOU_NO is listed first.
    EXPECT_EQ(card.focused[0].field, QStringLiteral("SYASEKI_NO")) << "the register number, not the first field";
    m.BikeTable()->setFieldValue("SYARYOU_NO", QStringLiteral("浜松市い3"));
    m.BikeTable()->setFieldValue("SYASEKI_NO", QStringLiteral("S-3"));
    m.BikeTable()->setFieldValue("TOUROKU_DATE", QDate(2021, 4, 1));
    m.BikeTable()->post();
    EXPECT_EQ(panel("BikeRegistForm", 1), QString());
    // After posting the third vehicle the card shows the count of 3; deleting it gives 2.
    EXPECT_EQ(panel("BikeRegistForm", 2), QStringLiteral("3ﾚｺｰﾄﾞ"));

    m.BikeTable()->deleteRecord();
    EXPECT_EQ(panel("BikeRegistForm", 2), QStringLiteral("2ﾚｺｰﾄﾞ"));
    // The browser follows the record that became current.
    EXPECT_EQ(panel("SyaJyoForm", 2), QStringLiteral("2ﾚｺｰﾄﾞ中,第 2ﾚｺｰﾄﾞ"));

    // The trading-partner form's panel 2 follows MakerTable's position in the same format.
    addForm(QStringLiteral("TorihikiForm"));
    sql(QStringLiteral("INSERT INTO MAKER (M_CODE, MAKER, AGN_GOODS) VALUES (1, 'ホンダ', 'バイク'), (2, 'ヤマハ', 'バイク')"));
    m.MakerTable()->refresh();
    m.MakerTable()->last();
    EXPECT_EQ(panel("TorihikiForm", 2), QStringLiteral("2ﾚｺｰﾄﾞ中,第 2ﾚｺｰﾄﾞ"));
}

TEST_F(BikeModuleTest, PostingAMakerEmptiesTheMakerLists)
{
    BikeModule &m = module();
    RecordedForm &card = addForm(QStringLiteral("BikeRegistForm"));
    RecordedForm &browser = addForm(QStringLiteral("SyaJyoForm"));
    m.MakerTable()->append();
    m.MakerTable()->setFieldValue("MAKER", QStringLiteral("スズキ"));
    m.MakerTable()->setFieldValue("AGN_GOODS", QStringLiteral("バイク"));
    // Posting a maker refreshes the maker lists in both the card and the browser once each; a
    // deletion refreshes them again.
    m.MakerTable()->post();
    EXPECT_EQ(card.makerListRefreshes, 1);
    EXPECT_EQ(browser.makerListRefreshes, 1);
    m.MakerTable()->deleteRecord();
    EXPECT_EQ(card.makerListRefreshes, 2);
}

TEST_F(BikeModuleTest, DeletingACustomerKeepsItsOtherRecords)
{
    BikeModule &m = module();
    addCustomers(2);
    sql(QStringLiteral("INSERT INTO KAZOKU (ID, KAZOKU_NO, NAME) VALUES (1, 1, '妻')"));
    sql(QStringLiteral("INSERT INTO INFO (ID, Nenga) VALUES (1, 'Y')"));
    sql(QStringLiteral("INSERT INTO VOVA (SYARYOU_NO, SYASEKI_NO, ID, TOUROKU_DATE) VALUES ('A', 'S', 1, '2020-01-01')"));
    ASSERT_TRUE(m.KokyakuTable()->locate("ID", 1));
    // Deleting a customer leaves that customer's family, info and vehicle rows in place, one row
    // each.
    m.KokyakuTable()->deleteRecord();
    for (const char *table : {"KAZOKU", "INFO", "VOVA"})
        EXPECT_EQ(m.Database1()->selectValue(QStringLiteral("select count(*) from %1").arg(QString::fromLatin1(table))).toInt(), 1)
            << table;
}

TEST_F(BikeModuleTest, PreviousValue)
{
    BikeModule &m = module();
    addCustomers(2);
    db::Table *t = m.KokyakuTable();
    t->first();
    // An offset of -1 from the first record has no previous record, so no value is returned.
    EXPECT_FALSE(m.previousValue(t, -1, "NAME").has_value());
    t->next();
    // On the second record the first one's name is read, and the table is left on record 2.
    const auto previous = m.previousValue(t, -1, "NAME");
    ASSERT_TRUE(previous.has_value());
    EXPECT_EQ(previous->toString(), QStringLiteral("顧客1"));
    EXPECT_EQ(t->recNo(), 2);
    // A previous record with a null field still returns a value, holding a null variant.
    const auto nothing = m.previousValue(t, -1, "BIRTHDAY");
    ASSERT_TRUE(nothing.has_value());
    EXPECT_TRUE(nothing->isNull());

    try {
        // Only data fields can be read; a lookup field gives this error.
        m.previousValue(m.BikeTable(), -1, "Name");
        ADD_FAILURE() << "a lookup field was read";
    } catch (const AppError &e) {
        EXPECT_EQ(e.message(), QStringLiteral("FieldKindが fkDataでない"));
    }
    m.HoKenConpTable()->close();
    try {
        // A closed table is reported by name rather than read.
        m.previousValue(m.HoKenConpTable(), -1, "H_CONPANY");
        ADD_FAILURE() << "a closed table was read";
    } catch (const AppError &e) {
        EXPECT_EQ(e.message(), QStringLiteral("HoKenConpTableがOpenされていない"));
    }
}

TEST_F(BikeModuleTest, DateFieldsShowAndTakeEraDates)
{
    BikeModule &m = module();
    addCustomers(1);
    db::Table *t = m.KokyakuTable();
    db::Field *birthday = t->fieldByName("BIRTHDAY");
    t->edit();
    // Era letters are accepted in either case: H12 is 2000, and the display pads the month and day
    // to two digits.
    birthday->setText(QStringLiteral("h12/3/4"));
    EXPECT_EQ(birthday->asDate(), QDate(2000, 3, 4));
    EXPECT_EQ(birthday->displayText(), QStringLiteral("平成12/03/04"));
    birthday->setText(QStringLiteral("R2/5/1"));
    EXPECT_EQ(birthday->displayText(), QStringLiteral("令和02/05/01"));
    // What is shown can be typed back.
    birthday->setText(birthday->displayText());
    EXPECT_EQ(birthday->asDate(), QDate(2020, 5, 1));
    // Month 13 throws ConversionError and leaves the stored date unchanged; empty text makes the
    // field null.
    EXPECT_THROW(birthday->setText(QStringLiteral("H12/13/1")), ConversionError);
    EXPECT_EQ(birthday->asDate(), QDate(2020, 5, 1));
    birthday->setText(QString());
    EXPECT_TRUE(birthday->isNull());
    t->cancel();

    // Era-date fields accept only digits, slashes and era letters; the plain date RGIST_DATE has
    // no such limit.
    EXPECT_EQ(birthday->validChars(), QStringLiteral("/0123456789HMSTRhmstr"));
    EXPECT_TRUE(t->fieldByName("RGIST_DATE")->validChars().isEmpty());
    EXPECT_EQ(m.HokenTable()->fieldByName("CONT_DATE")->validChars(), birthday->validChars());
    EXPECT_EQ(t->fieldByName("POST_CODE")->editMask(), QStringLiteral("000\\-9999;1;_"));

    forms::setActiveFormName(QStringLiteral("KokyakuForm"));
    db::Table *big = m.BigBikeTable();
    big->append();
    // Year-month fields store the Western year, so H5/10 becomes 1993/10, and display in era form.
    big->fieldByName("START_YEAR_MON")->setText(QStringLiteral("H5/10"));
    EXPECT_EQ(big->fieldValue("START_YEAR_MON").toString(), QStringLiteral("1993/10"));
    EXPECT_EQ(big->fieldByName("START_YEAR_MON")->displayText(), QStringLiteral("平成05/10"));
    // The engine model text is stored upper-cased, including full-width letters.
    big->fieldByName("E_KEISIKI")->setText(QStringLiteral("sc59eｓ"));
    EXPECT_EQ(big->fieldText("E_KEISIKI"), QStringLiteral("SC59EＳ"));
    big->cancel();
}

} // namespace
