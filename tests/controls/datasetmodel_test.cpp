#include "biketest.h"
#include "datasetmodel.h"
#include "dbcontrols.h"
#include "dbgrid.h"
#include "displayerrors.h"

#include "catalogue.h"
#include "database.h"
#include "datasource.h"
#include "errors.h"
#include "field.h"
#include "table.h"

#include <QAbstractItemModelTester>
#include <QHeaderView>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

namespace {

// Warnings of the model tester ("FAIL! ...") collected while a test runs.
QStringList modelTestFailures;

void collectModelTestFailures(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    if (type != QtDebugMsg && context.category && QByteArray(context.category) == "qt.modeltest")
        modelTestFailures.append(text);
}

class DatasetModelTest : public BikeTest {
protected:
    DatasetModelTest()
    {
        db::catalogue::createDatabaseFolder(homePath(QStringLiteral("data")));
        database.setFolder(homePath(QStringLiteral("data")));
        database.open();
        customers.setTableName(QStringLiteral("KOKYAKU.DB"));
        customers.open();
        source.setDataset(&customers);
    }
    ~DatasetModelTest() override
    {
        customers.close();
        database.close();
    }

    void addCustomer(int id, const QString &kana, const QString &birthday = {})
    {
        database.execute(QStringLiteral("INSERT INTO KOKYAKU (ID, NAME, KANA, BIRTHDAY) VALUES (:ID, :N, :K, :B)"),
                         {{QStringLiteral("ID"), id},
                          {QStringLiteral("N"), QStringLiteral("顧客%1").arg(id)},
                          {QStringLiteral("K"), kana},
                          {QStringLiteral("B"), birthday.isEmpty() ? QVariant() : QVariant(birthday)}});
    }

    // The texts of a column, top to bottom.
    static QStringList columnTexts(const QAbstractItemModel &model, int column, int role = Qt::DisplayRole)
    {
        QStringList texts;
        for (int row = 0; row < model.rowCount(); ++row)
            texts << model.index(row, column).data(role).toString();
        return texts;
    }

    db::Database database;
    db::Table customers{&database};
    db::DataSource source;
};

TEST_F(DatasetModelTest, KeepsTheModelContractThroughEveryChangeOfTheDataset)
{
    for (int id = 1; id <= 5; ++id)
        addCustomer(id, QStringLiteral("ｱ%1").arg(id));
    customers.refresh();
    DatasetModel model;
    modelTestFailures.clear();
    const QtMessageHandler previous = qInstallMessageHandler(collectModelTestFailures);
    {
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Warning);
        model.setDataSource(&source); // every visible field under its label
        EXPECT_EQ(model.columnCount(), customers.fields().size());
        EXPECT_EQ(model.headerData(0, Qt::Horizontal, Qt::DisplayRole).toString(), QStringLiteral("ID"));
        customers.setRecNo(3);
        EXPECT_EQ(model.headerData(2, Qt::Vertical, Qt::DisplayRole).toString(), QStringLiteral("▶"));
        customers.edit();
        customers.fieldByName(QStringLiteral("NAME"))->setAsString(QStringLiteral("変更"));
        customers.post();
        customers.insert();
        EXPECT_EQ(model.rowCount(), 6);
        customers.cancel();
        customers.append();
        customers.fieldByName(QStringLiteral("ID"))->setAsInteger(6);
        customers.fieldByName(QStringLiteral("NAME"))->setAsString(QStringLiteral("顧客6"));
        customers.post();
        customers.first();
        customers.deleteRecord();
        model.setColumns({{QStringLiteral("NAME"), QStringLiteral("氏名"), {}}, {QStringLiteral("KANA"), QStringLiteral("ﾌﾘｶﾞﾅ"), {}}});
        model.setColumnTitle(1, QStringLiteral("カナ"));
        customers.close();
        EXPECT_EQ(model.rowCount(), 0);
        customers.open();
        EXPECT_EQ(columnTexts(model, 0), (QStringList{QStringLiteral("顧客2"), QStringLiteral("変更"), QStringLiteral("顧客4"),
                                                      QStringLiteral("顧客5"), QStringLiteral("顧客6")}));
        model.setDataSource(nullptr);
        EXPECT_EQ(model.rowCount(), 0);
    }
    qInstallMessageHandler(previous);
    EXPECT_TRUE(modelTestFailures.isEmpty()) << modelTestFailures.join(QLatin1Char('\n')).toStdString();
}

TEST_F(DatasetModelTest, ALargeDatasetIsReportedInStepsAndAlwaysAsFarAsTheCurrentRecord)
{
    constexpr int kRecords = DatasetModel::kFirstRows * 5 / 2;
    constexpr int first = DatasetModel::kFirstRows;
    database.execute(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
                                    "INSERT INTO KOKYAKU (ID, NAME, KANA) SELECT i, '顧客' || i, 'ｱ' FROM n")
                         .arg(kRecords));
    customers.refresh();
    // Walks through fetching, moves beyond the rows reported, an insert and an append. With exact counts
    // on a model alone; under the model tester (which fetches on its own) for the model contract.
    const auto walk = [&](DatasetModel &model, bool exact) {
        customers.close();
        customers.open();
        model.setColumns({{QStringLiteral("NAME"), QStringLiteral("氏名"), {}}});
        model.setDataSource(&source);
        if (exact) {
            EXPECT_EQ(model.rowCount(), first);
            EXPECT_EQ(model.index(first - 1, 0).data().toString(), QStringLiteral("顧客%1").arg(first));
            EXPECT_TRUE(model.canFetchMore({}));
            model.fetchMore({});
            EXPECT_EQ(model.rowCount(), 2 * first);
            model.fetchMore({});
            EXPECT_EQ(model.rowCount(), kRecords);
            EXPECT_FALSE(model.canFetchMore({}));
        }

        // Opened again, the dataset starts over; a move beyond the rows reported reports as far as it.
        customers.close();
        customers.open();
        if (exact) {
            EXPECT_EQ(model.rowCount(), first);
        }
        customers.setRecNo(2 * first + 300);
        EXPECT_GE(model.rowCount(), 2 * first + 300);
        EXPECT_EQ(model.currentRow(), 2 * first + 299);
        EXPECT_EQ(model.headerData(2 * first + 299, Qt::Vertical, Qt::DisplayRole).toString(), QStringLiteral("▶"));
        EXPECT_EQ(model.index(2 * first + 299, 0).data().toString(), QStringLiteral("顧客%1").arg(2 * first + 300));
        customers.last();
        EXPECT_EQ(model.rowCount(), kRecords);
        EXPECT_EQ(model.index(kRecords - 1, 0).data().toString(), QStringLiteral("顧客%1").arg(kRecords));

        // A filter changes the records without a reset: the rows go and come back as far as reported.
        customers.setFilter(QStringLiteral("ID <= 5"));
        customers.setFiltered(true);
        EXPECT_EQ(model.rowCount(), 5);
        EXPECT_EQ(model.index(4, 0).data().toString(), QStringLiteral("顧客5"));
        customers.setFiltered(false);
        if (exact) {
            EXPECT_EQ(model.rowCount(), kRecords);
        }
        customers.last();
        EXPECT_EQ(model.index(kRecords - 1, 0).data().toString(), QStringLiteral("顧客%1").arg(kRecords));
        customers.setFilter(QString());

        // An insert among the first rows adds its row; an append shows every record before its own row.
        customers.close();
        customers.open();
        customers.setRecNo(10);
        const int shown = model.rowCount();
        customers.insert();
        EXPECT_EQ(model.rowCount(), shown + 1);
        EXPECT_EQ(model.currentRow(), 9);
        customers.cancel();
        EXPECT_EQ(model.rowCount(), shown);
        customers.append();
        EXPECT_EQ(model.rowCount(), kRecords + 1);
        EXPECT_EQ(model.currentRow(), kRecords);
        EXPECT_EQ(model.index(kRecords - 1, 0).data().toString(), QStringLiteral("顧客%1").arg(kRecords));
        customers.cancel();
        EXPECT_EQ(model.rowCount(), kRecords);
    };
    {
        DatasetModel model;
        walk(model, true);
    }
    modelTestFailures.clear();
    const QtMessageHandler previous = qInstallMessageHandler(collectModelTestFailures);
    {
        DatasetModel model;
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Warning);
        walk(model, false);
    }
    qInstallMessageHandler(previous);
    EXPECT_TRUE(modelTestFailures.isEmpty()) << modelTestFailures.join(QLatin1Char('\n')).toStdString();

    // A grid scrolled to its end is given the next rows.
    customers.close();
    customers.open();
    DBGrid grid;
    grid.setColumns({{QStringLiteral("NAME"), QStringLiteral("氏名"), {}}});
    grid.setDataSource(&source);
    grid.resize(300, 200);
    grid.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&grid));
    EXPECT_EQ(grid.model()->rowCount(), first);
    grid.scrollToBottom();
    EXPECT_GT(grid.model()->rowCount(), first);
    QTest::keyClick(&grid, Qt::Key_End, Qt::ControlModifier); // the last record, beyond the rows reported
    EXPECT_EQ(customers.recNo(), kRecords);
    EXPECT_EQ(grid.currentIndex().row(), kRecords - 1);
    QTest::keyClick(&grid, Qt::Key_Home, Qt::ControlModifier);
    EXPECT_EQ(customers.recNo(), 1);
}

TEST_F(DatasetModelTest, AMoveSignalsOnlyTheRecordLeftAndTheRecordReached)
{
    for (int id = 1; id <= 6; ++id)
        addCustomer(id, QStringLiteral("ｱ%1").arg(id));
    customers.refresh();
    DatasetModel model;
    model.setDataSource(&source);
    customers.setRecNo(2);
    QSignalSpy cells(&model, &QAbstractItemModel::dataChanged);
    QSignalSpy headers(&model, &QAbstractItemModel::headerDataChanged);
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);

    customers.setRecNo(5);
    QList<int> cellRows, headerRows;
    for (const QList<QVariant> &signal : std::as_const(cells)) {
        const auto topLeft = signal.at(0).value<QModelIndex>();
        const auto bottomRight = signal.at(1).value<QModelIndex>();
        EXPECT_EQ(topLeft.row(), bottomRight.row());
        EXPECT_EQ(topLeft.column(), 0);
        EXPECT_EQ(bottomRight.column(), model.columnCount() - 1);
        cellRows << topLeft.row();
    }
    for (const QList<QVariant> &signal : std::as_const(headers)) {
        EXPECT_EQ(signal.at(0).value<Qt::Orientation>(), Qt::Vertical);
        EXPECT_EQ(signal.at(1).toInt(), signal.at(2).toInt());
        headerRows << signal.at(1).toInt();
    }
    std::sort(cellRows.begin(), cellRows.end());
    std::sort(headerRows.begin(), headerRows.end());
    EXPECT_EQ(cellRows, (QList<int>{1, 4}));
    EXPECT_EQ(headerRows, (QList<int>{1, 4}));
    EXPECT_EQ(resets.size(), 0);
    EXPECT_EQ(model.headerData(1, Qt::Vertical, Qt::DisplayRole).toString(), QString());
    EXPECT_EQ(model.headerData(4, Qt::Vertical, Qt::DisplayRole).toString(), QStringLiteral("▶"));
}

// The grid's current cell follows each move of its dataset at once; scrolling to it waits until control is
// back in the event loop, where the moves made meanwhile are shown once, and a hidden grid scrolls when shown.
TEST_F(DatasetModelTest, AGridScrollsToTheRecordItsDatasetMovedTo)
{
    for (int id = 1; id <= 200; ++id)
        addCustomer(id, QStringLiteral("ｱ%1").arg(id));
    customers.refresh();
    DBGrid grid;
    grid.setColumns({{QStringLiteral("NAME"), QStringLiteral("氏名"), {}}});
    grid.setDataSource(&source);
    grid.resize(300, 200);
    grid.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&grid));
    const auto shown = [&](int row) {
        return grid.viewport()->rect().contains(grid.visualRect(grid.model()->index(row, 0)).center());
    };
    ASSERT_TRUE(shown(0));
    // The dataset reads as many rows at a time as the grid shows, one shown in part included.
    const auto rowsToldRight = [&] {
        return customers.rowsShown() >= grid.visibleRowCount() && customers.rowsShown() <= grid.visibleRowCount() + 1;
    };
    EXPECT_TRUE(rowsToldRight());
    const int before = customers.rowsShown();
    grid.resize(300, 400);
    QCoreApplication::processEvents();
    EXPECT_GT(customers.rowsShown(), before);
    EXPECT_TRUE(rowsToldRight());
    for (int step = 0; step < 120; ++step)
        customers.next();
    EXPECT_EQ(grid.currentIndex().row(), 120);
    QCoreApplication::processEvents();
    EXPECT_TRUE(shown(120));
    EXPECT_FALSE(shown(0));

    grid.hide();
    customers.first();
    QCoreApplication::processEvents();
    EXPECT_EQ(grid.currentIndex().row(), 0);
    grid.show();
    QCoreApplication::processEvents();
    EXPECT_TRUE(shown(0));
}

// A grid of its own columns over a detail: the rows come and go as the master moves, without a reset of
// the model, and the grid follows without moving the detail itself.
TEST_F(DatasetModelTest, AFamilyGridFollowsItsCustomerRowByRow)
{
    for (int id = 1; id <= 5; ++id)
        addCustomer(id, QStringLiteral("ｱ%1").arg(id));
    // Customer n has n % 4 family members: 1, 2, 3, 0, 1.
    for (int id = 1; id <= 5; ++id) {
        for (int member = 1; member <= id % 4; ++member)
            database.execute(QStringLiteral("INSERT INTO KAZOKU (ID, KAZOKU_NO, NAME) VALUES (:ID, :K, :N)"),
                             {{QStringLiteral("ID"), id}, {QStringLiteral("K"), member},
                              {QStringLiteral("N"), QStringLiteral("家族%1-%2").arg(id).arg(member)}});
    }
    customers.refresh();
    db::Table family(&database);
    family.setTableName(QStringLiteral("Kazoku.db"));
    family.setMasterSource(&source, QStringLiteral("ID"));
    family.open();
    db::DataSource familySource(&family);
    DBGrid grid;
    grid.setDataSource(&familySource);
    grid.setColumns({{QStringLiteral("KAZOKU_NO"), QStringLiteral("家族ｺｰﾄﾞ"), {}}, {QStringLiteral("NAME"), QStringLiteral("氏名"), {}}});
    grid.resize(400, 300);
    grid.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&grid));

    modelTestFailures.clear();
    const QtMessageHandler previous = qInstallMessageHandler(collectModelTestFailures);
    {
        QAbstractItemModelTester tester(grid.model(), QAbstractItemModelTester::FailureReportingMode::Warning);
        QSignalSpy resets(grid.model(), &QAbstractItemModel::modelReset);
        const auto names = [&] { return columnTexts(*grid.model(), 1); };
        EXPECT_EQ(names(), QStringList{QStringLiteral("家族1-1")});
        // Each step: the customer, and the family shown after the step. The grid stands on the last family
        // member first: the row it stands on may go away, and the view's choice of another row is not the
        // user's.
        const struct {
            int customer;
            QStringList family;
        } steps[] = {{3, {QStringLiteral("家族3-1"), QStringLiteral("家族3-2"), QStringLiteral("家族3-3")}},
                     {2, {QStringLiteral("家族2-1"), QStringLiteral("家族2-2")}},
                     {4, {}},
                     {5, {QStringLiteral("家族5-1")}},
                     {3, {QStringLiteral("家族3-1"), QStringLiteral("家族3-2"), QStringLiteral("家族3-3")}}};
        for (const auto &step : steps) {
            const int last = grid.model()->rowCount() - 1;
            if (last > 0)
                grid.setCurrentIndex(grid.model()->index(last, 0)); // moves the family to its last member
            customers.locate(QStringLiteral("ID"), step.customer);
            QCoreApplication::processEvents();
            EXPECT_EQ(names(), step.family) << step.customer;
            EXPECT_EQ(family.recNo(), step.family.isEmpty() ? 0 : 1) << step.customer;
            EXPECT_EQ(grid.currentIndex().row(), step.family.isEmpty() ? -1 : 0) << step.customer;
        }
        // A filter on the customers that leaves none empties the family; off again, it is back.
        customers.setFilter(QStringLiteral("NAME='なし'"));
        customers.setFiltered(true);
        EXPECT_EQ(grid.model()->rowCount(), 0);
        customers.setFiltered(false);
        EXPECT_EQ(names(), QStringList{QStringLiteral("家族1-1")});
        EXPECT_EQ(resets.size(), 0);
    }
    qInstallMessageHandler(previous);
    EXPECT_TRUE(modelTestFailures.isEmpty()) << modelTestFailures.join(QLatin1Char('\n')).toStdString();
}

// Moves of the master before the grid paints again lay the family out once, when control is back in the
// event loop; a hidden grid learns of them when shown. The model itself always answers for the record
// the master is on.
TEST_F(DatasetModelTest, AFamilyGridLearnsOfSeveralMovesBeforeAPaintOnce)
{
    for (int id = 1; id <= 4; ++id) {
        addCustomer(id, QStringLiteral("ｱ%1").arg(id));
        for (int member = 1; member <= id % 3; ++member)
            database.execute(QStringLiteral("INSERT INTO KAZOKU (ID, KAZOKU_NO, NAME) VALUES (:ID, :K, :N)"),
                             {{QStringLiteral("ID"), id}, {QStringLiteral("K"), member},
                              {QStringLiteral("N"), QStringLiteral("家族%1-%2").arg(id).arg(member)}});
    }
    customers.refresh();
    db::Table family(&database);
    family.setTableName(QStringLiteral("KAZOKU.DB"));
    family.setMasterSource(&source, QStringLiteral("ID"));
    family.open();
    db::DataSource familySource(&family);
    DBGrid grid;
    grid.setDataSource(&familySource);
    grid.setColumns({{QStringLiteral("NAME"), QStringLiteral("氏名"), {}}});
    grid.resize(300, 200);
    grid.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&grid));
    QCoreApplication::processEvents();

    modelTestFailures.clear();
    const QtMessageHandler previous = qInstallMessageHandler(collectModelTestFailures);
    {
        QAbstractItemModelTester tester(grid.model(), QAbstractItemModelTester::FailureReportingMode::Warning);
        QSignalSpy inserted(grid.model(), &QAbstractItemModel::rowsInserted);
        QSignalSpy removed(grid.model(), &QAbstractItemModel::rowsRemoved);
        QSignalSpy changed(grid.model(), &QAbstractItemModel::dataChanged);
        const auto names = [&] { return columnTexts(*grid.model(), 0); };
        const auto notices = [&] { return inserted.size() + removed.size() + changed.size(); };
        const auto shownRows = [&] { return grid.verticalHeader()->count(); };

        customers.locate(QStringLiteral("ID"), 2); // 1 member -> 2: told at once
        EXPECT_GT(notices(), 0);
        EXPECT_EQ(shownRows(), 2);
        const qsizetype before = notices();
        customers.locate(QStringLiteral("ID"), 3); // -> none
        customers.locate(QStringLiteral("ID"), 4); // -> 1
        EXPECT_EQ(notices(), before);
        EXPECT_EQ(names(), QStringList{QStringLiteral("家族4-1")});
        QCoreApplication::processEvents();
        EXPECT_EQ(inserted.size() + removed.size(), 1 + 1); // 1 -> 2, then 2 -> 1 at once
        EXPECT_EQ(shownRows(), 1);
        EXPECT_EQ(grid.model()->index(0, 0).data().toString(), QStringLiteral("家族4-1"));
        EXPECT_EQ(grid.currentIndex().row(), 0);

        // Hidden, the grid hears of nothing until it is shown again.
        grid.hide();
        QCoreApplication::processEvents();
        const qsizetype hidden = notices();
        customers.locate(QStringLiteral("ID"), 2);
        QCoreApplication::processEvents();
        EXPECT_EQ(notices(), hidden);
        EXPECT_EQ(names(), (QStringList{QStringLiteral("家族2-1"), QStringLiteral("家族2-2")}));
        grid.show();
        EXPECT_EQ(shownRows(), 2);
        EXPECT_GT(notices(), hidden);
        QCoreApplication::processEvents();
        EXPECT_EQ(grid.currentIndex().row(), 0);
    }
    qInstallMessageHandler(previous);
    EXPECT_TRUE(modelTestFailures.isEmpty()) << modelTestFailures.join(QLatin1Char('\n')).toStdString();
}

TEST_F(DatasetModelTest, FieldsFormatTheirOwnTextsInEveryRow)
{
    addCustomer(1, QStringLiteral("ｱ"), QStringLiteral("2000-03-04"));
    addCustomer(2, QStringLiteral("ｲ"));
    addCustomer(3, QStringLiteral("ｳ"), QStringLiteral("1989-01-07"));
    customers.refresh();
    // The field formats its value for every record, as the program's era dates do; no other field is touched.
    customers.fieldByName(QStringLiteral("BIRTHDAY"))->setTextFormat([](const QVariant &value) {
        return value.isNull() ? QString() : value.toDate().toString(QStringLiteral("'西暦'yyyy'年'M'月'd'日'"));
    });
    DatasetModel model;
    model.setDataSource(&source);
    model.setColumns({{QStringLiteral("BIRTHDAY"), QStringLiteral("誕生日"), {}}, {QStringLiteral("RGIST_DATE"), QStringLiteral("登録日"), {}}});
    database.execute(QStringLiteral("UPDATE KOKYAKU SET RGIST_DATE = '2020-01-15' WHERE ID = 3"));
    customers.refresh();
    const QStringList birthdays{QStringLiteral("西暦2000年3月4日"), QString(), QStringLiteral("西暦1989年1月7日")};
    for (int recNo : {1, 2, 3}) { // the current record and the others read alike
        customers.setRecNo(recNo);
        EXPECT_EQ(columnTexts(model, 0), birthdays) << recNo;
        EXPECT_EQ(columnTexts(model, 0, Qt::EditRole), birthdays) << recNo;
        EXPECT_EQ(columnTexts(model, 1), (QStringList{QString(), QString(), QStringLiteral("2020/01/15")})) << recNo;
    }
    customers.setRecNo(2);
    EXPECT_EQ(customers.fieldByName(QStringLiteral("BIRTHDAY"))->displayText(), QString());
}

TEST_F(DatasetModelTest, AValueThatFailsToDisplayShowsItsStoredTextOrAPlaceholderAndIsReportedOnce)
{
    addCustomer(1, QStringLiteral("ｱ"));
    addCustomer(2, QStringLiteral("1993/13"));
    addCustomer(3, QStringLiteral("ｳ"));
    customers.refresh();
    // A format that cannot read one stored text, and a lookup whose result cannot be read at all.
    customers.fieldByName(QStringLiteral("KANA"))->setTextFormat([](const QVariant &value) {
        if (value.toString().startsWith(QLatin1Char('1')))
            throw ConversionError::notDate(value.toString() + QStringLiteral("/02"));
        return value.toString();
    });
    customers.addLookupField(QStringLiteral("BROKEN"), db::FieldType::String, 10,
                             {QStringLiteral("ID"), &customers, QStringLiteral("ID"), QStringLiteral("NO_SUCH_FIELD"), false});
    customers.close();
    customers.open();

    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto *grid = new DBGrid;
    grid->setColumns({{QStringLiteral("KANA"), QStringLiteral("ﾌﾘｶﾞﾅ"), {}}, {QStringLiteral("BROKEN"), QStringLiteral("壊"), {}}});
    grid->setDataSource(&source);
    auto *kana = new DBEdit;
    kana->setDataSource(&source);
    kana->setDataField(QStringLiteral("KANA"));
    auto *broken = new DBEdit;
    broken->setDataSource(&source);
    broken->setDataField(QStringLiteral("BROKEN"));
    auto *brokenText = new DBText;
    brokenText->setDataSource(&source);
    brokenText->setDataField(QStringLiteral("BROKEN"));
    for (QWidget *w : {static_cast<QWidget *>(grid), static_cast<QWidget *>(kana), static_cast<QWidget *>(broken),
                       static_cast<QWidget *>(brokenText)})
        layout->addWidget(w);
    EXPECT_TRUE(messages.texts().isEmpty()); // nothing is shown while reading for display
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    const QString badKana = QStringLiteral("'1993/13/02' は日付ではありません");
    const qsizetype shownBefore = messages.texts().size();
    for (int recNo : {1, 2, 3, 2}) {
        customers.setRecNo(recNo);
        grid->viewport()->grab(); // painting every cell
        EXPECT_EQ(columnTexts(*grid->model(), 0), (QStringList{QStringLiteral("ｱ"), QStringLiteral("1993/13"), QStringLiteral("ｳ")}));
        EXPECT_EQ(grid->model()->index(recNo - 1, 1).data().toString(), DisplayErrors::placeholder());
        EXPECT_EQ(kana->text(), recNo == 2 ? QStringLiteral("1993/13") : customers.fieldByName(QStringLiteral("KANA"))->asString());
        EXPECT_EQ(broken->text(), DisplayErrors::placeholder());
        EXPECT_EQ(brokenText->text(), DisplayErrors::placeholder());
    }
    EXPECT_EQ(messages.texts().size(), shownBefore); // no message box opens inside painting
    QTest::qWait(1);
    const QStringList reported = messages.texts();
    EXPECT_EQ(reported.count(badKana), 1) << reported.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(reported.size(), 2) << reported.join(QLatin1Char('|')).toStdString(); // and the unreadable lookup, once for all

    // Editing the bad record starts from its stored text, which can be corrected.
    customers.setRecNo(2);
    customers.edit();
    EXPECT_EQ(grid->model()->index(1, 0).data(Qt::EditRole).toString(), QStringLiteral("1993/13"));
    customers.cancel();

    // Shown again after the dataset was closed and opened, the failures are reported again, once.
    messages.clear();
    customers.close();
    customers.open();
    customers.setRecNo(2);
    grid->viewport()->grab();
    QTest::qWait(1);
    EXPECT_EQ(messages.texts().count(badKana), 1) << messages.texts().join(QLatin1Char('|')).toStdString();
}

} // namespace

// Cells are painted with the grid's colours: the current cell's own, the rows' alternating backgrounds,
// their text, and a text too long for its column cut at the cell's edge.
TEST_F(DatasetModelTest, CellsArePaintedInTheGridsColoursWithinTheirColumns)
{
    addCustomer(1, QStringLiteral("ｱ"));
    addCustomer(2, QStringLiteral("ｲ"));
    addCustomer(3, QString(200, QChar(u'ｳ')));
    customers.refresh();
    DBGrid grid;
    grid.setColumns({{QStringLiteral("KANA"), QStringLiteral("フリガナ"), {}, false, InputMode::Off, 120},
                     {QStringLiteral("ID"), QStringLiteral("ID"), {}, false, InputMode::Off, 60}});
    const QColor odd(255, 255, 225), even(Qt::white), navy(0, 0, 128);
    grid.setSelectedCellColors(Qt::white, navy);
    grid.setRowBackgrounds(odd, even);
    grid.setDataSource(&source);
    grid.resize(300, 200);
    grid.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&grid));
    const QImage image = grid.viewport()->grab().toImage();
    const auto cell = [&](int row, int column) { return grid.visualRect(grid.model()->index(row, column)); };
    // Right of the short texts only the background shows.
    const auto backgroundOf = [&](int row, int column) {
        const QRect r = cell(row, column);
        return image.pixelColor(r.right() - 3, r.center().y());
    };
    // The current cell may carry the style's focus frame over its colour.
    const QColor current = backgroundOf(0, 0);
    EXPECT_TRUE(std::abs(current.red() - navy.red()) < 40 && std::abs(current.green() - navy.green()) < 40
                && std::abs(current.blue() - navy.blue()) < 40)
        << current.name().toStdString();
    EXPECT_EQ(backgroundOf(0, 1), odd);
    EXPECT_EQ(backgroundOf(1, 0), even);
    EXPECT_EQ(backgroundOf(1, 1), even);
    // Some pixels of each text are in the text colour's direction: white on navy, dark elsewhere.
    const auto inkOf = [&](int row, int column, auto isInk) {
        const QRect r = cell(row, column).adjusted(1, 1, -1, -1);
        int ink = 0;
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x)
                ink += isInk(image.pixelColor(x, y)) ? 1 : 0;
        return ink;
    };
    const auto dark = [](const QColor &c) { return c.lightness() < 100; };
    EXPECT_GT(inkOf(0, 0, [](const QColor &c) { return c.lightness() > 200; }), 0);
    EXPECT_GT(inkOf(1, 0, dark), 0);
    // The long text stays inside its column: the next column shows its own short number only.
    EXPECT_GT(inkOf(2, 0, dark), 0);
    EXPECT_LT(inkOf(2, 1, dark), inkOf(1, 0, dark) * 3);
    EXPECT_EQ(backgroundOf(2, 1), odd);
}
