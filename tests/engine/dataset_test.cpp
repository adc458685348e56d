/*
 * Tests Dataset and Table behaviour against EngineTest's database. The areas are posting and
 * cancelling with event handlers and the order of those events, new-record defaults,
 * required-field and key checks, field conversion and text handlers, and equal reads of browsed
 * and edited records. Navigation over paged views, locate, filters, findFirst and findNext,
 * master–detail links, lookup fields, DataSource notifications, index order, and where a posted
 * record is placed are covered too, as are changes made elsewhere during an edit and records that
 * cannot be read. Most tests fill KOKYAKU through addCustomers with (ID, NAME, KANA) tuples or
 * plain SQL, then open views with openTable. The namesInOrder helper walks a view from its first
 * record to its end.
 */
#include "enginetest.h"

#include "datasource.h"
#include "engineerrors.h"

#include <QSignalSpy>

#include <functional>

using namespace db;

namespace {

// Short form for UTF-8 literals, since most values here are Japanese text.
QString s(const char *text) { return QString::fromUtf8(text); }

// Walks from first() until eof and gathers one field of each record. The dataset is left at eof,
// so a caller that needs a record afterwards must move to it again.
QStringList namesInOrder(Dataset &dataset, const QString &field = QStringLiteral("NAME"))
{
    QStringList names;
    for (dataset.first(); !dataset.eof(); dataset.next())
        names.append(dataset.fieldByName(field)->asString());
    return names;
}

} // namespace

// A BeforePost handler that throws must stop the post without losing anything. The state stays
// Edit, the typed value stays in the buffer and nothing reaches the table.
TEST_F(EngineTest, RefusingBeforePostKeepsTheEditAndStoresNothing)
{
    addCustomers({{1, s("山田"), QString()}});
    auto table = openTable(QStringLiteral("KOKYAKU.DB"));
    bool refuse = true;
    table->on(DatasetEvent::BeforePost, [&](Dataset &) {
        if (refuse)
            throw AppError(s("拒否"));
    });
    table->edit();
    table->setFieldText(QStringLiteral("NAME"), s("川田"));
    EXPECT_THROW(table->post(), AppError);
    EXPECT_EQ(table->state(), DatasetState::Edit);
    EXPECT_EQ(table->fieldByName(QStringLiteral("NAME"))->asString(), s("川田")); // the buffer is kept

    // A second view opened by the name without its suffix reads the stored record, which is still
    // 山田.
    auto other = openTable(QStringLiteral("KOKYAKU"));
    EXPECT_EQ(other->fieldByName(QStringLiteral("NAME"))->asString(), s("山田"));

    refuse = false;
    table->post();
    EXPECT_EQ(table->state(), DatasetState::Browse);
    // The second view shows the posted name without a refresh.
    EXPECT_EQ(other->fieldByName(QStringLiteral("NAME"))->asString(), s("川田")); // the other view follows
}

// Each of the 13 events logs its name. OnNewRecord is then registered a second time with a handler
// that also sets ID and RGIST_DATE. The expected list holds OnNewRecord only once, so the later
// registration replaces the first handler for that event.
TEST_F(EngineTest, RecordEventsRunInOrderAndCancelOfAnInsertLeavesNoRecord)
{
    addCustomers({{1, s("山田"), QString()}});
    auto table = openTable(QStringLiteral("KOKYAKU.DB"));
    QStringList events;
    const std::pair<DatasetEvent, const char *> names[] = {
        {DatasetEvent::BeforeInsert, "BeforeInsert"}, {DatasetEvent::OnNewRecord, "OnNewRecord"},
        {DatasetEvent::AfterInsert, "AfterInsert"},   {DatasetEvent::BeforeEdit, "BeforeEdit"},
        {DatasetEvent::AfterEdit, "AfterEdit"},       {DatasetEvent::BeforePost, "BeforePost"},
        {DatasetEvent::AfterPost, "AfterPost"},       {DatasetEvent::BeforeCancel, "BeforeCancel"},
        {DatasetEvent::AfterCancel, "AfterCancel"},   {DatasetEvent::BeforeDelete, "BeforeDelete"},
        {DatasetEvent::AfterDelete, "AfterDelete"},   {DatasetEvent::BeforeScroll, "BeforeScroll"},
        {DatasetEvent::AfterScroll, "AfterScroll"},
    };
    for (const auto &[event, name] : names)
        table->on(event, [&events, name = name](Dataset &) { events.append(QString::fromLatin1(name)); });
    table->on(DatasetEvent::OnNewRecord, [&events](Dataset &ds) {
        events.append(QStringLiteral("OnNewRecord"));
        ds.fieldByName(QStringLiteral("ID"))->setAsInteger(2);
        ds.fieldByName(QStringLiteral("RGIST_DATE"))->setAsDate(QDate(2024, 4, 1));
    });

    // append enters Insert with ID 2 set by the handler. cancel drops the new record: the count
    // stays 1 and the cursor is back on ID 1.
    table->append();
    EXPECT_EQ(table->state(), DatasetState::Insert);
    EXPECT_EQ(table->fieldByName(QStringLiteral("ID"))->asInteger(), 2);
    table->cancel();
    EXPECT_EQ(table->recordCount(), 1);
    EXPECT_EQ(table->fieldByName(QStringLiteral("ID"))->asInteger(), 1);

    // Edit, post and delete each add their before and after events; delete also moves the cursor,
    // so it adds BeforeScroll and AfterScroll.
    table->edit();
    table->fieldByName(QStringLiteral("KANA"))->setAsString(s("ﾔﾏﾀﾞ"));
    table->post();
    table->deleteRecord();
    EXPECT_TRUE(table->isEmpty());
    // Inserting moves to the new record and cancelling it moves back: both run the move's events.
    EXPECT_EQ(events, (QStringList{"BeforeInsert", "BeforeScroll", "OnNewRecord", "AfterInsert", "AfterScroll",
                                   "BeforeCancel", "BeforeScroll", "AfterCancel", "AfterScroll", "BeforeEdit",
                                   "AfterEdit", "BeforePost", "AfterPost", "BeforeDelete", "BeforeScroll",
                                   "AfterDelete", "AfterScroll"}));
}

// The new-record handler only initialises the record: an insert the user never touched is dropped when
// the cursor moves away, while a written one is posted.
TEST_F(EngineTest, NewRecordHandlerWritesDoNotCountAsModifications)
{
    addCustomers({{1, s("山田"), QString()}});
    auto table = openTable(QStringLiteral("KOKYAKU.DB"));
    table->on(DatasetEvent::OnNewRecord, [](Dataset &ds) { ds.fieldByName(QStringLiteral("ID"))->setAsInteger(2); });

    // Values written by the OnNewRecord handler do not set isModified. Moving away with first()
    // therefore drops the untouched insert instead of posting it and failing on the empty NAME.
    table->append();
    EXPECT_FALSE(table->isModified());
    table->first(); // would refuse with "NAMEが未入力です" if the numbering counted as a modification
    EXPECT_EQ(table->state(), DatasetState::Browse);
    EXPECT_EQ(table->recordCount(), 1);

    table->append();
    // checkBrowseMode drops an untouched insert in the same way.
    table->checkBrowseMode();
    EXPECT_EQ(table->recordCount(), 1);

    table->append();
    // A value written after the handler has run counts as a change. The move then posts it with ID
    // 2, so in key order 川田 follows 山田.
    table->fieldByName(QStringLiteral("NAME"))->setAsString(s("川田"));
    EXPECT_TRUE(table->isModified());
    table->first();
    EXPECT_EQ(table->recordCount(), 2);
    EXPECT_EQ(namesInOrder(*table), (QStringList{s("山田"), s("川田")}));
}

// A handler that throws is passed on by append, and the dataset is back in Browse with no record
// added.
TEST_F(EngineTest, AFailingNewRecordEventCancelsTheInsert)
{
    auto table = openTable(QStringLiteral("KOKYAKU.DB"));
    table->on(DatasetEvent::OnNewRecord, [](Dataset &) { throw AppError(s("顧客の登録を済ましてから")); });
    EXPECT_THROW(table->append(), AppError);
    EXPECT_EQ(table->state(), DatasetState::Browse);
    EXPECT_TRUE(table->isEmpty());
}

// The required NAME is checked before the key. The first post fails on the empty NAME; once NAME
// is filled, the second fails on the duplicate ID 1.
TEST_F(EngineTest, RequiredFieldsAndKeyViolationsRefuseThePost)
{
    addCustomers({{1, s("山田"), QString()}});
    auto table = openTable(QStringLiteral("KOKYAKU.DB"));
    table->append();
    table->fieldByName(QStringLiteral("ID"))->setAsInteger(1);
    try {
        table->post();
        FAIL() << "an empty NAME must refuse the post";
    } catch (const RequiredFieldError &error) {
        EXPECT_EQ(error.message(), s("NAMEが未入力です"));
    }
    table->fieldByName(QStringLiteral("NAME"))->setAsString(s("重複"));
    EXPECT_THROW(table->post(), KeyViolationError);
    // A refused post keeps the Insert state and its buffer, so the record can still be corrected
    // or cancelled.
    EXPECT_EQ(table->state(), DatasetState::Insert);
    table->cancel();
    EXPECT_EQ(table->recordCount(), 1);
}

TEST_F(EngineTest, FieldsConvertCutAndValidate)
{
    auto table = openTable(QStringLiteral("KOKYAKU.DB"));
    table->append();
    Field *name = table->fieldByName(QStringLiteral("NAME"));
    Field *post = table->fieldByName(QStringLiteral("POST_CODE"));
    Field *birthday = table->fieldByName(QStringLiteral("BIRTHDAY"));

    // 17 full-width characters are 34 bytes: the text is cut at 32 bytes, at a whole character.
    name->setAsString(s("あいうえおかきくけこさしすせそたち"));
    EXPECT_EQ(name->asString(), s("あいうえおかきくけこさしすせそた"));
    // Only the first eight characters are stored, so the trailing X goes.
    post->setAsString(s("430-0001X"));
    EXPECT_EQ(post->asString(), s("430-0001"));
    // An empty string stores null, not an empty value.
    post->setAsString(QString());
    EXPECT_TRUE(post->isNull());

    // Month and day without leading zeros are accepted. displayText writes them with two digits,
    // as yyyy/MM/dd.
    birthday->setText(s("1970/1/2"));
    EXPECT_EQ(birthday->asDate(), QDate(1970, 1, 2));
    EXPECT_EQ(birthday->displayText(), s("1970/01/02"));
    // Month 13 is rejected with ConversionError, and the date set before stays.
    EXPECT_THROW(birthday->setText(s("1970/13/2")), ConversionError);
    EXPECT_EQ(birthday->asDate(), QDate(1970, 1, 2));
    // Empty text clears the field to null, and asDate then gives an invalid QDate.
    birthday->setText(QString());
    EXPECT_TRUE(birthday->isNull());
    EXPECT_FALSE(birthday->asDate().isValid());
    // Text that is not a number cannot be set into the integer ID.
    EXPECT_THROW(table->fieldByName(QStringLiteral("ID"))->setText(s("abc")), ConversionError);

    // A refusing validate handler leaves the value as it was; get/set text handlers replace the conversion.
    name->setOnValidate([](Field &f) {
        if (f.asString().contains(QLatin1Char('!')))
            throw AppError(s("使えない文字"));
    });
    name->setAsString(s("山田"));
    EXPECT_THROW(name->setAsString(s("山田!")), AppError);
    EXPECT_EQ(name->asString(), s("山田"));
    // The get-text handler receives the default text, here 1990/01/05, and changes it. The
    // set-text handler replaces the default parsing, so "19900105" is read with the yyyyMMdd
    // pattern, which the default parser does not take.
    birthday->setOnGetText([](Field &f, QString &text, bool) { text = f.isNull() ? QString() : s("平成") + text; });
    birthday->setOnSetText([](Field &f, const QString &text) { f.setAsDate(QDate::fromString(text, QStringLiteral("yyyyMMdd"))); });
    birthday->setText(s("19900105"));
    EXPECT_EQ(birthday->displayText(), s("平成1990/01/05"));

    table->cancel();
    // After cancel the dataset is in Browse, and writing a field there throws DatasetStateError.
    EXPECT_THROW(name->setAsString(s("x")), DatasetStateError); // browse state
}

// A browsed record is read in place from its stored cells, an edited one from the edit buffer: both give the
// same, for every kind of field and for values other programs may have stored.
TEST_F(EngineTest, BrowsedAndEditedRecordsReadAlike)
{
    // A table with one field of each kind. Its rows hold values other programs might store: a
    // number in a text column, dates in other forms, a day that does not exist, a number above 32
    // bits (4294967301 is 2^32 + 5), 1e300, booleans as 'true', 'F' and 2, and bytes in a memo.
    database.execute(s("CREATE TABLE MIX (K INTEGER PRIMARY KEY, T VARCHAR(20), D DATE, N INTEGER, F FLOAT, M MONEY, "
                       "B BOOLEAN, X MEMO TEXT)"));
    database.execute(s("INSERT INTO MIX VALUES (1, '山田', '1970-01-02', 5, 1.5, 2.25, 1, 'メモ'),"
                       " (2, NULL, NULL, NULL, NULL, NULL, NULL, NULL),"
                       " (3, 12, '0987-03-04', '7', '2.5', 3, 'true', x'00ff'),"
                       " (4, '', '2024-02-30', 'abc', 'x', 'y', 0, ''),"
                       " (5, ' 42 ', '1970/01/02', 4294967301, 1e300, -0.5, 'F', 'z'),"
                       " (6, 'a', '19700102x', 1.75, 8, 9, 2, NULL)"));
    Table table(&database);
    table.setTableName(s("MIX"));
    table.open();
    // For every field, records the null flag and six reads. A read that throws ConversionError is
    // recorded as a marker, so a record's errors must match between the two modes as well as its
    // values.
    auto reads = [&table]() {
        QStringList out;
        for (Field *field : table.fields()) {
            auto attempt = [&out](const std::function<QString()> &read) {
                try {
                    out.append(read());
                } catch (const ConversionError &) {
                    out.append(s("(ConversionError)"));
                }
            };
            out.append(field->fieldName() + (field->isNull() ? s(" null") : s(" set")));
            attempt([field] { return field->asString(); });
            attempt([field] { return field->displayText(); });
            attempt([field] { return QString::number(field->asInteger()); });
            attempt([field] { return QString::number(field->asFloat(), 'g', 17); });
            attempt([field] { return field->asDate().toString(Qt::ISODate); });
            attempt([field] { return field->value().toString(); });
        }
        return out;
    };
    QList<QStringList> browsed;
    // Each record is read in Browse, then in Edit from the buffer, and both lists must match.
    // cancel leaves the record as it was before the next move.
    for (table.first(); !table.eof(); table.next()) {
        const QStringList read = reads();
        table.edit();
        EXPECT_EQ(reads(), read) << "record " << table.recNo();
        table.cancel();
        browsed.append(read);
    }
    ASSERT_EQ(browsed.size(), 6);
    table.first();
    // Stored ISO dates are shown as yyyy/MM/dd, and the MONEY value reads as a float.
    EXPECT_EQ(table.fieldByName(s("D"))->asString(), s("1970/01/02"));
    EXPECT_EQ(table.fieldByName(s("N"))->asInteger(), 5);
    EXPECT_EQ(table.fieldByName(s("M"))->asFloat(), 2.25);
    table.setRecNo(3);
    // Year 987 keeps four digits, and the integer 12 stored in the text column reads as "12".
    EXPECT_EQ(table.fieldByName(s("D"))->asString(), s("0987/03/04"));
    EXPECT_EQ(table.fieldByName(s("T"))->asString(), s("12"));
    table.setRecNo(4);
    EXPECT_FALSE(table.fieldByName(s("D"))->asDate().isValid());
    EXPECT_EQ(table.fieldByName(s("D"))->asString(), s("2024-02-30")); // an impossible day shows as stored
    table.first();
    // Text such as 山田 cannot be read as an integer.
    EXPECT_THROW(table.fieldByName(s("T"))->asInteger(), ConversionError);
}

TEST_F(EngineTest, NavigationWalksAPagedViewBothWays)
{
    // More rows than one page, inserted out of order: the table shows them in key order.
    QList<std::tuple<int, QString, QString>> rows;
    // The rows are added from 700 down to 1, with names zero-padded to four digits (N0700 to
    // N0001).
    for (int i = 700; i >= 1; --i)
        rows.append({i, QStringLiteral("N%1").arg(i, 4, 10, QLatin1Char('0')), QString()});
    addCustomers(rows);
    auto table = openTable(QStringLiteral("KOKYAKU.DB"));
    // After open the cursor is on the first record, so bof is true.
    EXPECT_TRUE(table->bof());
    EXPECT_EQ(table->recordCount(), 700);
    int expected = 1;
    for (table->first(); !table->eof(); table->next())
        EXPECT_EQ(table->fieldByName(QStringLiteral("ID"))->asInteger(), expected++);
    EXPECT_EQ(expected, 701);
    // The loop ends at eof, with recNo still on the last record, 700.
    EXPECT_EQ(table->recNo(), 700);
    // moveBy returns how far it moved. From 700, -650 reaches 50. From 50, -100 can only move 49
    // to record 1, so it returns -49 and sets bof.
    EXPECT_EQ(table->moveBy(-650), -650);
    EXPECT_EQ(table->fieldByName(QStringLiteral("ID"))->asInteger(), 50);
    EXPECT_EQ(table->moveBy(-100), -49);
    EXPECT_TRUE(table->bof());
    table->setRecNo(300);
    EXPECT_EQ(table->fieldByName(QStringLiteral("NAME"))->asString(), QStringLiteral("N0300"));
    // last() sets eof, and prior() clears it again on record 699.
    table->last();
    EXPECT_TRUE(table->eof());
    table->prior();
    EXPECT_EQ(table->recNo(), 699);
    EXPECT_FALSE(table->eof());

    // The previous-value read: the record before, without moving; none before the first.
    EXPECT_EQ(table->valueAt(-1, QStringLiteral("ID")), std::optional<QVariant>(QVariant(698)));
    // valueAt reads the neighbouring record without moving the cursor.
    EXPECT_EQ(table->recNo(), 699);
    table->first();
    // The first record has nothing before it, so valueAt returns no value rather than a null one.
    EXPECT_FALSE(table->valueAt(-1, QStringLiteral("ID")).has_value());
    table->append();
    // While appending, the record before the new one is the last stored record, ID 700.
    EXPECT_EQ(table->valueAt(-1, QStringLiteral("ID")), std::optional<QVariant>(QVariant(700)));
    table->cancel();

    // Bookmarks survive a reorder.
    table->setRecNo(123);
    // The bookmark identifies the record itself, not a position, so gotoBookmark finds ID 123
    // after the order has changed to NAME.
    const Bookmark mark = table->bookmark();
    table->setIndexFieldNames(QStringLiteral("NAME"));
    table->first();
    table->gotoBookmark(mark);
    EXPECT_EQ(table->fieldByName(QStringLiteral("ID"))->asInteger(), 123);
}

// The current record is read where its page holds it: reading other records, which fills its page further
// and pushes it out of the cache, never changes what the current record's fields give.
TEST_F(EngineTest, TheCurrentRecordStaysWhileOtherRecordsAreRead)
{
    // A recursive WITH makes 2600 customers in one statement. The names are N plus the last four
    // digits of '000' || i (N0001 to N2600), and KANA is K plus the number.
    database.execute(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 2600) "
                                    "INSERT INTO KOKYAKU (ID, NAME, KANA) SELECT i, 'N' || substr('000' || i, -4), 'K' || i FROM n"));
    auto table = openTable(QStringLiteral("KOKYAKU.DB"));
    Field *name = table->fieldByName(QStringLiteral("NAME"));
    table->setRecNo(300); // a jump: its page holds a few rows only
    EXPECT_EQ(name->asString(), QStringLiteral("N0300"));
    for (int offset = 1; offset < 200; ++offset) // the rest of its page
        ASSERT_EQ(table->valueAt(offset, QStringLiteral("ID")), std::optional<QVariant>(QVariant(300 + offset)));
    EXPECT_EQ(name->asString(), QStringLiteral("N0300"));
    // Offsets from -299 to 2300 in steps of 97 reach ids 1 to 2600, spread over every page.
    for (int offset = -299; offset <= 2300; offset += 97) // every page, more than the cache keeps
        ASSERT_EQ(table->valueAt(offset, QStringLiteral("ID")), std::optional<QVariant>(QVariant(300 + offset)));
    EXPECT_EQ(name->asString(), QStringLiteral("N0300"));
    // value() gives the stored text of the current record too, not only asString.
    EXPECT_EQ(table->fieldByName(QStringLiteral("KANA"))->value(), QVariant(QStringLiteral("K300")));
    table->edit();
    // edit() copies the current record into its buffer, and the copy still gives N0300.
    EXPECT_EQ(name->asString(), QStringLiteral("N0300"));
    table->cancel();
    table->next();
    // next() reads its record afresh, which is ID 301.
    EXPECT_EQ(name->asString(), QStringLiteral("N0301"));
}

// An empty table is at both ends at once, and its recNo is 0.
TEST_F(EngineTest, EmptyDatasetIsAtBothEnds)
{
    auto table = openTable(QStringLiteral("KOKYAKU.DB"));
    EXPECT_TRUE(table->isEmpty());
    EXPECT_TRUE(table->bof());
    EXPECT_TRUE(table->eof());
    EXPECT_EQ(table->recNo(), 0);
    // next() on an empty table does not throw, fields read as null and locate finds nothing.
    table->next();
    EXPECT_TRUE(table->fieldByName(QStringLiteral("NAME"))->isNull());
    EXPECT_FALSE(table->locate(QStringLiteral("NAME"), s("x")));
}

TEST_F(EngineTest, LocateMatchesWholeValuesUnlessToldOtherwise)
{
    addCustomers({{1, s("Yamada"), s("ﾔﾏﾀﾞ")}, {2, s("yamada"), s("ﾔﾏﾀﾞ")}, {3, s("Yamamoto"), s("ﾔﾏﾓﾄ")}});
    auto table = openTable(QStringLiteral("KOKYAKU.DB"));
    struct Case {
        const char *value;
        LocateOptions options;
        int id; // 0: not found
    };
    // Without options a match is whole and case-sensitive: "yamada" finds ID 2, not 1, and "Yama"
    // finds nothing. PartialKey matches prefixes, so it stops on the first, ID 1. CaseInsensitive
    // finds Yamamoto from "YAMAMOTO", and both options together find it from "yamam".
    const Case cases[] = {
        {"yamada", {}, 2},
        {"Yama", {}, 0},
        {"Yama", LocateOption::PartialKey, 1},
        {"YAMAMOTO", LocateOption::CaseInsensitive, 3},
        {"yamam", LocateOptions(LocateOption::CaseInsensitive) | LocateOption::PartialKey, 3},
    };
    for (const Case &c : cases) {
        table->first();
        const bool found = table->locate(QStringLiteral("NAME"), s(c.value), c.options);
        EXPECT_EQ(found, c.id != 0) << c.value;
        // A failed locate leaves the cursor where first() put it, on ID 1.
        EXPECT_EQ(table->fieldByName(QStringLiteral("ID"))->asInteger(), c.id ? c.id : 1) << c.value;
    }
    // Several fields are named with semicolons, with one value each. Of the two ﾔﾏﾀﾞ records only
    // ID 2 matches both.
    EXPECT_TRUE(table->locate(QStringLiteral("KANA;ID"), {s("ﾔﾏﾀﾞ"), 2}));
    EXPECT_EQ(table->recNo(), 2);
    // findKey searches by the primary key's values and moves to the record found.
    EXPECT_TRUE(table->findKey({3}));
    EXPECT_EQ(table->recNo(), 3);
}

TEST_F(EngineTest, FiltersMatchExactPrefixAndDate)
{
    auto table = openTable(QStringLiteral("KOKYAKU.DB"));
    const struct {
        int id;
        const char *post;
        QDate birthday;
    } rows[] = {{1, "430-0001", {1970, 1, 2}}, {2, "430-0002", {1980, 5, 6}}, {3, "431-0001", {1970, 1, 2}}, {4, nullptr, {}}};
    // Row 4 is given a null post code and an invalid QDate, so its POST_CODE and BIRTHDAY are
    // empty.
    for (const auto &row : rows) {
        table->append();
        table->fieldByName(QStringLiteral("ID"))->setAsInteger(row.id);
        table->fieldByName(QStringLiteral("NAME"))->setAsString(QStringLiteral("C%1").arg(row.id));
        table->fieldByName(QStringLiteral("POST_CODE"))->setAsString(row.post ? s(row.post) : QString());
        table->fieldByName(QStringLiteral("BIRTHDAY"))->setAsDate(row.birthday);
        table->post();
    }
    struct Case {
        const char *filter;
        QStringList names;
    };
    // A trailing * makes a prefix match, and without it the match is exact, so '430' finds
    // nothing. A date is written in its display form, and '' matches a null field.
    const Case cases[] = {
        {"POST_CODE='430-0001'", {"C1"}},
        {"POST_CODE='430*'", {"C1", "C2"}},
        {"POST_CODE='43*'", {"C1", "C2", "C3"}},
        {"POST_CODE='430'", {}},
        {"BIRTHDAY='1970/01/02'", {"C1", "C3"}},
        {"POST_CODE=''", {"C4"}},
    };
    // The filters are applied while the cursor is on a middle record, ID 2.
    table->locate(QStringLiteral("ID"), 2);
    for (const Case &c : cases) {
        table->setFilter(s(c.filter));
        table->setFiltered(true);
        EXPECT_EQ(namesInOrder(*table), c.names) << c.filter;
        // recordCount counts only the records that pass the filter.
        EXPECT_EQ(table->recordCount(), c.names.size()) << c.filter;
        table->setFiltered(false);
    }
    EXPECT_EQ(table->recordCount(), 4);
    // An unknown field name is not refused by setFilter. It fails only when filtering is turned
    // on.
    table->setFilter(s("NOSUCH='1'"));
    EXPECT_THROW(table->setFiltered(true), FieldNotFoundError);
}

TEST_F(EngineTest, FindNextWalksEveryMatchAndStopsAfterTheLast)
{
    QList<std::tuple<int, QString, QString>> rows;
    // Every id with i % 100 == 7 is named 山本 plus its id, six matches from 7 to 507; the others
    // are X plus the id.
    for (int i = 1; i <= 600; ++i)
        rows.append({i, i % 100 == 7 ? s("山本") + QString::number(i) : QStringLiteral("X%1").arg(i), QString()});
    addCustomers(rows);
    auto table = openTable(QStringLiteral("KOKYAKU.DB"));
    table->setFilter(s("NAME='山本*'"));
    QList<int> found;
    // findFirst and findNext use the filter text to search without filtering the view. Afterwards
    // isFiltered is false and all 600 records remain.
    for (bool ok = table->findFirst(); ok; ok = table->findNext())
        found.append(table->fieldByName(QStringLiteral("ID"))->asInteger());
    EXPECT_EQ(found, (QList<int>{7, 107, 207, 307, 407, 507}));
    EXPECT_EQ(table->fieldByName(QStringLiteral("ID"))->asInteger(), 507); // stays on the last match
    EXPECT_FALSE(table->isFiltered());
    EXPECT_EQ(table->recordCount(), 600);
    // findPrior searches backwards from the current match, 507, to 407.
    EXPECT_TRUE(table->findPrior());
    EXPECT_EQ(table->fieldByName(QStringLiteral("ID"))->asInteger(), 407);
    table->setFilter(s("NAME='なし'"));
    // When nothing matches, findFirst returns false and the cursor stays on 407.
    EXPECT_FALSE(table->findFirst());
    EXPECT_EQ(table->fieldByName(QStringLiteral("ID"))->asInteger(), 407);
}

// A found record shows its own values: in another order than the row ids, and as stored after a post.
TEST_F(EngineTest, FindNextShowsTheValuesOfEachMatch)
{
    QList<std::tuple<int, QString, QString>> rows;
    for (int i = 1; i <= 600; ++i)
        rows.append({i, (i % 100 == 7 ? s("山本") : s("X")) + QString::number(1000 - i), QString()});
    addCustomers(rows);
    auto table = openTable(QStringLiteral("KOKYAKU.DB"));
    table->setIndexFieldNames(QStringLiteral("NAME"));
    table->first();
    table->setFilter(s("NAME='山本*'"));
    QStringList found;
    for (bool ok = table->findFirst(); ok; ok = table->findNext()) {
        const int id = table->fieldByName(QStringLiteral("ID"))->asInteger();
        found.append(table->fieldByName(QStringLiteral("NAME"))->asString());
        // Each match found must show its own record's values, not those of the row that would be
        // at that position in id order.
        EXPECT_EQ(found.last(), s("山本") + QString::number(1000 - id));
    }
    EXPECT_EQ(found, (QStringList{s("山本493"), s("山本593"), s("山本693"), s("山本793"), s("山本893"), s("山本993")}));

    // From the last match, 山本993, findPrior goes to 山本893. That record is edited and posted, then
    // left and found again, and must show its stored NAME and MEMO.
    ASSERT_TRUE(table->findPrior());
    table->edit();
    table->setFieldText(QStringLiteral("MEMO"), s("変更"));
    table->post();
    ASSERT_TRUE(table->findNext());
    ASSERT_TRUE(table->findPrior());
    EXPECT_EQ(table->fieldByName(QStringLiteral("NAME"))->asString(), s("山本893"));
    EXPECT_EQ(table->fieldByName(QStringLiteral("MEMO"))->asString(), s("変更"));
}

TEST_F(EngineTest, DetailFollowsItsMasterAndTakesTheLinkOnInsert)
{
    addCustomers({{1, s("山田"), QString()}, {2, s("川田"), QString()}, {3, s("森"), QString()}});
    auto customers = openTable(QStringLiteral("KOKYAKU.DB"));
    // The detail follows the master through a DataSource, linked on ID.
    DataSource master(customers.get());
    auto family = std::make_unique<Table>(&database);
    family->setTableName(QStringLiteral("Kazoku.db"));
    family->setMasterSource(&master, QStringLiteral("ID"));
    family->open();
    EXPECT_TRUE(family->isEmpty());

    // append on the detail must copy the master's current ID into the new record's link field.
    auto addMember = [&](int number, const char *name) {
        family->append();
        EXPECT_EQ(family->fieldByName(QStringLiteral("ID"))->asInteger(), customers->fieldByName(QStringLiteral("ID"))->asInteger());
        family->fieldByName(QStringLiteral("KAZOKU_NO"))->setAsInteger(number);
        family->fieldByName(QStringLiteral("NAME"))->setAsString(s(name));
        family->post();
    };
    addMember(1, "花子");
    addMember(2, "太郎");
    // Customer 2 has no members yet, so 次郎 is the first one.
    customers->next();
    EXPECT_TRUE(family->isEmpty());
    addMember(1, "次郎");
    customers->first();
    EXPECT_EQ(namesInOrder(*family), (QStringList{s("花子"), s("太郎")}));
    customers->locate(QStringLiteral("ID"), 2);
    EXPECT_EQ(namesInOrder(*family), QStringList{s("次郎")});
    customers->last();
    // Customer 3 has no members.
    EXPECT_TRUE(family->isEmpty());
    customers->append(); // a new master has no details yet
    EXPECT_TRUE(family->isEmpty());
    // A lookup view follows the link values as they are written into the new master record.
    family->setFollowsNewMasterRecord(true);
    EXPECT_TRUE(family->isEmpty());
    customers->fieldByName(QStringLiteral("ID"))->setAsInteger(2);
    EXPECT_EQ(namesInOrder(*family), QStringList{s("次郎")});
    customers->cancel();

    // A member being typed when the master moves on is posted to its own customer first.
    customers->first();
    // The detail is edited on the first customer's first member, 花子.
    family->edit();
    family->fieldByName(QStringLiteral("NAME"))->setAsString(s("花江"));
    customers->next();
    // Moving the master posts the pending member first, so the detail is back in Browse and shows
    // the next customer's member.
    EXPECT_EQ(family->state(), DatasetState::Browse);
    EXPECT_EQ(namesInOrder(*family), QStringList{s("次郎")});
    customers->first();
    // The edit was stored under the first customer: 花江 replaced 花子.
    EXPECT_EQ(namesInOrder(*family), (QStringList{s("花江"), s("太郎")}));
    // A master that shows no record leaves the detail empty; shown again, the detail follows it again.
    customers->setFilter(s("NAME='なし'"));
    customers->setFiltered(true);
    // While the filter leaves the master with no record, the detail shows nothing.
    EXPECT_TRUE(family->isEmpty());
    customers->setFiltered(false);
    customers->locate(QStringLiteral("ID"), 2);
    EXPECT_EQ(namesInOrder(*family), QStringList{s("次郎")});

    // The link set again on the open detail: a master event that leaves the link values as they were keeps
    // the detail's current row (it is not read again from its first row).
    customers->first();
    // The link is set again on the open detail, which is then moved to its last row, 太郎.
    family->setMasterSource(&master, QStringLiteral("ID"));
    family->last();
    EXPECT_EQ(family->fieldByName(QStringLiteral("NAME"))->asString(), s("太郎"));
    customers->edit();
    customers->fieldByName(QStringLiteral("NAME"))->setAsString(s("山本"));
    // The post changes NAME only, not ID, so the detail stays on 太郎 instead of going back to its
    // first row.
    customers->post();
    EXPECT_EQ(family->fieldByName(QStringLiteral("NAME"))->asString(), s("太郎"));
}

// A master keyed by its integer key gives the detail that key without reading its record's values: the
// detail follows it over more than a page of records, its records read right when asked for, and a key
// changed by a post is followed under its new value.
TEST_F(EngineTest, DetailFollowsAMasterKeyedByRowIdOverPagesAndKeyChanges)
{
    QList<std::tuple<int, QString, QString>> rows;
    for (int id = 1; id <= 600; ++id)
        rows.append({id, s("顧客%1").arg(id), QString()});
    addCustomers(rows);
    auto members = openTable(QStringLiteral("Kazoku.db"));
    auto addMember = [&](int id, int number) {
        members->append();
        members->fieldByName(QStringLiteral("ID"))->setAsInteger(id);
        members->fieldByName(QStringLiteral("KAZOKU_NO"))->setAsInteger(number);
        members->fieldByName(QStringLiteral("NAME"))->setAsString(s("家族%1-%2").arg(id).arg(number));
        members->post();
    };
    // Members belong to ids 1, 8, 15 and so on (id % 7 == 1), each with id % 3 of them. The member
    // added for 1003 belongs to no customer yet.
    for (int id = 1; id <= 600; id += 7) {
        for (int number = 1; number <= id % 3; ++number)
            addMember(id, number);
    }
    addMember(1003, 1);
    auto customers = openTable(QStringLiteral("KOKYAKU.DB"));
    DataSource master(customers.get());
    auto family = std::make_unique<Table>(&database);
    family->setTableName(QStringLiteral("Kazoku.db"));
    family->setMasterSource(&master, QStringLiteral("ID"));
    family->open();
    // Mirrors the rule used to add members. id 8 gives 家族8-1 and 家族8-2 (8 % 3 is 2), id 15 gives
    // none (15 % 3 is 0), and an id with id % 7 other than 1 gives none.
    auto expected = [](int id) {
        QStringList names;
        for (int number = 1; id % 7 == 1 && number <= id % 3; ++number)
            names.append(s("家族%1-%2").arg(id).arg(number));
        return names;
    };
    // Walks all 600 master records, more than one page, checking the detail at each one.
    for (int id = 1; id <= 600; ++id) {
        ASSERT_EQ(namesInOrder(*family), expected(id)) << id;
        if (id % 97 == 0) // now and then the master's own record, read after the family
            EXPECT_EQ(customers->fieldByName(QStringLiteral("NAME"))->asString(), s("顧客%1").arg(id));
        customers->next();
    }
    // After the 600th next() the master is at eof.
    EXPECT_TRUE(customers->eof());

    // Customer 3 has no members (3 % 7 is not 1). Once a post changes its key to 1003, the detail
    // shows the member added for 1003 earlier.
    customers->locate(QStringLiteral("ID"), 3);
    customers->edit();
    customers->fieldByName(QStringLiteral("ID"))->setAsInteger(1003);
    customers->post();
    EXPECT_EQ(namesInOrder(*family), QStringList{s("家族1003-1")});
    customers->first();
    EXPECT_EQ(namesInOrder(*family), expected(1));
    // Customer 3's record is now found by its new key, 1003, and still carries its name 顧客3.
    ASSERT_TRUE(customers->locate(QStringLiteral("ID"), 1003));
    EXPECT_EQ(customers->fieldByName(QStringLiteral("NAME"))->asString(), s("顧客3"));
    EXPECT_EQ(namesInOrder(*family), QStringList{s("家族1003-1")});
}

TEST_F(EngineTest, LookupFieldsShowTheResultOrNothing)
{
    // The lookup table holds only 妻 and 父.
    auto words = openTable(QStringLiteral("Zokugara.db"));
    for (const char *word : {"妻", "父"}) {
        words->append();
        words->fieldByName(QStringLiteral("ZOKUGARA"))->setAsString(s(word));
        words->post();
    }
    addCustomers({{1, s("山田"), QString()}});
    auto family = std::make_unique<Table>(&database);
    family->setTableName(QStringLiteral("Kazoku.db"));
    // The lookup field gives the word in the lookup table whose ZOKUGARA matches the family row's
    // ZOKUGARA, or null when there is none.
    Field *relation = family->addLookupField(QStringLiteral("ZOKUGARA2"), FieldType::String, 4,
                                             {QStringLiteral("ZOKUGARA"), words.get(), QStringLiteral("ZOKUGARA"),
                                              QStringLiteral("ZOKUGARA"), true});
    family->open();
    // 妻 is in the lookup table and 叔父 is not.
    for (const char *word : {"妻", "叔父"}) {
        family->append();
        family->fieldByName(QStringLiteral("ID"))->setAsInteger(1);
        family->fieldByName(QStringLiteral("KAZOKU_NO"))->setAsInteger(family->recordCount() + 1);
        family->fieldByName(QStringLiteral("NAME"))->setAsString(s("某"));
        family->fieldByName(QStringLiteral("ZOKUGARA"))->setAsString(s(word));
        family->post();
    }
    family->first();
    EXPECT_EQ(relation->asString(), s("妻"));
    // The lookup field comes after the table's own fields.
    EXPECT_EQ(family->fieldNames().last(), QStringLiteral("ZOKUGARA2"));
    family->next();
    EXPECT_TRUE(relation->isNull()); // a word the lookup table lacks
    EXPECT_EQ(family->fieldByName(QStringLiteral("ZOKUGARA"))->asString(), s("叔父"));
    // The lookup field is read-only.
    EXPECT_TRUE(relation->isReadOnly());
}

TEST_F(EngineTest, CachedLookupsOfManyRowsGiveEachRowsResultAndFollowChanges)
{
    // Customers 1..40; the family rows name customers 1..42 (41 and 42 do not exist), some more than once,
    // more rows than one look-up statement takes.
    QList<std::tuple<int, QString, QString>> customers;
    for (int id = 1; id <= 40; ++id)
        customers.append({id, s("顧客%1").arg(id), QString()});
    addCustomers(customers);
    auto customerTable = openTable(QStringLiteral("KOKYAKU.DB"));
    auto family = std::make_unique<Table>(&database);
    family->setTableName(QStringLiteral("Kazoku.db"));
    Field *owner = family->addLookupField(QStringLiteral("OWNER"), FieldType::String, 16,
                                          {QStringLiteral("ID"), customerTable.get(), QStringLiteral("ID"),
                                           QStringLiteral("NAME"), true});
    family->open();
    // Two full look-up batches and five more rows, so the results must come from three statements.
    const int rows = 2 * Dataset::kLookupBatch + 5;
    // row % 42 + 1 cycles through 1 to 42, so some rows name customers 41 and 42, which do not
    // exist.
    const auto ownerOfRow = [](int row) { return row % 42 + 1; };
    for (int row = 0; row < rows; ++row) {
        family->append();
        family->fieldByName(QStringLiteral("ID"))->setAsInteger(ownerOfRow(row));
        family->fieldByName(QStringLiteral("KAZOKU_NO"))->setAsInteger(row + 1);
        family->fieldByName(QStringLiteral("NAME"))->setAsString(s("某"));
        family->post();
    }
    // The rows are in the order of the family index (ID first).
    const auto expected = [&](int row) {
        // The cursor will be on row 3, so a distance of row - 3 addresses the row numbered row.
        const int id = family->valueAt(row - 3, QStringLiteral("ID"))->toInt();
        return id > 40 ? QVariant() : QVariant(s("顧客%1").arg(id));
    };
    // Read as a grid reads them: the current record through its field, the others by their distance.
    family->first();
    // first() then moveBy(3) puts the cursor on row 3, the fourth row.
    family->moveBy(3);
    EXPECT_EQ(owner->value(), expected(3));
    int missing = 0;
    for (int row = 0; row < rows; ++row) {
        // A missing row would give the text "none" and fail the comparison. A null value means the
        // look-up found no customer.
        const QVariant name = family->valueAt(row - 3, *owner).value_or(s("none"));
        EXPECT_EQ(name, expected(row)) << row << " " << name.toString().toStdString();
        missing += name.isNull();
    }
    int unknownOwners = 0; // the rows of customers 41 and 42
    for (int row = 0; row < rows; ++row)
        unknownOwners += ownerOfRow(row) > 40;
    // Missing results must be exactly the rows owned by 41 or 42, no more and no fewer.
    EXPECT_EQ(missing, unknownOwners);

    // A name changed through another dataset, or by a statement, shows at once.
    const int currentOwner = family->fieldByName(QStringLiteral("ID"))->asInteger();
    const int nextOwner = family->valueAt(1, QStringLiteral("ID"))->toInt();
    // The next row's owner is renamed through another dataset, and valueAt(1) must show the new
    // name at once.
    customerTable->locate(QStringLiteral("ID"), nextOwner);
    customerTable->edit();
    customerTable->fieldByName(QStringLiteral("NAME"))->setAsString(s("改名"));
    customerTable->post();
    EXPECT_EQ(family->valueAt(1, *owner).value_or(QVariant()), QVariant(s("改名")));
    // An UPDATE statement bypasses the datasets, yet the current row's lookup must show 'X' at
    // once.
    database.execute(QStringLiteral("UPDATE KOKYAKU SET NAME = 'X' WHERE ID = %1").arg(currentOwner));
    EXPECT_EQ(owner->value(), QVariant(s("X")));
}

TEST_F(EngineTest, DataSourceNotifiesControlsAndCommitsTheirTexts)
{
    addCustomers({{1, s("山田"), QString()}, {2, s("川田"), QString()}});
    auto table = openTable(QStringLiteral("KOKYAKU.DB"));
    DataSource source(table.get());
    // The spies count each DataSource signal so the tests can check that one action sends exactly
    // one notification.
    QSignalSpy scrolled(&source, &DataSource::scrolled);
    QSignalSpy state(&source, &DataSource::stateChanged);
    QSignalSpy record(&source, &DataSource::recordChanged);
    QSignalSpy data(&source, &DataSource::dataChanged);

    EXPECT_FALSE(source.autoEdit());
    // Without auto-edit, source.edit() returns false and the dataset stays in Browse.
    EXPECT_FALSE(source.edit()); // no auto-edit: typing does not start editing
    EXPECT_EQ(table->state(), DatasetState::Browse);

    // Each action sends one signal: next() one scrolled, edit() one stateChanged, and a field
    // change one recordChanged.
    table->next();
    EXPECT_EQ(scrolled.count(), 1);
    table->edit();
    EXPECT_EQ(state.count(), 1);
    table->fieldByName(QStringLiteral("KANA"))->setAsString(s("ｶﾜﾀﾞ"));
    EXPECT_EQ(record.count(), 1);

    // A control writes its pending text before the post, and may refuse it.
    QObject control;
    QString pending = s("bad date");
    // The handler, tied to the control object, runs at the start of a post. Its ConversionError
    // from "bad date" stops the post, and the state stays Edit.
    source.addCommitHandler(&control, [&]() { table->fieldByName(QStringLiteral("BIRTHDAY"))->setText(pending); });
    EXPECT_THROW(table->post(), ConversionError);
    EXPECT_EQ(table->state(), DatasetState::Edit);
    pending = s("1999/9/9");
    // With valid pending text the same handler writes the date, and the post succeeds.
    table->post();
    EXPECT_EQ(table->fieldByName(QStringLiteral("BIRTHDAY"))->asDate(), QDate(1999, 9, 9));

    // Disabled controls hear nothing until enabled again, then one data change.
    table->disableControls();
    const int before = int(scrolled.count() + data.count());
    table->first();
    table->last();
    EXPECT_EQ(scrolled.count() + data.count(), before);
    table->enableControls();
    EXPECT_GT(data.count() + scrolled.count(), before);

    source.setAutoEdit(true);
    // With auto-edit on, source.edit() puts the dataset into Edit and returns true.
    EXPECT_TRUE(source.edit());
    EXPECT_EQ(table->state(), DatasetState::Edit);
    table->cancel();
}

TEST_F(EngineTest, IndexOrderKeepsTheCurrentRecord)
{
    addCustomers({{1, s("C"), s("c")}, {2, s("A"), s("a")}, {3, s("B"), s("b")}});
    auto table = openTable(QStringLiteral("KOKYAKU.DB"));
    // ID 3 is named B. Ordering by NAME keeps the cursor on it, now at position 2.
    table->locate(QStringLiteral("ID"), 3);
    table->setIndexFieldNames(QStringLiteral("NAME"));
    EXPECT_EQ(table->fieldByName(QStringLiteral("ID"))->asInteger(), 3);
    EXPECT_EQ(table->recNo(), 2);
    EXPECT_EQ(namesInOrder(*table), (QStringList{s("A"), s("B"), s("C")}));

    // The index is made by SQL, outside the dataset. setIndexName then orders by its field.
    database.execute(QStringLiteral("CREATE INDEX KANA ON \"KOKYAKU.DB\" (KANA)"));
    table->setIndexName(QStringLiteral("KANA"));
    EXPECT_EQ(table->orderFields(), QStringList{QStringLiteral("KANA")});
    // An unknown index name throws DatabaseError.
    EXPECT_THROW(table->setIndexName(QStringLiteral("NOSUCH")), DatabaseError);
    EXPECT_EQ(table->indexName(), QStringLiteral("KANA")); // a refused order leaves the one before

    // An index made again with other fields orders by them: through this connection, inside a
    // transaction and through another connection.
    const QStringList nameKana{QStringLiteral("NAME"), QStringLiteral("KANA")};
    // remake drops the index through the given connection and checks that selecting it now fails.
    // It then creates the index again with other fields and selects it, so orderFields must show
    // the current definition, not one remembered from before.
    auto remake = [&](Database &through, const char *fields) {
        table->setIndexName(QString());
        through.execute(QStringLiteral("DROP INDEX \"KOKYAKU.DB\".KANA"));
        EXPECT_THROW(table->setIndexName(QStringLiteral("KANA")), DatabaseError);
        through.execute(QStringLiteral("CREATE INDEX KANA ON \"KOKYAKU.DB\" (%1)").arg(QLatin1String(fields)));
        table->setIndexName(QStringLiteral("KANA"));
    };
    remake(database, "NAME, KANA");
    EXPECT_EQ(table->orderFields(), nameKana);
    EXPECT_EQ(namesInOrder(*table), (QStringList{s("A"), s("B"), s("C")}));
    {
        // The transaction is never committed, so leaving the block rolls back the new definition.
        // The index is back to NAME and KANA.
        Database::Transaction transaction(database);
        remake(database, "KANA");
        EXPECT_EQ(table->orderFields(), QStringList{QStringLiteral("KANA")});
        // The order is cleared before the rollback, so the table does not keep the KANA-only
        // definition.
        table->setIndexName(QString());
    } // rolled back
    table->setIndexName(QStringLiteral("KANA"));
    EXPECT_EQ(table->orderFields(), nameKana);
    // A second connection to the Vova alias changes the index, and this table must see the change.
    Database other;
    other.setAliasName(QStringLiteral("Vova"));
    other.open();
    remake(other, "KANA, NAME");
    EXPECT_EQ(table->orderFields(), (QStringList{QStringLiteral("KANA"), QStringLiteral("NAME")}));
}

// A post keeps the rows the view already knows: a record whose order field changes moves to its place
// (within the known rows and past them), one that keeps it stays, a new one goes where the order puts
// it, and another view of the table shows the stored values.
TEST_F(EngineTest, PostPutsTheRecordAtItsPlaceInTheOrder)
{
    {
        Database::Transaction transaction(database);
        // 600 rows are added in one transaction. Names are N plus twice the id, N0002 to N1200, so
        // NAME order is the same as id order.
        for (int id = 1; id <= 600; ++id)
            database.execute(QStringLiteral("INSERT INTO \"KOKYAKU.DB\" (ID, NAME, KANA) VALUES (:I, :N, 'k')"),
                             {{QStringLiteral("I"), id}, {QStringLiteral("N"), QStringLiteral("N%1").arg(id * 2, 4, 10, QLatin1Char('0'))}});
        transaction.commit();
    }
    auto table = openTable(QStringLiteral("KOKYAKU.DB"));
    table->setIndexFieldNames(QStringLiteral("NAME"));
    // A second view in key order, moved to its end before the edits are made elsewhere.
    auto byId = openTable(QStringLiteral("KOKYAKU.DB"));
    byId->last();
    // Checks that the names before and after the current record are strictly lower and higher.
    auto expectInOrder = [&table] {
        const QString here = table->fieldByName(QStringLiteral("NAME"))->asString();
        if (const auto before = table->valueAt(-1, QStringLiteral("NAME"))) {
            EXPECT_LT(before->toString(), here);
        }
        if (const auto after = table->valueAt(1, QStringLiteral("NAME"))) {
            EXPECT_GT(after->toString(), here);
        }
    };

    // In NAME order the 300th record is ID 300, named N0600.
    table->setRecNo(300);
    ASSERT_EQ(table->fieldByName(QStringLiteral("ID"))->asInteger(), 300);
    // Expected places: N0001 is below every other name, so it is first. N1101 is above the 549
    // other names up to N1100, so it is 550th. N9999 is last, 600th. N0599 is above the 299 names
    // up to N0598, so it is 300th.
    const std::pair<const char *, int> moves[] = {{"N0001", 1}, {"N1101", 550}, {"N9999", 600}, {"N0599", 300}, {"N9999", 600}};
    for (const auto &[name, recNo] : moves) {
        table->edit();
        table->setFieldText(QStringLiteral("NAME"), s(name));
        table->post();
        EXPECT_EQ(table->fieldByName(QStringLiteral("ID"))->asInteger(), 300) << name;
        EXPECT_EQ(table->recNo(), recNo) << name;
        expectInOrder();
    }

    // A change to KANA only does not move the record from place 600.
    table->edit();
    table->setFieldText(QStringLiteral("KANA"), s("ﾔﾏﾀﾞ"));
    table->post();
    EXPECT_EQ(table->recNo(), 600);
    EXPECT_EQ(table->fieldByName(QStringLiteral("KANA"))->asString(), s("ﾔﾏﾀﾞ"));

    // N0601 is above the 299 other names up to N0600, with ID 300 now at N9999, so the new record
    // is 300th of 601.
    table->append();
    table->fieldByName(QStringLiteral("ID"))->setAsInteger(601);
    table->setFieldText(QStringLiteral("NAME"), s("N0601"));
    table->post();
    EXPECT_EQ(table->recNo(), 300);
    EXPECT_EQ(table->recordCount(), 601);
    expectInOrder();

    QStringList names = namesInOrder(*table);
    QStringList sorted = names;
    sorted.sort();
    EXPECT_EQ(names.size(), 601);
    EXPECT_EQ(names, sorted);

    // The key-ordered view sees the stored name and KANA of ID 300 and counts the new record.
    ASSERT_TRUE(byId->locate(QStringLiteral("ID"), 300));
    EXPECT_EQ(byId->fieldByName(QStringLiteral("NAME"))->asString(), s("N9999"));
    EXPECT_EQ(byId->fieldByName(QStringLiteral("KANA"))->asString(), s("ﾔﾏﾀﾞ"));
    EXPECT_EQ(byId->recordCount(), 601);

    // A record edited out of a filtered view leaves it.
    byId->setFilter(QStringLiteral("KANA='k'"));
    byId->setFiltered(true);
    EXPECT_EQ(byId->recordCount(), 599);
    ASSERT_TRUE(byId->locate(QStringLiteral("ID"), 10));
    byId->edit();
    byId->setFieldText(QStringLiteral("KANA"), s("x"));
    byId->post();
    EXPECT_EQ(byId->recordCount(), 598);
    EXPECT_EQ(byId->fieldByName(QStringLiteral("ID"))->asInteger(), 11);
}

// Changes another view stores while this one edits are seen once the edit is posted or cancelled.
TEST_F(EngineTest, ChangesMadeElsewhereDuringAnEditAreSeenAfterIt)
{
    addCustomers({{1, s("山田"), QString()}, {2, s("川田"), QString()}});
    auto table = openTable(QStringLiteral("KOKYAKU.DB"));
    auto other = openTable(QStringLiteral("KOKYAKU.DB"));
    // The first pass posts the edit and the second cancels it. In both, other renames its last
    // record and appends one while table is still editing.
    for (const bool post : {true, false}) {
        table->first();
        table->edit();
        table->setFieldText(QStringLiteral("KANA"), s("ﾔﾏﾀﾞ"));
        other->last();
        other->edit();
        other->setFieldText(QStringLiteral("NAME"), post ? s("森田") : s("林田"));
        other->post();
        other->append();
        other->fieldByName(QStringLiteral("ID"))->setAsInteger(post ? 3 : 4);
        other->setFieldText(QStringLiteral("NAME"), s("新規"));
        other->post();
        post ? table->post() : table->cancel();
        // First pass: ID 2 becomes 森田 and ID 3 新規 is added. Second pass: the last record, ID 3,
        // becomes 林田 and ID 4 新規 is added.
        EXPECT_EQ(namesInOrder(*table), (post ? QStringList{s("山田"), s("森田"), s("新規")}
                                              : QStringList{s("山田"), s("森田"), s("林田"), s("新規")}));
    }
}

// A record that cannot be read (the file cut short under the program, as when a drive goes away) gives a
// database error, and deleting far down a view that was just re-read does not run past its known rows.
TEST_F(EngineTest, RecordsThatCannotBeReadAreErrorsNotCrashes)
{
    {
        Database::Transaction transaction(database);
        // Fifty 住 characters in ADDRESS1 make each row large, so 700 rows fill a file much larger
        // than the 12288 bytes it is cut to below.
        for (int id = 1; id <= 700; ++id)
            database.execute(QStringLiteral("INSERT INTO \"KOKYAKU.DB\" (ID, NAME, ADDRESS1) VALUES (:I, 'n', :A)"),
                             {{QStringLiteral("I"), id}, {QStringLiteral("A"), QString(50, QChar(u'住'))}});
        transaction.commit();
    }
    auto table = openTable(QStringLiteral("KOKYAKU.DB"));
    // From the first record, moveBy(600) reaches ID 601. Two deletes remove 601 and 602, which
    // leaves the cursor on 603 and 698 records.
    table->moveBy(600);
    table->deleteRecord();
    table->deleteRecord();
    EXPECT_EQ(table->recordCount(), 698);
    EXPECT_EQ(table->fieldByName(QStringLiteral("ID"))->asInteger(), 603);

    // Table and database are closed before the file is cut to three 4096-byte blocks, 12288 bytes.
    table->close();
    database.close();
    QFile file(database.filePath());
    ASSERT_TRUE(file.resize(3 * 4096));
    // Any of the four steps may be the one that meets the missing data, and each must fail with
    // DatabaseError.
    EXPECT_THROW(
        {
            database.open();
            table->open();
            table->last();
            table->fieldByName(QStringLiteral("ADDRESS1"))->asString();
        },
        DatabaseError);
}
