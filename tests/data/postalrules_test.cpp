/*
 * Runs the postal rules against the module's database through the DataTest fixture. It covers
 * address-to-code lookup in the zip dictionary and the field rules that fill an address from a
 * code, or a code from an address, on the customer, maker and insurance tables. It also covers the
 * bulk re-derivation of every customer's codes. The scripted messages object records each message
 * and beep and supplies queued answers to questions, so the tests check both the stored data and
 * the dialogue.
 */
#include "aliases.h"
#include "bikemodule.h"
#include "database.h"
#include "errors.h"
#include "datatest.h"
#include "formsite.h"
#include "skkzipcode.h"
#include "table.h"

#include <QFileInfo>

namespace {

// Shown when an address matches no dictionary entry; tests count it to see how many lookups
// failed.
const QString kNotFound = QStringLiteral("検索の結果、記入された住所は郵便番号辞書にはありません！");

class PostalRulesTest : public DataTest {
protected:
    // Returns the customer table on its first row, inserting one customer when the table is empty
    // so edit() has a record; refresh() lets the table see the row written by SQL.
    db::Table *customers()
    {
        db::Table *t = module().KokyakuTable();
        if (t->isEmpty()) {
            sql(QStringLiteral("INSERT INTO KOKYAKU (ID, NAME) VALUES (1, '山田')"));
            t->refresh();
        }
        t->first();
        return t;
    }
};

// Codes come back as seven digits without a hyphen, leading zeros kept.
TEST_F(PostalRulesTest, AddressToCode)
{
    BikeModule &m = module();
    const struct {
        const char *address;
        const char *code;
    } cases[] = {
        {"愛知県名古屋市中区栄3-1", "4600008"},
        {"静岡県浜松市中区元城町一丁目2番", "4300946"},   // kanji numerals are shortened away
        {"静岡県浜松市中区元城町１０３", "4300946"},
        {"北海道札幌市北区", "0010000"},                    // leading zeros restored
        {"北海道札幌市中央区北一条西2", "0600001"},
        {"東京都千代田区千代田1-1", "1000001"},
        {"大阪府大阪市北区梅田3", "5300001"},
        {"京都府京都市左京区", "6060000"},
        {"浜松市中区元城町", "4300946"},                    // no prefecture
        {"北海道石狩郡当別町ビトエ中島", "0028089"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(m.addressToCode(QString::fromUtf8(c.address)), QString::fromUtf8(c.code)) << c.address;
    EXPECT_TRUE(messages.messages().isEmpty());
    EXPECT_TRUE(messages.beeps().isEmpty());

    // Nothing, or a single character, matching is not found: a beep and the message each time.
    for (const char *address : {"愛知県栄町3", "沖縄県那覇市", "X"}) {
        // Clearing before each address makes the counts below per call: one empty result, one
        // message and one beep each.
        messages.clear();
        EXPECT_EQ(m.addressToCode(QString::fromUtf8(address)), QString()) << address;
        EXPECT_EQ(messages.texts(), QStringList{kNotFound}) << address;
        EXPECT_EQ(messages.beeps().size(), 1);
    }
    messages.clear();
    // An empty address is not looked up at all: empty result, no message and no beep.
    EXPECT_EQ(m.addressToCode(QString()), QString());
    EXPECT_TRUE(messages.messages().isEmpty());
}

TEST_F(PostalRulesTest, CodeFillsAnEmptyAddressOnly)
{
    // Setting a code fills ADDRESS1 only while it is empty, and the filled address does not
    // trigger a code lookup of its own. fillInGuard is false again afterwards, so a later typed
    // address derives its code.
    db::Table *t = customers();
    t->edit();
    t->setFieldValue("POST_CODE", QStringLiteral("460-0099"));
    EXPECT_EQ(t->fieldText("ADDRESS1"), QStringLiteral("愛知県名古屋市中区栄"));
    // The filled address does not derive its code again (that would be 460-0008 and a question).
    EXPECT_EQ(t->fieldText("POST_CODE"), QStringLiteral("460-0099"));
    EXPECT_FALSE(module().fillInGuard());
    EXPECT_TRUE(messages.messages().isEmpty());

    // The address filled before is not empty, so a second code leaves it alone.
    t->setFieldValue("POST_CODE", QStringLiteral("430-0946"));
    EXPECT_EQ(t->fieldText("ADDRESS1"), QStringLiteral("愛知県名古屋市中区栄"));

    // After the fill, a typed address derives its code again.
    t->setFieldValue("ADDRESS1", QStringLiteral("静岡県浜松市中区元城町5"));
    EXPECT_EQ(t->fieldText("POST_CODE"), QStringLiteral("430-0946"));
    t->cancel();
}

TEST_F(PostalRulesTest, CodeWithoutAddressInBothVariants)
{
    // The home and company code fields report a code with no address in slightly different texts.
    // A non-numeric home code throws ConversionError, while a non-numeric company code is ignored
    // without a message.
    db::Table *t = customers();
    t->edit();
    t->setFieldValue("POST_CODE", QStringLiteral("123-4567"));
    EXPECT_EQ(messages.texts(), QStringList{QStringLiteral("記入されました郵便番号は該当する住所がありません")});
    EXPECT_TRUE(t->fieldByName("ADDRESS1")->isNull());
    EXPECT_THROW(t->setFieldValue("POST_CODE", QStringLiteral("12x-4567")), ConversionError);

    messages.clear();
    t->setFieldValue("COMP_POST_CODE", QStringLiteral("123-4567"));
    EXPECT_EQ(messages.texts(), QStringList{QStringLiteral("記入されました郵便番号は該当する住所はありません")});
    EXPECT_TRUE(t->fieldByName("COMPANY_ADDRESS")->isNull());
    messages.clear();
    t->setFieldValue("COMP_POST_CODE", QStringLiteral("12x-4567"));
    EXPECT_TRUE(messages.messages().isEmpty());
    t->setFieldValue("COMP_POST_CODE", QStringLiteral("060-0001"));
    EXPECT_EQ(t->fieldText("COMPANY_ADDRESS"), QStringLiteral("北海道札幌市中央区北一条西"));
    t->cancel();

    // The maker's and the insurance company's pairs follow the same rules.
    BikeModule &m = module();
    // The maker table fills its address from a code; the insurance table, opened before appending,
    // derives its code from an address.
    m.MakerTable()->append();
    m.MakerTable()->setFieldValue("M_POST_CODE", QStringLiteral("430-0946"));
    EXPECT_EQ(m.MakerTable()->fieldText("AGN_ADDRESS"), QStringLiteral("静岡県浜松市中区元城町"));
    m.MakerTable()->cancel();
    m.HoKenConpTable()->open();
    m.HoKenConpTable()->append();
    m.HoKenConpTable()->setFieldValue("AGN_ADDRESS", QStringLiteral("東京都千代田区千代田2"));
    EXPECT_EQ(m.HoKenConpTable()->fieldText("AGN_POST_CODE"), QStringLiteral("100-0001"));
    m.HoKenConpTable()->cancel();
}

TEST_F(PostalRulesTest, AddressChangeReplacesAsksOrKeepsTheCode)
{
    // Cancel in the table means no question is expected and no answer is queued. The code is
    // written when empty, replaced when an earlier digit differs, asked about when only the last
    // two digits differ, and kept when the address is not found.
    db::Table *t = customers();
    const struct {
        const char *current;
        const char *address;
        msg::Answer answer; // Cancel: no question expected
        const char *result;
    } cases[] = {
        {"", "愛知県名古屋市中区栄3-1", msg::Answer::Cancel, "460-0008"},          // empty code: written
        {"460-0008", "愛知県名古屋市中区栄4-2", msg::Answer::Cancel, "460-0008"},  // same code: nothing
        {"430-0946", "愛知県名古屋市中区栄3-1", msg::Answer::Cancel, "460-0008"},  // earlier digit: replaced
        {"460-0012", "愛知県名古屋市中区栄3-1", msg::Answer::No, "460-0012"},      // last two digits: asked
        {"460-0012", "愛知県名古屋市中区栄3-1", msg::Answer::Yes, "460-0008"},
        {"460-0012", "愛知県栄町", msg::Answer::Cancel, "460-0012"},                // not found: kept
    };
    for (const auto &c : cases) {
        messages.clear();
        t->edit();
        // A placeholder address first, so setting POST_CODE next does not fill the address from
        // the code; whatever this setup shows is cleared before the real change.
        t->setFieldValue("ADDRESS1", QStringLiteral("仮"));
        t->setFieldValue("POST_CODE", QString::fromUtf8(c.current));
        messages.clear();
        if (c.answer != msg::Answer::Cancel)
            messages.queue(c.answer);
        t->setFieldValue("ADDRESS1", QString::fromUtf8(c.address));
        EXPECT_EQ(t->fieldText("POST_CODE"), QString::fromUtf8(c.result)) << c.current << " " << c.address;
        const bool asked = messages.texts().contains(QStringLiteral("郵便番号が辞書登録と少し違っていますが変更しますか？"));
        EXPECT_EQ(asked, c.answer != msg::Answer::Cancel) << c.current << " " << c.address;
        // Zero unanswered answers proves the queued answer was used, so the question came exactly
        // when expected.
        EXPECT_EQ(messages.unanswered(), 0);
        t->cancel();
    }
}

// Customer 1 has two wrong codes, 2 an address missing from the dictionary, 3 no home address but
// a company address, and 4 a findable address with an empty code.
TEST_F(PostalRulesTest, RederivesEveryCustomersCodes)
{
    BikeModule &m = module();
    const struct {
        int id;
        const char *address;
        const char *code;
        const char *company;
        const char *companyCode;
    } rows[] = {
        {1, "愛知県名古屋市中区栄3-1", "111-1111", "静岡県浜松市中区元城町1", ""},
        {2, "沖縄県那覇市1", "222-2222", nullptr, nullptr},
        {3, nullptr, "333-3333", "北海道札幌市北区5", "999-9999"},
        {4, "北海道札幌市中央区北一条西2", "", nullptr, nullptr},
    };
    // A null pointer becomes a NULL column through an empty QVariant.
    for (const auto &r : rows)
        sql(QStringLiteral("INSERT INTO KOKYAKU (ID, NAME, ADDRESS1, POST_CODE, COMPANY_ADDRESS, COMP_POST_CODE) "
                           "VALUES (:ID, '客', :A, :P, :C, :CP)"),
            {{"ID", r.id}, {"A", r.address ? QVariant(QString::fromUtf8(r.address)) : QVariant()},
             {"P", QString::fromUtf8(r.code)},
             {"C", r.company ? QVariant(QString::fromUtf8(r.company)) : QVariant()},
             {"CP", r.companyCode ? QVariant(QString::fromUtf8(r.companyCode)) : QVariant()}});
    m.KokyakuTable()->refresh();
    // A main form is registered so the progress text in its first panel can be watched.
    addForm(QStringLiteral("MainForm"), 1);

    QStringList progressSeen;
    // Captures the panel text at each message, so progress written just before a message is seen.
    messages.onMessage([&](const ScriptedMessages::Message &) { progressSeen << panel("MainForm", 0); });
    messages.queue(msg::Answer::Yes); // the question
    messages.queue(msg::Answer::Yes); // customer 3 has no address: the post asks
    m.rederivePostalCodes();

    auto code = [&](int id, const char *field) {
        return m.Database1()->selectValue(QStringLiteral("select %1 from KOKYAKU where ID = %2")
                                              .arg(QString::fromLatin1(field)).arg(id)).toString();
    };
    // Customer 1 gets both codes, and customer 2 keeps its own with one not-found message. The Yes
    // for customer 3's missing address ends the run with an error before customer 4.
    EXPECT_EQ(code(1, "POST_CODE"), QStringLiteral("460-0008"));
    EXPECT_EQ(code(1, "COMP_POST_CODE"), QStringLiteral("430-0946"));
    EXPECT_EQ(code(2, "POST_CODE"), QStringLiteral("222-2222"));
    EXPECT_EQ(code(4, "POST_CODE"), QString()) << "the loop stopped at customer 3";
    EXPECT_EQ(messages.texts().at(0), QStringLiteral("顧客の住所→郵便番号の再置換をします,よろしいでしょうか？"));
    EXPECT_EQ(messages.texts().count(kNotFound), 1);
    EXPECT_EQ(messages.lastText(), QStringLiteral("郵便番号の再置換が正常に終了しません、郵便番号辞書にデータガ無いか\n"
                                                  "住所１のデータが間違っている可能性があります."));
    EXPECT_EQ(messages.messages().last().kind, msg::Kind::Error);
    // The progress text in place at the second message shows 4 records in all and record 2 in
    // work.
    EXPECT_EQ(progressSeen.at(1), QStringLiteral("置換中しばらくお待ちください.総レコード数 4 処理番号 2です."));
    // Afterwards the panel is blank and every busy state that was opened has been closed.
    EXPECT_EQ(panel("MainForm", 0), QString());
    EXPECT_EQ(messages.busyDepth(), 0);

    // With No for the address question the loop runs to its end.
    messages.clear();
    messages.queue(msg::Answer::Yes);
    messages.queue(msg::Answer::No);
    m.rederivePostalCodes();
    // With No, customer 3 still gets a company code from 北海道札幌市北区5 (999-9999 becomes 001-0000) and
    // customer 4 gets 060-0001. The run ends with an information beep and the table back on record
    // 1.
    EXPECT_EQ(code(3, "COMP_POST_CODE"), QStringLiteral("001-0000"));
    EXPECT_EQ(code(4, "POST_CODE"), QStringLiteral("060-0001"));
    EXPECT_EQ(messages.lastText(), QStringLiteral("顧客の住所→郵便番号の再置換を終了しました."));
    EXPECT_TRUE(messages.beeps().contains(msg::Beep::Information));
    EXPECT_EQ(m.KokyakuTable()->recNo(), 1);

    // Anything but Yes to the question changes nothing.
    messages.clear();
    // No answer is queued, so the question gets no Yes: only that one message appears, and the
    // code written by SQL stays.
    sql(QStringLiteral("UPDATE KOKYAKU SET POST_CODE = '000-0000' WHERE ID = 1"));
    m.rederivePostalCodes();
    EXPECT_EQ(code(1, "POST_CODE"), QStringLiteral("000-0000"));
    EXPECT_EQ(messages.messages().size(), 1);
}

// The real dictionary of the machine, when it is installed.
TEST_F(PostalRulesTest, RealDictionary)
{
    // Skipped where the dictionary file is absent; otherwise the zip database in the Zip alias
    // folder is rewritten from more than 120,000 entries before the lookups.
    const QString path = skkzip::systemDictionaryPath();
    if (!QFileInfo::exists(path))
        GTEST_SKIP() << "no " << path.toStdString();
    const QList<skkzip::Entry> entries = skkzip::readFile(path);
    EXPECT_GT(entries.size(), 120000);
    shopdata::writeZipDatabase(db::aliases::folder(QStringLiteral("Zip")), entries);
    BikeModule &m = module();
    EXPECT_EQ(m.addressToCode(QStringLiteral("静岡県浜松市中区元城町")), QStringLiteral("4300946"));
    EXPECT_EQ(m.codeToAddress(QStringLiteral("460-0008")), QStringLiteral("愛知県名古屋市中区栄"));
    EXPECT_TRUE(messages.messages().isEmpty());
}

} // namespace

// Without a dictionary the re-derivation says so once and changes nothing, instead of one "not found"
// per customer while it holds the database.
TEST_F(PostalRulesTest, RederivingWithoutADictionaryStopsAtOnce)
{
    // Five customers share one findable address and a wrong code, so any lookup that ran would
    // change them.
    BikeModule &m = module();
    for (int id = 1; id <= 5; ++id)
        sql(QStringLiteral("INSERT INTO KOKYAKU (ID, NAME, ADDRESS1, POST_CODE) VALUES (:ID, '客', '愛知県名古屋市中区栄3-1', '111-1111')"),
            {{"ID", id}});
    m.KokyakuTable()->refresh();
    // An empty ZIP table is the no-dictionary condition: the run shows the question and one error,
    // no not-found messages, and leaves all five codes as they were.
    m.ZipDatabase()->execute(QStringLiteral("DELETE FROM ZIP"));

    messages.queue(msg::Answer::Yes);
    m.rederivePostalCodes();
    EXPECT_EQ(messages.texts().count(kNotFound), 0);
    EXPECT_EQ(messages.messages().size(), 2); // the question and one error
    EXPECT_EQ(messages.messages().last().kind, msg::Kind::Error);
    EXPECT_EQ(m.Database1()->selectValue(QStringLiteral("SELECT count(*) FROM KOKYAKU WHERE POST_CODE = '111-1111'")).toInt(), 5);
}
