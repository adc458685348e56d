/*
 * Tests the predefined selections: the date range rules, the reading of CP932 ini lists and
 * sections, answers turned into parameters, conditions taken from the current customer, and the
 * parameter checks. A last test runs every shipped selection on a generated sample shop. Each run
 * follows readSection, then prepare with the mode, customer table and date, then Statement::apply
 * with the dialog answer, then run on a query. The fixture helpers wrap that path around the
 * KOKYAKU table of the test module.
 */
#include "bikemodule.h"
#include "cp932.h"
#include "datatest.h"
#include "inifile.h"
#include "predefinedselection.h"
#include "samplegen.h"

#include "aliases.h"
#include "database.h"
#include "errors.h"
#include "query.h"
#include "table.h"

#include <QDir>

namespace {

using selection::DateRange;

QDate day(int y, int m, int d) { return QDate(y, m, d); }

class PredefinedSelectionTest : public DataTest {
protected:
    // A section of a selection file written for the test.
    selection::Section section(const QString &lines)
    {
        // Wraps the lines under [SQL0] with CRLF, encodes them to CP932 and reads section 0 back;
        // every call overwrites Test.ini.
        writeHomeFile(QStringLiteral("Test.ini"), cp932::encode(QStringLiteral("[SQL0]\r\n") + lines));
        return selection::readSection(IniFile(homePath(QStringLiteral("Test.ini"))), 0);
    }
    // Runs the section on the current customer of KokyakuTable; the IDs found, in order.
    QList<int> ids(const selection::Section &s, const selection::Answer &answer = {}, QDate today = day(2024, 5, 10))
    {
        // prepare takes its condition values from the current KokyakuTable record, so moveTo must
        // come first when a section names customer fields.
        selection::Statement statement = selection::prepare(s, selection::Mode::Customers, *module().KokyakuTable(), today);
        statement.apply(s, answer, today);
        db::Query *query = module().KokJyoQuery();
        // The IDs are collected in the order the query returns them.
        selection::run(*query, statement);
        QList<int> found;
        for (query->first(); !query->eof(); query->next())
            found.append(query->fieldByName(QStringLiteral("ID"))->asInteger());
        return found;
    }
    void customer(int id, const QString &name, const QString &address, const QString &company = {})
    {
        sql(QStringLiteral("INSERT INTO KOKYAKU (ID, NAME, ADDRESS1, COMPANY) VALUES (:I, :N, :A, :C)"),
            {{QStringLiteral("I"), id},
             {QStringLiteral("N"), name},
             {QStringLiteral("A"), address.isEmpty() ? QVariant() : QVariant(address)},
             {QStringLiteral("C"), company.isEmpty() ? QVariant() : QVariant(company)}});
    }
    void moveTo(int id)
    {
        db::Table *t = module().KokyakuTable();
        // The refresh makes rows inserted by SQL visible before the locate. The ASSERT_TRUE stops
        // only this helper, not the test.
        t->refresh();
        ASSERT_TRUE(t->locate(QStringLiteral("ID"), id));
    }
};

TEST_F(PredefinedSelectionTest, DateRules)
{
    const struct {
        const char *rule;
        DateRange range;
        QDate first, last;
    } cases[] = {
        {"school 小学校 in May", selection::schoolRange("小学校", day(2024, 5, 10)), day(2018, 4, 2), day(2019, 4, 1)},
        {"school 小学校 on April 1", selection::schoolRange("小学校", day(2024, 4, 1)), day(2017, 4, 2), day(2018, 4, 1)},
        {"school 高校 in March", selection::schoolRange("高校", day(2024, 3, 31)), day(2008, 4, 2), day(2009, 4, 1)},
        {"school 成人 on April 2", selection::schoolRange("成人", day(2024, 4, 2)), day(2004, 4, 2), day(2005, 4, 1)},
        {"period ahead", selection::periodRange(30, 0, day(2024, 12, 10)), day(2024, 12, 10), day(2025, 1, 9)},
        {"period past", selection::periodRange(-30, 0, day(2024, 3, 1)), day(2024, 1, 31), day(2024, 3, 1)},
        {"period ahead from a distance", selection::periodRange(10, 5, day(2024, 3, 1)), day(2024, 3, 6), day(2024, 3, 16)},
        {"12 months", selection::monthsRange(12, day(2024, 5, 10)), day(2023, 5, 10), day(2023, 6, 9)},
        {"1 month before 5/31 clamps", selection::monthsRange(1, day(2024, 5, 31)), day(2024, 4, 30), day(2024, 5, 30)},
        {"3 months before 5/31 into February", selection::monthsRange(3, day(2023, 5, 31)), day(2023, 2, 28), day(2023, 3, 30)},
        {"months across the year", selection::monthsRange(2, day(2024, 1, 15)), day(2023, 11, 15), day(2023, 12, 15)},
        {"1 year before 2024/02/29 clamps", selection::yearsRange(1, day(2024, 2, 29)), day(2023, 2, 28), day(2023, 3, 30)},
        {"4 years before 2024/02/29", selection::yearsRange(4, day(2024, 2, 29)), day(2020, 2, 29), day(2020, 3, 30)},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(c.range.first, c.first) << c.rule;
        EXPECT_EQ(c.range.last, c.last) << c.rule;
    }
    // An unknown school name is an AppError. Month counts outside 1 to 12 are a RangeError.
    EXPECT_THROW(selection::schoolRange("大学", day(2024, 5, 10)), AppError);
    for (int months : {0, 13, -1})
        EXPECT_THROW(selection::monthsRange(months, day(2024, 5, 10)), selection::RangeError) << months;
}

TEST_F(PredefinedSelectionTest, ReadsTheListAndItsSections)
{
    writeHomeFile(QStringLiteral("List.ini"),
                  cp932::encode(QStringLiteral("[SQL0]\r\nTitle=一\r\nSQL=SELECT 1\r\n[SQL1]\r\nSQL=SELECT 2\r\n"
                                               "[SQL3]\r\nTitle=gap\r\nSQL=SELECT 3\r\n")));
    // A section without Title is listed as the text False. Listing stops at the missing SQL2, so
    // SQL3 is left out; a missing file gives an empty list.
    EXPECT_EQ(selection::titles(IniFile(homePath(QStringLiteral("List.ini")))), QStringList({"一", "False"}));
    EXPECT_TRUE(selection::titles(IniFile(homePath(QStringLiteral("None.ini")))).isEmpty());

    const selection::Section s = section(QStringLiteral("SQL=S\r\nParamKikan=-30\r\nParamDays=0\r\nDialogMsgStr=文字\r\n"
                                                        "DialogMsgTerm=期間\r\nTitleCaption=\"顧客 番号\",氏名 住所,,\"a\"\"b\"\r\n"));
    EXPECT_TRUE(s.hasPeriod);
    EXPECT_EQ(s.kikan, -30);
    EXPECT_EQ(s.dialog, selection::Dialog::Text); // the first present dialog key decides
    EXPECT_EQ(s.dialogCaption, "文字");
    // Captions split on commas and on spaces outside quotes. Quotes keep a space, the empty item
    // is dropped and a doubled quote becomes one.
    EXPECT_EQ(s.columnTitles, QStringList({"顧客 番号", "氏名", "住所", "a\"b"}));
    EXPECT_FALSE(section(QStringLiteral("SQL=S\r\nParamKikan=30\r\n")).hasPeriod);
}

TEST_F(PredefinedSelectionTest, AnswersBecomeParameters)
{
    const QDate today = day(2024, 5, 10);
    auto params = [&](const QString &lines, const selection::Answer &answer) {
        const selection::Section s = section(lines);
        selection::Statement statement = selection::prepare(s, selection::Mode::Customers, *module().KokyakuTable(), today);
        statement.apply(s, answer, today);
        return statement.params;
    };
    using Params = QList<std::pair<QString, QVariant>>;
    // The fuzzy flag appends % to the typed text; without the flag the text is bound as typed.
    EXPECT_EQ(params(QStringLiteral("SQL=S\r\nDialogMsgStr=x\r\n"), {QStringLiteral("山"), {}, true}),
              Params({{"Data", QStringLiteral("山%")}}));
    EXPECT_EQ(params(QStringLiteral("SQL=S\r\nDialogMsgStr=x\r\n"), {QStringLiteral("山"), {}, false}),
              Params({{"Data", QStringLiteral("山")}}));
    // With the flag unset, 2 is taken as years: from 2024-05-10 the window is 2022-05-10 to
    // 2022-06-09.
    EXPECT_EQ(params(QStringLiteral("SQL=S\r\nDialogMsgDates=x\r\n"), {QStringLiteral("2"), {}, false}),
              Params({{"FirstDate", day(2022, 5, 10)}, {"LastDate", day(2022, 6, 9)}}));
    // Era dates are read too: H10/5/3 gives 1998-05-03, and the second answer supplies LastDate.
    EXPECT_EQ(params(QStringLiteral("SQL=S\r\nDialogMsgTerm=x\r\n"), {QStringLiteral("H10/5/3"), QStringLiteral("2024/1/31"), false}),
              Params({{"FirstDate", day(1998, 5, 3)}, {"LastDate", day(2024, 1, 31)}}));
    // The period rule replaces the school-age dates.
    EXPECT_EQ(params(QStringLiteral("SQL=S\r\nParamSchool=小学校\r\nParamKikan=30\r\nParamDays=0\r\n"), {}),
              Params({{"FirstDate", today}, {"LastDate", day(2024, 6, 9)}}));

    // A word that is no number, an impossible date and a term missing its second date each fail
    // with AppError.
    const std::pair<const char *, selection::Answer> unreadable[] = {
        {"SQL=S\r\nDialogMsgDates=x\r\n", {QStringLiteral("三"), {}, false}},
        {"SQL=S\r\nDialogMsgTerm=x\r\n", {QStringLiteral("2024/2/30"), QStringLiteral("2024/3/1"), false}},
        {"SQL=S\r\nDialogMsgTerm=x\r\n", {QStringLiteral("2024/2/1"), {}, false}},
    };
    for (const auto &[lines, answer] : unreadable)
        EXPECT_THROW(params(QString::fromUtf8(lines), answer), AppError) << lines;
    // With the flag set, 13 fails the 1 to 12 range check.
    EXPECT_THROW(params(QStringLiteral("SQL=S\r\nDialogMsgDates=x\r\n"), {QStringLiteral("13"), {}, true}), selection::RangeError);
}

TEST_F(PredefinedSelectionTest, ConditionsOnTheCurrentCustomerBindTheirValues)
{
    // Names and addresses carry quotes, and customer 3's address reads like an SQL condition, so
    // the tests can show values being bound rather than spliced into the text.
    customer(1, QStringLiteral("O'Brien"), QStringLiteral("静岡県浜松市山'田ビル"));
    customer(2, QStringLiteral("山田"), QStringLiteral("静岡県浜松市山'田ビル"), QStringLiteral("浜松楽器"));
    customer(3, QStringLiteral("鈴木"), QStringLiteral("x') OR ('1'='1"));
    customer(4, QStringLiteral("佐藤"), QStringLiteral("静岡県浜松市元城町"), QStringLiteral("ヤマハ"));
    customer(5, QStringLiteral("O'Brien"), QStringLiteral("愛知県"));
    const QString head = QStringLiteral("SQL=SELECT ID, NAME FROM \"KOKYAKU.DB\" WHERE\r\nSQLParam_Cnt=");

    // Address given, company empty, joined by OR: the head, the equality, OR and the IS NULL line.
    moveTo(1);
    // Customer 1 has an address but no company. The address becomes a bound equality on :Value1,
    // and the company becomes an IS NULL line after the OR.
    const selection::Section two = section(head + QStringLiteral("2\r\nFieldName1=ADDRESS1\r\nFieldName2=COMPANY\r\nFieldJyoin=OR\r\n"));
    const selection::Statement statement =
        selection::prepare(two, selection::Mode::Customers, *module().KokyakuTable(), day(2024, 5, 10));
    EXPECT_EQ(statement.lines, QStringList({"SELECT ID, NAME FROM \"KOKYAKU.DB\" WHERE", "(ADDRESS1 = :Value1) ",
                                            "OR (COMPANY IS NULL)"}));
    EXPECT_EQ(ids(two), QList<int>({1, 2, 3, 5})); // everyone without a company, and customer 2 by the address

    const struct {
        int current;
        const char *fields;
        QList<int> found;
    } cases[] = {
        {1, "1\r\nFieldName1=ADDRESS1\r\n", {1, 2}},
        {1, "1\r\nFieldName1=name\r\n", {1, 5}},                 // the field name in any case
        {3, "1\r\nFieldName1=ADDRESS1\r\n", {3}},                // the quotes of the value select nothing extra
        {2, "2\r\nFieldName1=ADDRESS1\r\nFieldName2=ID\r\nFieldJyoin=and\r\n", {2}}, // an integer bound as such
    };
    for (const auto &c : cases) {
        moveTo(c.current);
        EXPECT_EQ(ids(section(head + QString::fromUtf8(c.fields))), c.found) << c.fields;
    }

    // Names that are no stored field of the customer table, and a join that is no AND or OR.
    moveTo(1);
    // The last case declares one field but names none.
    for (const char *fields : {"1\r\nFieldName1=ADDRESS1 OR 1=1\r\n", "1\r\nFieldName1=MAKER\r\n", "1\r\nFieldName1=MEMO\r\n",
                               "2\r\nFieldName1=ID\r\nFieldName2=ID\r\nFieldJyoin=OR 1=1 OR\r\n", "1\r\n"})
        EXPECT_THROW(ids(section(head + QString::fromUtf8(fields))), AppError) << fields;
}

TEST_F(PredefinedSelectionTest, EveryParameterIsSetAndEverySetOneUsed)
{
    customer(1, QStringLiteral("山田"), QStringLiteral("浜松"));
    moveTo(1);
    const char *const broken[] = {
        // set but not used
        "SQL=SELECT ID FROM \"KOKYAKU.DB\" WHERE BIRTHDAY >= :FirstDate\r\nParamSchool=小学校\r\n",
        "SQL=SELECT ID FROM \"KOKYAKU.DB\"\r\nDialogMsgStr=x\r\n",
        // used but never set
        "SQL=SELECT ID FROM \"KOKYAKU.DB\" WHERE NAME = :Data\r\n",
        "SQL=SELECT ID FROM \"KOKYAKU.DB\" WHERE BIRTHDAY >= :FirstDate AND BIRTHDAY <= :LastDay\r\nParamKikan=1\r\nParamDays=0\r\n",
        "SQL=SELECT ID FROM \"KOKYAKU.DB\" WHERE NAME = :Data AND\r\nSQLParam_Cnt=1\r\nFieldName1=NAME\r\n",
    };
    for (const char *lines : broken)
        EXPECT_THROW(ids(section(QString::fromUtf8(lines)), {QStringLiteral("山田"), {}, false}), AppError) << lines;
    // The parameter :data matches Data regardless of case, and the single customer is found.
    EXPECT_EQ(ids(section(QStringLiteral("SQL=SELECT ID FROM \"KOKYAKU.DB\" WHERE NAME = :data\r\nDialogMsgStr=x\r\n")),
                  {QStringLiteral("山田"), {}, false}),
              QList<int>({1}));
}

// Every shipped selection on the sample shop, with the answers a user would give: the rows it finds.
TEST_F(PredefinedSelectionTest, ShippedSelectionsRunOnTheSampleShop)
{
    // A fixed date makes the generated sample and every date window repeatable, so the row counts
    // below hold.
    const QDate today = day(2025, 6, 15);
    sample::Options options;
    options.today = today;
    sample::generate(db::aliases::folder(QStringLiteral("DadaVira")), {}, options);
    db::Database database;
    database.setAliasName(QStringLiteral("DadaVira"));
    database.open();
    db::Table customers(&database);
    customers.setTableName(QStringLiteral("KOKYAKU.DB"));
    customers.open();
    // Customer 1 is the current record for the same-address and same-telephone sections.
    ASSERT_TRUE(customers.locate(QStringLiteral("ID"), 1));
    db::Query query(&database);

    const selection::Answer none;
    auto period = [](const char *first, const char *last) {
        return selection::Answer{QString::fromUtf8(first), QString::fromUtf8(last), false};
    };
    auto text = [](const char *typed, bool fuzzy) { return selection::Answer{QString::fromUtf8(typed), {}, fuzzy}; };
    const struct {
        const char *file;
        selection::Mode mode;
        // By section: the answer to its dialog and the rows found.
        QList<std::pair<selection::Answer, int>> sections;
    } files[] = {
        {"KokyakuSQL.ini",
         selection::Mode::Customers,
         {{none, 0},                                // 小学校 (the sample's customers are grown up)
          {none, 0},                                // 中学校
          {none, 0},                                // 高校
          {none, 2},                                // 高校卒業
          {none, 5},                                // 成人
          {none, 5},                                // registered in the last 30 days
          {period("R7/1/1", "R7/6/15"), 15},        // registered in a period
          {text("3", true), 1},                     // registered 3 months ago
          {text("池谷", true), 7},                  // by name
          {none, 1},                                // same address as customer 1
          {none, 1},                                // same telephone
          {none, 26},                               // birthdays in the next 30 days
          {text("東区", true), 33},                 // by area
          {text("435", true), 68},                  // by postal code
          {period("H1/1/1", "R6/6/15"), 241}}},     // no visit for a year
        {"DoduRUR.INI",
         selection::Mode::Vehicles,
         {{none, 10},                               // inspections due within 30 days
          {period("R7/6/15", "R8/6/14"), 68},        // inspections due in a period
          {none, 20},                               // moped ranking
          {none, 16},                               // insurance due within 30 days
          {period("R7/6/15", "R8/6/14"), 112},       // insurance due in a period
          {text("浜", true), 102},                  // moped by plate
          {none, 11},                               // bicycle ranking
          {none, 21},                               // motorcycle ranking
          {text("静岡1", true), 11},                 // bicycle by number
          {none, 8}}},                              // mopeds of the last year
    };
    for (const auto &file : files) {
        const IniFile ini(QDir(QStringLiteral(BIKE_DIST_DIR)).filePath(QString::fromLatin1(file.file)));
        // titles stops at the first missing section number, so a matching count also shows that
        // the sections are numbered without gaps.
        ASSERT_EQ(selection::titles(ini).size(), file.sections.size()) << file.file;
        for (int n = 0; n < file.sections.size(); ++n) {
            const auto &[answer, rows] = file.sections.at(n);
            const selection::Section s = selection::readSection(ini, n);
            selection::Statement statement = selection::prepare(s, file.mode, customers, today);
            statement.apply(s, answer, today);
            selection::run(query, statement);
            EXPECT_EQ(query.recordCount(), rows) << file.file << " SQL" << n << " " << s.title.toStdString();
            // Each result column must have exactly one caption.
            EXPECT_EQ(query.fieldCount(), s.columnTitles.size()) << file.file << " SQL" << n;
            // Customer lists must begin with ID and NAME. Vehicle lists that are not grouped must
            // begin with one of the card key fields.
            if (file.mode == selection::Mode::Customers) {
                EXPECT_EQ(query.fields().at(0)->fieldName(), "ID") << n;
                EXPECT_EQ(query.fields().at(1)->fieldName(), "NAME") << n;
            } else if (!s.sql.contains(QStringLiteral("GROUP BY"))) {
                // A vehicle list opens the registration card from its first field.
                const QStringList cardKeys = {QStringLiteral("SYARYOU_NO"), QStringLiteral("SHOUMEI_NO"), QStringLiteral("TOUROKU_NO")};
                EXPECT_TRUE(cardKeys.contains(query.fields().at(0)->fieldName())) << n;
            }
        }
    }
}

} // namespace
