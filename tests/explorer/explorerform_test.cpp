/*
 * Tests the explorer window through its named child widgets. The fixture's helpers find a child by
 * object name, fill the field box and the search or range editors, and click buttons as a user
 * would, while the messages recorder collects texts, beeps and queued answers. chooseNode moves
 * the tree, and gridDataset returns what the grid shows: a Table after choosing a node, a Query
 * after a range or Clear, and null at the root. The tests cover the root memo built from registry
 * values, each node's table and titles, new record numbers, how search and range bind values, the
 * search history and the save question asked before leaving an edit.
 */
#include "explorertest.h"

#include "dataset.h"
#include "dbgrid.h"
#include "inifile.h"
#include "query.h"
#include "registry.h"
#include "table.h"

#include <QAction>
#include <QComboBox>
#include <QDate>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTest>
#include <QTreeWidget>

namespace {
QString s(const char *text) { return QString::fromUtf8(text); }
} // namespace

class ExplorerFormTest : public ExplorerTest {
protected:
    // Finds a child of the form by type and object name; findChild returns null when no child of
    // that type has the name.
    template <typename T>
    T *child(const char *name) { return form().findChild<T *>(QString::fromLatin1(name)); }

    // Values are bound as parameters; the default birthday is an empty QVariant.
    void addCustomer(int id, const char *name, const QVariant &birthday = {})
    {
        sql(s("INSERT INTO KOKYAKU (ID, NAME, BIRTHDAY) VALUES (:I, :N, :B)"),
            {{QStringLiteral("I"), id}, {QStringLiteral("N"), s(name)}, {QStringLiteral("B"), birthday}});
    }
    void setField(const QString &field)
    {
        auto *box = child<QComboBox>("FieldComboBox");
        // findText gives -1 for a field not in the box, and index -1 leaves no field chosen, which
        // is how the empty-field search below is produced.
        box->setCurrentIndex(box->findText(field));
    }
    void search(const QString &field, const QString &text)
    {
        // The field and the text are set before the click so the button handler sees both.
        setField(field);
        child<QComboBox>("SearchComboBox")->setEditText(text);
        child<QPushButton>("SearchButton")->click();
    }
    void range(const QString &field, const QString &start, const QString &end)
    {
        setField(field);
        child<QLineEdit>("StartEdit")->setText(start);
        child<QLineEdit>("EndEdit")->setText(end);
        child<QPushButton>("RangeButton")->click();
    }
};

TEST_F(ExplorerFormTest, ActivationShowsTheShopsDataAtTheRootOfTheExpandedTree)
{
    // Values under OwnerData that the root memo is expected to show.
    Registry registry;
    registry.writeString(QStringLiteral("OwnerData"), QStringLiteral("COMPANY"), s("浜松モータース"));
    registry.writeString(QStringLiteral("OwnerData"), QStringLiteral("POAT_CODE"), s("430-0946"));
    registry.writeString(QStringLiteral("OwnerData"), QStringLiteral("SYASEKI_AREA"), s("西遠"));

    ExplorerForm &f = form();
    EXPECT_EQ(f.currentNode(), 0);
    EXPECT_EQ(panel(0), s("顧客管理システム"));
    EXPECT_EQ(panel(1), QStringLiteral("0"));
    EXPECT_EQ(child<QStackedWidget>("Pages")->currentWidget(), child<QPlainTextEdit>("OwnerMemo"));
    const QStringList lines = child<QPlainTextEdit>("OwnerMemo")->toPlainText().split(QLatin1Char('\n'));
    EXPECT_EQ(lines, (QStringList{s("登録内容"), {}, s("浜松モータース"), {}, s("430-0946"), {}, {}, {}, {}, s("西遠"),
                                  QDate::currentDate().toString(QStringLiteral("yyyy/MM/dd"))}));
    // At the root there is no dataset, so the record menu and range item are off and the search
    // panel, not the range panel, is shown.
    EXPECT_FALSE(child<QMenu>("RecordMenu")->isEnabled());
    EXPECT_FALSE(child<QAction>("RangeItem")->isEnabled());
    EXPECT_TRUE(child<QWidget>("RangePanel")->isHidden());
    EXPECT_FALSE(child<QWidget>("SearchPanel")->isHidden());
    auto *tree = child<QTreeWidget>("TreeView1");
    int expanded = 0;
    for (QTreeWidgetItemIterator it(tree); *it; ++it)
        expanded += (*it)->childCount() > 0 && (*it)->isExpanded();
    EXPECT_EQ(expanded, 4); // the root, 顧客入力, 車両メ－カ－, 保険会社
}

TEST_F(ExplorerFormTest, EachTreePositionShowsItsTableWithItsTitles)
{
    struct Case {
        int position;
        const char *label;
        const char *table;
        int columns;
        const char *firstTitle;
        const char *lastTitle;
    };
    // Positions 1 to 10 in tree order; columns is the number of grid titles, and the first and
    // last titles are checked.
    const Case cases[] = {
        {1, "顧客入力", "KOKYAKU.DB", 16, "顧客ｺｰﾄﾞ", "メモ"},
        {2, "家族情報", "Kazoku.db", 7, "顧客ｺｰﾄﾞ", "メモ"},
        {3, "情報", "INFO.DB", 11, "顧客ｺｰﾄﾞ", "年賀・暑中"},
        {4, "車両メ－カ－", "MAKER.DB", 10, "ﾒｰｶｰｺｰﾄﾞ", "メモ"},
        {5, "原付車籍カード", "VOVA.db", 11, "車両番号", "廃車年月日"},
        {6, "自転車籍カード", "BICYCLE.DB", 9, "登録番号", "サイズ"},
        {7, "検付バイク車籍カード", "BIGBIKE.db", 10, "車両番号", "原動機の形式"},
        {8, "保険会社", "HOKEN_CONP.DB", 8, "保険会社ｺｰﾄﾞ", "FAX"},
        {9, "自賠責保険", "HOKEN.DB", 10, "証明書番号", "保険会社名"},
        {10, "期限切れ自賠責保険", "DELHOKEN.DB", 8, "証明書番号", "契約日"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        form().chooseNode(c.position);
        EXPECT_EQ(form().currentNode(), c.position);
        EXPECT_EQ(panel(0), s(c.label));
        EXPECT_EQ(panel(1), QString::number(c.position));
        auto *table = qobject_cast<db::Table *>(form().gridDataset());
        // An ASSERT here ends the whole test, not only this case, when the node shows something
        // other than a Table.
        ASSERT_NE(table, nullptr);
        EXPECT_TRUE(table->isOpen());
        EXPECT_EQ(table->tableName(), s(c.table));
        const QStringList t = titles();
        ASSERT_EQ(t.size(), c.columns);
        EXPECT_EQ(t.first(), s(c.firstTitle));
        EXPECT_EQ(t.last(), s(c.lastTitle));
        EXPECT_TRUE(child<QMenu>("RecordMenu")->isEnabled());
        EXPECT_TRUE(child<QAction>("RangeItem")->isEnabled());
        EXPECT_EQ(child<QStackedWidget>("Pages")->currentWidget(), child<QWidget>("GridPage"));
        // The field list holds the table's own fields, not the looked-up ones.
        EXPECT_EQ(child<QComboBox>("FieldComboBox")->count(), table->fieldDefs().size());
    }
    // Only one table of the alias is open at a time: the previous node's table went.
    EXPECT_EQ(form().findChildren<db::Table *>(QStringLiteral("Table1")).size(), 1);
    // Back at the root the grid has no dataset and the record menu is disabled again.
    form().chooseNode(0);
    EXPECT_EQ(form().gridDataset(), nullptr);
    EXPECT_FALSE(child<QMenu>("RecordMenu")->isEnabled());
}

TEST_F(ExplorerFormTest, InterestFlagColumnsTakeTheirCaptionsFromTheIniFile)
{
    // Two flag columns are added to INFO, so node 3 shows 13 titles instead of 11.
    sql(QStringLiteral("ALTER TABLE \"INFO.DB\" ADD TOURING CHAR(1)"));
    sql(QStringLiteral("ALTER TABLE \"INFO.DB\" ADD CAMP CHAR(1)"));
    IniFile ini(homePath(QStringLiteral("Vova.INI")));
    // Only the first added flag gets a caption from the INI file; the second, with none written,
    // is expected to show Error.
    ini.writeString(QStringLiteral("InfoField_1"), QStringLiteral("Caption"), s("ツーリング"));

    form().chooseNode(3);
    const QStringList t = titles();
    ASSERT_EQ(t.size(), 13);
    EXPECT_EQ(t.at(6), s("原付-家族"));
    EXPECT_EQ(t.at(9), s("自転車-家族"));
    EXPECT_EQ(t.at(11), s("ツーリング"));
    EXPECT_EQ(t.at(12), QStringLiteral("Error"));
}

TEST_F(ExplorerFormTest, PoliciesShowTheHoldersNameAndTheCompanyLookedUp)
{
    // Customer 7 and company 3 are the ones the policy refers to through ID and HC_CODE, so the
    // grid can show both looked-up names.
    addCustomer(7, "山田太郎");
    sql(s("INSERT INTO HOKEN_CONP (HC_CODE, H_CONPANY) VALUES (3, '東海火災')"));
    sql(s("INSERT INTO HOKEN (SHOUMEI_NO, ID, HC_CODE, HOKEN_START, HOKEN_END, CONT_DATE) "
          "VALUES ('A1', 7, 3, '2020-01-01', '2021-01-01', '2020-01-01')"));
    form().chooseNode(9);
    db::Dataset *policies = form().gridDataset();
    EXPECT_EQ(policies->fieldText(QStringLiteral("NAME")), s("山田太郎"));
    EXPECT_EQ(policies->fieldText(QStringLiteral("H_CONPANY")), s("東海火災"));
    // Column 8 is expected to be read-only.
    EXPECT_TRUE(grid()->columns().at(8).readOnly);
    // Dates in the engine's plain form, in the current row and the others.
    sql(s("INSERT INTO HOKEN (SHOUMEI_NO, ID, HC_CODE, HOKEN_START, HOKEN_END, CONT_DATE) "
          "VALUES ('A2', 7, 3, '1989-01-08', '1990-01-07', '1989-01-08')"));
    // refresh re-reads the table so the second policy appears, and first makes row 0 current,
    // leaving row 1 as a non-current row.
    policies->refresh();
    policies->first();
    EXPECT_EQ(grid()->model()->index(0, 5).data().toString(), QStringLiteral("2020/01/01"));
    EXPECT_EQ(grid()->model()->index(1, 5).data().toString(), QStringLiteral("1989/01/08"));
}

TEST_F(ExplorerFormTest, NewRecordsAreNumberedOneAboveTheLargest)
{
    // The largest ID is 41, so the appended customer is expected to get 42.
    addCustomer(5, "山田");
    addCustomer(41, "川田");
    struct Case {
        int position;
        const char *field;
        int expected;
    };
    // Makers and insurers get no rows in this test, so their first code is expected to be 1.
    for (const Case &c : {Case{1, "ID", 42}, Case{4, "M_CODE", 1}, Case{8, "HC_CODE", 1}}) {
        SCOPED_TRACE(c.field);
        form().chooseNode(c.position);
        form().gridDataset()->append();
        EXPECT_EQ(form().gridDataset()->fieldValue(QString::fromLatin1(c.field)).toInt(), c.expected);
        // cancel drops the appended record, so nothing is stored between cases.
        form().gridDataset()->cancel();
    }
}

TEST_F(ExplorerFormTest, SearchFindsTheFirstRecordWithTheValueAndBindsIt)
{
    addCustomer(1, "山田");
    addCustomer(2, "O'Neil \"Joe\"");
    addCustomer(3, "山本", QStringLiteral("1970-05-06"));
    addCustomer(4, "山本二郎");
    form().chooseNode(1);
    db::Dataset *customers = form().gridDataset();

    struct Case {
        const char *field;
        const char *text;
        int expectedId; // 0: not found
    };
    // An expectedId of 0 means the not-found message with one beep and the cursor left on record
    // 1.
    const Case cases[] = {
        {"NAME", "O'Neil \"Joe\"", 2}, // quotes are data
        {"NAME", "山本", 3},           // whole value
        {"NAME", "山本二*", 4},        // a trailing "*" finds the beginning
        {"NAME", "本", 0},
        {"NAME", "' or '1'='1", 0},
        {"ID", "4", 4},
        {"ID", "abc", 0},              // cannot be a number: not found, no error
        {"BIRTHDAY", "1970/5/6", 3},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        // Each case starts from the first record, so a not-found case can be checked by recNo
        // staying 1.
        customers->first();
        messages.clear();
        search(QString::fromLatin1(c.field), s(c.text));
        if (c.expectedId) {
            EXPECT_TRUE(messages.texts().isEmpty());
            EXPECT_EQ(customers->fieldValue(QStringLiteral("ID")).toInt(), c.expectedId);
        } else {
            EXPECT_EQ(messages.texts(), QStringList{s("見つかりませんでした")});
            EXPECT_EQ(messages.beeps().size(), 1);
            EXPECT_EQ(customers->recNo(), 1);
        }
    }
    // No case changed the table, the SQL-shaped text included.
    EXPECT_EQ(count(QStringLiteral("KOKYAKU")), 4);

    messages.clear();
    // An empty field and an empty text each give the fill-in message once.
    search({}, QStringLiteral("1"));
    search(QStringLiteral("NAME"), {});
    EXPECT_EQ(messages.texts(), QStringList(2, s("項目：と検索内容：を記入してから検索ボタンを押してください。")));
}

TEST_F(ExplorerFormTest, EnterKeepsTheSearchHistoryMostRecentFirst)
{
    form().chooseNode(1);
    auto *box = child<QComboBox>("SearchComboBox");
    auto items = [box] {
        QStringList list;
        for (int i = 0; i < box->count(); ++i)
            list.append(box->itemText(i));
        return list;
    };
    // Each Return puts the typed text at the top of the list.
    for (const char *text : {"山田", "川田", "森"}) {
        box->setEditText(s(text));
        QTest::keyClick(box->lineEdit(), Qt::Key_Return);
    }
    EXPECT_EQ(items(), (QStringList{s("森"), s("川田"), s("山田")}));
    // Entering 山田 again moves it to the top instead of adding a second copy, so three entries
    // remain.
    box->setEditText(s("山田"));
    QTest::keyClick(box->lineEdit(), Qt::Key_Return);
    EXPECT_EQ(items(), (QStringList{s("山田"), s("森"), s("川田")}));
    // A chosen entry moves to the top and becomes the box's text.
    box->activated(2);
    EXPECT_EQ(items(), (QStringList{s("川田"), s("山田"), s("森")}));
    EXPECT_EQ(box->currentText(), s("川田"));
}

TEST_F(ExplorerFormTest, RangeSelectionBindsItsValuesByTheFieldsType)
{
    // IDs 12, 15 and 17 get the names the cases look for; every other customer is 佐藤, which holds
    // neither 山 nor 田.
    for (int id = 1; id <= 25; ++id)
        addCustomer(id, id == 12 ? "山口" : id == 15 ? "田中" : id == 17 ? "O'Hara 50%" : "佐藤");
    sql(s("UPDATE KOKYAKU SET BIRTHDAY = '2001-02-03' WHERE ID = 3"));
    sql(s("UPDATE KOKYAKU SET BIRTHDAY = '2001-10-01' WHERE ID = 4"));
    sql(s("UPDATE KOKYAKU SET BIRTHDAY = '2002-01-01' WHERE ID = 5"));
    form().chooseNode(1);
    child<QAction>("RangeItem")->trigger();
    EXPECT_FALSE(child<QWidget>("RangePanel")->isHidden());

    struct Case {
        const char *field;
        const char *start;
        const char *end;
        QStringList ids;
        bool failure;
    };
    QStringList tenToTwenty;
    for (int id = 10; id <= 20; ++id)
        tenToTwenty.append(QString::number(id));
    QStringList all;
    for (int id = 1; id <= 25; ++id)
        all.append(QString::number(id));
    // Each failure case shows the whole table, one message and one beep; the BIRTHDAY case needs a
    // date comparison because as text "2001/2/3" sorts after "2001/10/1" and the range would be
    // empty.
    const Case cases[] = {
        {"ID", "10", "20", tenToTwenty, false},
        {"NAME", "山", "田", {"12", "15"}, false},          // contains either value
        {"NAME", "O'Hara", "\"", {"17"}, false},            // quotes are data
        {"NAME", "0%", "_", {"17"}, false},                 // so are the pattern characters
        {"BIRTHDAY", "2001/2/3", "2001/10/1", {"3", "4"}, false}, // dates compared as dates
        {"ID", "abc", "20", all, true},                     // no number: the whole table
        {"BIRTHDAY", "2001/13/45", "2002/1/1", all, true},
        {"MEMO", "a", "b", all, true},                      // no range over a memo
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.field) + " " + c.start);
        messages.clear();
        range(QString::fromLatin1(c.field), s(c.start), s(c.end));
        // A range result is always shown through a Query, even after a failure.
        auto *query = qobject_cast<db::Query *>(form().gridDataset());
        ASSERT_NE(query, nullptr);
        EXPECT_TRUE(query->isOpen());
        EXPECT_EQ(gridValues(QStringLiteral("ID")), c.ids);
        if (c.failure) {
            EXPECT_EQ(messages.texts(), QStringList{s("検索の結果、見つかりませんでした！項目名：と検索値：を確認してください")});
            EXPECT_EQ(messages.beeps().size(), 1);
        } else {
            EXPECT_TRUE(messages.texts().isEmpty()) << messages.lastText().toStdString();
        }
        // The query keeps the table's column titles.
        EXPECT_EQ(titles().first(), s("顧客ｺｰﾄﾞ"));
    }
    EXPECT_EQ(count(QStringLiteral("KOKYAKU")), 25);

    // A search runs on the range result the grid shows.
    range(QStringLiteral("ID"), QStringLiteral("10"), QStringLiteral("20"));
    messages.clear();
    // The search runs on the range 10 to 20, so ID 5 is not found while 15 finds 田中.
    search(QStringLiteral("ID"), QStringLiteral("5"));
    EXPECT_EQ(messages.texts(), QStringList{s("見つかりませんでした")});
    search(QStringLiteral("ID"), QStringLiteral("15"));
    EXPECT_EQ(form().gridDataset()->fieldText(QStringLiteral("NAME")), s("田中"));

    // Clear shows the whole table through the query; choosing the node shows the table itself.
    child<QPushButton>("ClearButton")->click();
    EXPECT_NE(qobject_cast<db::Query *>(form().gridDataset()), nullptr);
    EXPECT_EQ(gridValues(QStringLiteral("ID")).size(), 25);
    form().chooseNode(2);
    form().chooseNode(1);
    EXPECT_NE(qobject_cast<db::Table *>(form().gridDataset()), nullptr);

    messages.clear();
    // An empty end value gives the fill-in message instead of running a range.
    range(QStringLiteral("ID"), QStringLiteral("10"), {});
    EXPECT_EQ(messages.texts(), QStringList{s("項目名：検索値：に値を入れてください。")});
}

TEST_F(ExplorerFormTest, APendingEditIsAskedAboutBeforeTheTreeMovesOn)
{
    addCustomer(1, "山田");
    form().chooseNode(1);
    db::Dataset *customers = form().gridDataset();
    auto edit = [&](const char *name) {
        // Selects column 1 and opens its editor with F2; selectAll makes the typed name replace
        // the old text, and an ASSERT here returns only from the lambda.
        grid()->setSelectedIndex(1);
        grid()->setFocus();
        QTest::keyClick(grid(), Qt::Key_F2); // starts editing and opens the cell editor
        ASSERT_TRUE(customers->isEditing());
        auto *editor = qobject_cast<QLineEdit *>(grid()->cellEditor());
        ASSERT_NE(editor, nullptr);
        editor->selectAll();
        QTest::keyClicks(editor, s(name));
    };

    // Cancel: the node and the edit stay.
    edit("Kawada");
    // The answer is queued before chooseNode because the question is asked during the move.
    messages.queue(msg::Answer::Cancel);
    form().chooseNode(2);
    EXPECT_EQ(messages.texts(), QStringList{s("データを保存しますか？")});
    EXPECT_EQ(form().currentNode(), 1);
    // Cancel also puts the tree's current item back on the customer node.
    EXPECT_EQ(child<QTreeWidget>("TreeView1")->currentItem()->text(0), s("顧客入力"));
    EXPECT_TRUE(customers->isEditing());

    // No: the edit is dropped and the tree moves on.
    messages.queue(msg::Answer::No);
    form().chooseNode(2);
    EXPECT_EQ(form().currentNode(), 2);
    // No leaves the stored name unchanged.
    EXPECT_EQ(value(QStringLiteral("SELECT NAME FROM KOKYAKU WHERE ID = 1")).toString(), s("山田"));

    // Yes: the edit is posted first.
    form().chooseNode(1);
    // After returning to node 1 the grid's dataset is fetched again instead of reusing the earlier
    // pointer.
    customers = form().gridDataset();
    edit("Mori");
    messages.clear();
    messages.queue(msg::Answer::Yes);
    form().chooseNode(2);
    EXPECT_EQ(messages.texts(), QStringList{s("データを保存しますか？")});
    EXPECT_EQ(form().currentNode(), 2);
    EXPECT_EQ(value(QStringLiteral("SELECT NAME FROM KOKYAKU WHERE ID = 1")).toString(), QStringLiteral("Mori"));

    // Closing the window asks the same way.
    form().chooseNode(1);
    customers = form().gridDataset();
    edit("Sato");
    messages.clear();
    messages.queue(msg::Answer::Cancel);
    // Cancel makes close return false and keeps the window shown; No then closes it.
    EXPECT_FALSE(form().close());
    EXPECT_TRUE(form().isVisible());
    messages.queue(msg::Answer::No);
    EXPECT_TRUE(form().close());
    EXPECT_EQ(messages.texts(), QStringList(2, s("データを保存しますか？")));
    // The name is still the one stored by the earlier Yes, because No dropped the last edit.
    EXPECT_EQ(value(QStringLiteral("SELECT NAME FROM KOKYAKU WHERE ID = 1")).toString(), QStringLiteral("Mori"));
}

TEST_F(ExplorerFormTest, VersionInformationNamesTheExplorer)
{
    // The version item is expected to show exactly one message naming the explorer and its
    // version.
    child<QAction>("VersionItem")->trigger();
    ASSERT_EQ(messages.texts().size(), 1);
    EXPECT_TRUE(messages.lastText().contains(s("ﾊﾞｲｸ ﾃﾞｰﾀﾍﾞｰｽｴｸｽﾌﾟﾛｰﾗ")));
    EXPECT_TRUE(messages.lastText().contains(QStringLiteral("Ver.1.0")));
}
