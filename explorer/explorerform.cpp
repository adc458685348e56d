/*
 * Runs the data explorer window: a tree of catalogue nodes beside a grid and navigator bound to
 * one DataSource. Choosing a node first settles any pending edit, then closes every dataset and
 * either opens the node's Table with its lookup tables or shows the owner text for the root. A
 * range search or a clear puts a live Query over the same table in the grid, with the Table closed
 * but kept. The maintenance commands close everything, act on the database and reopen the table.
 * Most handlers run through runGuarded or guarded, and showModal runs the window in its own event
 * loop that ends when it closes.
 */
#include "commandguard.h"
#include "explorerform.h"
#include "ui_explorerform.h"

#include "database.h"
#include "datasource.h"
#include "engineerrors.h"
#include "errors.h"
#include "messages.h"
#include "query.h"
#include "recordsearch.h"
#include "table.h"

#include <QCloseEvent>
#include <QEventLoop>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLocale>
#include <QStyle>

#include <exception>

namespace {

// A record set is 18 records, the moves of "次の集合" and "前の集合".
constexpr int kRecordSet = 18;

// The maintenance questions name the data they act on: the program may be showing the sample data
// while the explorer always works on the shop's real data.
QString dataSetNote()
{
    return QStringLiteral("\n\n対象のデータ: %1（お店の実データ）").arg(QString::fromLatin1(explorer::kAlias));
}

QString byteCount(qint64 bytes)
{
    // Digits are grouped the Japanese locale's way, so 1234567 gives 1,234,567.
    return QLocale(QLocale::Japanese, QLocale::Japan).toString(bytes);
}

} // namespace

ExplorerForm::ExplorerForm(QWidget *parent)
    : QMainWindow(parent)
    , ui(std::make_unique<Ui::ExplorerForm>())
    , m_database(std::make_unique<db::Database>())
    , m_source(new db::DataSource(this))
{
    ui->setupUi(this);
    setWindowTitle(QStringLiteral("ﾊﾞｲｸ ﾃﾞｰﾀﾍﾞｰｽｴｸｽﾌﾟﾛｰﾗ - %1（実データ）").arg(QString::fromLatin1(explorer::kAlias)));
    m_database->setObjectName(QStringLiteral("Database1"));
    m_database->setAliasName(QString::fromLatin1(explorer::kAlias));
    m_source->setObjectName(QStringLiteral("DataSource1"));
    // With auto-edit on, eventFilter turns typing in the grid into edit().
    m_source->setAutoEdit(true);

    ui->DBGrid1->setDataSource(m_source);
    ui->DBNavigator1->setDataSource(m_source);
    ui->DBNavigator1->setVisibleButtons({DBNavigator::First, DBNavigator::Prior, DBNavigator::Next, DBNavigator::Last,
                                         DBNavigator::Insert, DBNavigator::Delete, DBNavigator::Edit, DBNavigator::Post,
                                         DBNavigator::Cancel, DBNavigator::Refresh});
    // Both watched objects are handled in eventFilter: Enter in the search box, and typing in the
    // grid.
    ui->DBGrid1->installEventFilter(this);
    ui->SearchComboBox->lineEdit()->installEventFilter(this);
    // Panel 0 the node's label, panel 1 its position. The bar keeps its own name, so that the program's hint
    // display (which writes into the bars named StatusBar1) leaves the label alone.
    ui->NodeStatusBar->setPanelWidths({220, -1});
    ui->Splitter1->setStretchFactor(1, 1);
    ui->Splitter1->setSizes({220, 680});

    // The tree, in the order of the node positions.
    QList<QTreeWidgetItem *> items;
    const QList<explorer::Node> &nodes = explorer::nodes();
    for (int i = 0; i < nodes.size(); ++i) {
        const explorer::Node &node = nodes.at(i);
        // A parent always comes before its children in nodes(), so items.at(parent) already exists
        // when a child is made.
        auto *item = node.parent < 0 ? new QTreeWidgetItem(ui->TreeView1) : new QTreeWidgetItem(items.at(node.parent));
        item->setText(0, node.label);
        // The node position is stored on the item; TreeView1Change and chooseNode read it back.
        item->setData(0, Qt::UserRole, i);
        items.append(item);
    }
    for (QTreeWidgetItem *item : std::as_const(items)) {
        const bool root = item->parent() == nullptr;
        // The root gets a computer icon, an item with children a folder, and any other item a
        // file.
        item->setIcon(0, style()->standardIcon(root ? QStyle::SP_ComputerIcon
                                               : item->childCount() ? QStyle::SP_DirIcon : QStyle::SP_FileIcon));
    }

    // Creation: the shop's own data.
    ui->OwnerMemo->setPlainText(explorer::ownerDataLines().join(QLatin1Char('\n')));
    ui->Pages->setCurrentWidget(ui->OwnerMemo);
    // Record commands stay off until a table node is shown.
    setTableCommandsEnabled(false);

    connect(ui->TreeView1, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem *current, QTreeWidgetItem *previous) {
                // Captured by reference: TreeView1Change runs inside runGuarded, within this slot
                // call.
                runGuarded([&] { TreeView1Change(current, previous); });
            });
    connect(ui->SearchButton, &QPushButton::clicked, this, guarded([this] { SearchButtonClick(); }));
    connect(ui->SearchComboBox, &QComboBox::activated, this,
            [this](int index) { runGuarded([&] { SearchComboBoxChoose(index); }); });
    connect(ui->RangeButton, &QPushButton::clicked, this, guarded([this] { RangeButtonClick(); }));
    connect(ui->ClearButton, &QPushButton::clicked, this, guarded([this] { ClearButtonClick(); }));
    // Showing or hiding the range panel runs unguarded.
    connect(ui->RangeItem, &QAction::toggled, this, [this](bool checked) { RangeItemClick(checked); });
    connect(ui->ExitItem, &QAction::triggered, this, &QWidget::close);
    // With toEnd, moveRecord reads a negative distance as first() and a positive one as last().
    connect(ui->FirstItem, &QAction::triggered, this, guarded([this] { moveRecord(-1, true); }));
    connect(ui->LastItem, &QAction::triggered, this, guarded([this] { moveRecord(1, true); }));
    connect(ui->NextItem, &QAction::triggered, this, guarded([this] { moveRecord(1, false); }));
    connect(ui->PriorItem, &QAction::triggered, this, guarded([this] { moveRecord(-1, false); }));
    // A set moves kRecordSet (18) records at a time, through moveBy.
    connect(ui->NextSetItem, &QAction::triggered, this, guarded([this] { moveRecord(kRecordSet, false); }));
    connect(ui->PriorSetItem, &QAction::triggered, this, guarded([this] { moveRecord(-kRecordSet, false); }));
    connect(ui->DeleteAllItem, &QAction::triggered, this, guarded([this] { DeleteAllItemClick(); }));
    connect(ui->RebuildItem, &QAction::triggered, this, guarded([this] { RebuildItemClick(); }));
    connect(ui->VersionItem, &QAction::triggered, this, guarded([this] { VersionItemClick(); }));
}

ExplorerForm::~ExplorerForm()
{
    // Datasets are deleted before the database closes, the same order closeEvent keeps.
    closeDatasets();
    m_database->close();
}

void ExplorerForm::showModal()
{
    setWindowModality(Qt::ApplicationModal);
    show();
    // A close that happened during show() means no loop is started.
    if (m_closed)
        return;
    QEventLoop loop;
    // The loop also ends if the window is destroyed, not only through closeEvent.
    connect(this, &QObject::destroyed, &loop, &QEventLoop::quit);
    // closeEvent quits through m_loop; it is cleared once exec returns, so a later close does not
    // reach a finished loop.
    m_loop = &loop;
    loop.exec(QEventLoop::DialogExec);
    m_loop = nullptr;
}

db::Dataset *ExplorerForm::gridDataset() const
{
    return m_source->dataset();
}

void ExplorerForm::chooseNode(int position)
{
    // Walks every item, nested ones included; an unknown position changes nothing. Setting the
    // current item runs TreeView1Change as a choice by the user would.
    QTreeWidgetItemIterator it(ui->TreeView1);
    for (; *it; ++it) {
        if ((*it)->data(0, Qt::UserRole).toInt() == position) {
            ui->TreeView1->setCurrentItem(*it);
            return;
        }
    }
}

// ---------------------------------------------------------------- activation and closing

void ExplorerForm::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    // FormActivate runs on the first show only, not on later re-shows.
    if (!m_activated) {
        m_activated = true;
        runGuarded([this] { FormActivate(); });
    }
}

void ExplorerForm::FormActivate()
{
    ui->RangeItem->setChecked(false);
    ui->RangePanel->hide();
    ui->SearchPanel->show();
    ui->TreeView1->expandAll();
    m_tableName = QStringLiteral("KOKYAKU.DB");
    if (!ui->TreeView1->currentItem())
        ui->TreeView1->setCurrentItem(ui->TreeView1->topLevelItem(0));
    ui->TreeView1->setFocus();
}

void ExplorerForm::closeEvent(QCloseEvent *event)
{
    bool leave = false;
    // If resolvePendingEdit throws, leave stays false and the close is refused.
    runGuarded([&] { leave = resolvePendingEdit(); });
    if (!leave) {
        event->ignore();
        return;
    }
    closeDatasets();
    m_database->close();
    m_closed = true;
    event->accept();
    // Ends showModal's loop when it is running.
    if (m_loop)
        m_loop->quit();
}

// ---------------------------------------------------------------- the tree

void ExplorerForm::TreeView1Change(QTreeWidgetItem *current, QTreeWidgetItem *previous)
{
    if (!current)
        return;
    const int position = current->data(0, Qt::UserRole).toInt();
    // Choosing the node already shown does nothing, so its datasets and search fields are kept.
    if (position == m_node)
        return;
    bool leave = false;
    runGuarded([&] { leave = resolvePendingEdit(); });
    if (!leave) {
        // The edit stays: so does the node.
        const QSignalBlocker blocker(ui->TreeView1);
        // The blocker keeps this move back from raising currentItemChanged and entering here
        // again.
        ui->TreeView1->setCurrentItem(previous);
        return;
    }
    showNode(position);
}

void ExplorerForm::showNode(int position)
{
    // The old node's datasets and search and range inputs are cleared before m_node changes.
    closeDatasets();
    ui->FieldComboBox->clear();
    ui->SearchComboBox->setEditText(QString());
    ui->StartEdit->clear();
    ui->EndEdit->clear();
    m_node = position;
    const explorer::Node &node = explorer::nodes().at(position);
    ui->NodeStatusBar->setPanelText(0, node.label);
    ui->NodeStatusBar->setPanelText(1, QString::number(position));
    // Commands go on only after openTable returns; if it throws, they stay off with the grid page
    // showing.
    setTableCommandsEnabled(false);
    if (node.tableName.isEmpty()) {
        ui->Pages->setCurrentWidget(ui->OwnerMemo);
        return;
    }
    ui->Pages->setCurrentWidget(ui->GridPage);
    openTable(node.tableName);
    setTableCommandsEnabled(true);
}

void ExplorerForm::setTableCommandsEnabled(bool enabled)
{
    ui->RecordMenu->setEnabled(enabled);
    // Each action is switched as well as the menu itself.
    for (QAction *action : ui->RecordMenu->actions())
        action->setEnabled(enabled);
    ui->RangeItem->setEnabled(enabled);
    ui->RangeButton->setEnabled(enabled);
    ui->ClearButton->setEnabled(enabled);
}

// ---------------------------------------------------------------- datasets

void ExplorerForm::openTable(const QString &name)
{
    if (!m_database->isOpen())
        m_database->open();
    // m_tableName is the name columnsFor and numberingFor look up, both for this Table and for
    // later queries.
    m_tableName = name;
    auto *table = new db::Table(m_database.get(), this);
    table->setObjectName(QStringLiteral("Table1"));
    table->setTableName(name);
    m_table = table;
    // Each lookup gets its own read-only Table, kept in m_lookupTables and used as the lookup
    // field's source.
    for (const explorer::LookupColumn &lookup : explorer::lookupsFor(name)) {
        auto *source = new db::Table(m_database.get(), this);
        source->setTableName(lookup.lookupTable);
        source->setReadOnly(true);
        source->open();
        m_lookupTables.append(source);
        db::Field *field = table->addLookupField(lookup.fieldName, db::FieldType::String, lookup.size,
                                                 {lookup.keyField, source, lookup.lookupKey, lookup.resultField, false});
        field->setReadOnly(lookup.readOnly);
    }
    table->on(db::DatasetEvent::OnNewRecord, [this](db::Dataset &dataset) { numberNewRecord(dataset); });
    // Opened and given its columns before the grid sees it, so that the grid reads the records once.
    table->open();
    setGridColumns(*table, false);
    m_source->setDataset(table);
    // Only data fields, not lookup fields, are offered for search and range.
    QStringList fieldNames;
    for (const db::Field *field : table->fields()) {
        if (field->kind() == db::FieldKind::Data)
            fieldNames.append(field->fieldName());
    }
    ui->FieldComboBox->addItems(fieldNames);
    // No field is preselected, so a search or range first needs one chosen.
    ui->FieldComboBox->setCurrentIndex(-1);
}

void ExplorerForm::openQuery(const QString &sql, const QVariantMap &params)
{
    // The Table is closed, not deleted: RangeButtonClick and ClearButtonClick still use it, and
    // closeDatasets deletes it.
    if (m_table)
        m_table->close();
    if (m_query) {
        // The grid lets go of the old query before it is deleted.
        m_source->setDataset(nullptr);
        delete m_query;
    }
    auto *query = new db::Query(m_database.get(), this);
    query->setObjectName(QStringLiteral("Query1"));
    // A live query lets the grid edit the records it shows, and the numbering hook below serves
    // its inserts too.
    query->setRequestLive(true);
    query->setSql(sql);
    for (auto it = params.cbegin(); it != params.cend(); ++it)
        query->setParam(it.key(), it.value());
    query->on(db::DatasetEvent::OnNewRecord, [this](db::Dataset &dataset) { numberNewRecord(dataset); });
    m_query = query;
    query->open();
    // forQuery drops the lookup columns, which a query has no fields for.
    setGridColumns(*query, true);
    m_source->setDataset(query);
}

void ExplorerForm::closeDatasets()
{
    // The grid is detached first, so it never reads a deleted dataset.
    m_source->setDataset(nullptr);
    delete m_query;
    delete m_table;
    // Lookup tables are deleted after the table whose lookup fields use them.
    for (const QPointer<db::Table> &lookup : std::as_const(m_lookupTables))
        delete lookup;
    m_lookupTables.clear();
}

void ExplorerForm::setGridColumns(db::Dataset &dataset, bool forQuery)
{
    QStringList dataFields;
    for (const db::Field *field : dataset.fields()) {
        if (field->kind() == db::FieldKind::Data)
            dataFields.append(field->fieldName());
    }
    QList<DBGridColumn> columns;
    // Columns follow the catalogue's order; one whose field the dataset lacks is left out.
    for (const explorer::Column &column : explorer::columnsFor(m_tableName, dataFields)) {
        if (column.lookup && forQuery)
            continue;
        const db::Field *field = dataset.findField(column.fieldName);
        if (!field)
            continue;
        const bool text = field->dataType() == db::FieldType::String || field->dataType() == db::FieldType::Memo;
        // A lookup column is read-only in the grid only when its field is; text fields get
        // Hiragana input, others input off.
        columns.append({column.fieldName, column.title, {}, column.lookup && field->isReadOnly(),
                        text ? InputMode::Hiragana : InputMode::Off, 0});
    }
    ui->DBGrid1->setColumns(columns);
}

void ExplorerForm::numberNewRecord(db::Dataset &dataset)
{
    const explorer::Numbering numbering = explorer::numberingFor(m_tableName);
    if (numbering.fieldName.isEmpty())
        return;
    // Starts from 1, which stays when max() gives null (an empty table) or reading it fails; a
    // largest value of 41 gives 42.
    int next = 1;
    try {
        const QVariant largest = m_database->selectValue(
            QStringLiteral("select max(%1) from %2").arg(numbering.fieldName, numbering.sqlTable));
        if (!largest.isNull())
            next = largest.toInt() + 1;
    } catch (const db::DatabaseError &) {
        next = 1;
    }
    // The field is set on the dataset being inserted, the Table or the Query.
    dataset.fieldByName(numbering.fieldName)->setAsInteger(next);
}

bool ExplorerForm::resolvePendingEdit()
{
    db::Dataset *dataset = gridDataset();
    if (!dataset || !dataset->isEditing())
        return true;
    dataset->updateRecord();
    // An edit that changed nothing is cancelled without asking.
    if (!dataset->isModified()) {
        dataset->cancel();
        return true;
    }
    switch (msg::ask(QStringLiteral("データを保存しますか？"), msg::Buttons::YesNoCancel)) {
    case msg::Answer::Yes:
        // Whether the post succeeds, as runGuarded reports it, decides whether the caller may go
        // on.
        return runGuarded([dataset] { dataset->post(); });
    case msg::Answer::No:
        dataset->cancel();
        return true;
    // Cancel keeps the edit, and the caller stays where it is.
    default:
        return false;
    }
}

// ---------------------------------------------------------------- search and range

void ExplorerForm::SearchButtonClick()
{
    const QString field = ui->FieldComboBox->currentText();
    const QString text = ui->SearchComboBox->currentText();
    if (field.isEmpty() || text.isEmpty()) {
        msg::beep();
        msg::info(QStringLiteral("項目：と検索内容：を記入してから検索ボタンを押してください。"));
        return;
    }
    db::Dataset *dataset = gridDataset();
    // findRecord does the matching; a missing or closed dataset counts as not found.
    if (!dataset || !dataset->isOpen() || !explorer::findRecord(*dataset, field, text)) {
        msg::beep();
        msg::info(QStringLiteral("見つかりませんでした"));
    }
}

void ExplorerForm::SearchComboBoxEnter()
{
    const QString text = ui->SearchComboBox->currentText();
    // The history is updated, then the combo is rebuilt from it with signals blocked so activated
    // does not fire; the typed text is put back afterwards.
    explorer::rememberSearch(m_searchHistory, text);
    const QSignalBlocker blocker(ui->SearchComboBox);
    ui->SearchComboBox->clear();
    ui->SearchComboBox->addItems(m_searchHistory);
    ui->SearchComboBox->setCurrentIndex(-1);
    ui->SearchComboBox->setEditText(text);
}

void ExplorerForm::SearchComboBoxChoose(int index)
{
    // Guards against an index the combo no longer holds.
    if (index < 0 || index >= ui->SearchComboBox->count())
        return;
    ui->SearchComboBox->setEditText(ui->SearchComboBox->itemText(index));
    SearchComboBoxEnter();
}

void ExplorerForm::RangeButtonClick()
{
    // A range needs the Table's field definitions, so without one nothing happens.
    if (!m_table)
        return;
    const QString field = ui->FieldComboBox->currentText();
    const QString start = ui->StartEdit->text();
    const QString end = ui->EndEdit->text();
    if (field.isEmpty() || start.isEmpty() || end.isEmpty()) {
        msg::beep();
        msg::info(QStringLiteral("項目名：検索値：に値を入れてください。"));
        return;
    }
    if (!resolvePendingEdit())
        return;
    const db::Field *definition = m_table->findField(field);
    // An unknown field gives no statement, and so does any case in which rangeStatement returns
    // none; both lead to the not-found message.
    const std::optional<explorer::Statement> statement =
        definition ? explorer::rangeStatement(m_tableName, field, definition->dataType(), start, end) : std::nullopt;
    bool shown = false;
    if (statement) {
        try {
            msg::BusyCursor busy;
            openQuery(statement->sql, statement->params);
            shown = true;
        } catch (const AppError &) {
            shown = false;
        }
    }
    if (!shown) {
        msg::beep();
        msg::info(QStringLiteral("検索の結果、見つかりませんでした！項目名：と検索値：を確認してください"));
        // After a failed range the whole table is shown, as a query.
        const explorer::Statement whole = explorer::wholeTable(m_tableName);
        openQuery(whole.sql, whole.params);
    }
}

void ExplorerForm::ClearButtonClick()
{
    if (!m_table || !resolvePendingEdit())
        return;
    const explorer::Statement whole = explorer::wholeTable(m_tableName);
    openQuery(whole.sql, whole.params);
}

void ExplorerForm::RangeItemClick(bool checked)
{
    ui->RangePanel->setVisible(checked);
}

// ---------------------------------------------------------------- records and maintenance

void ExplorerForm::moveRecord(int distance, bool toEnd)
{
    db::Dataset *dataset = gridDataset();
    if (!dataset || !dataset->isOpen())
        return;
    if (toEnd)
        distance < 0 ? dataset->first() : dataset->last();
    else
        dataset->moveBy(distance);
}

void ExplorerForm::DeleteAllItemClick()
{
    if (!m_table)
        return;
    const QString name = m_tableName;
    msg::beep(msg::Beep::Error);
    // Two warnings must both be answered Yes before anything is removed.
    if (msg::show(msg::Kind::Warning,
                  QStringLiteral("テーブル ") + name + QStringLiteral(" の全レコードが消去されます. ") + QStringLiteral("続行しますか")
                      + dataSetNote(),
                  msg::Buttons::YesNo)
        != msg::Answer::Yes)
        return;
    msg::beep(msg::Beep::Error);
    if (msg::show(msg::Kind::Warning, QStringLiteral("すべてのデータが失われます.続行しますか") + dataSetNote(),
                  msg::Buttons::YesNo)
        != msg::Answer::Yes)
        return;
    msg::BusyCursor busy;
    if (db::Dataset *dataset = gridDataset(); dataset && dataset->isEditing())
        dataset->cancel(); // the records it edits are about to go
    closeDatasets();
    // The failure is held so that openTable still runs; it is rethrown afterwards.
    std::exception_ptr failure;
    try {
        m_database->emptyTable(name);
    } catch (...) {
        failure = std::current_exception();
    }
    // The table shows again, emptied or, after a failure, as it was.
    openTable(name);
    if (failure)
        std::rethrow_exception(failure);
}

qint64 ExplorerForm::databaseBytes()
{
    // The database size is page_count times page_size; 250 pages of 4096 bytes give 1,024,000
    // bytes.
    return m_database->selectValue(QStringLiteral("PRAGMA page_count")).toLongLong()
           * m_database->selectValue(QStringLiteral("PRAGMA page_size")).toLongLong();
}

void ExplorerForm::RebuildItemClick()
{
    if (!m_table || !resolvePendingEdit())
        return;
    const QString name = m_tableName;
    if (msg::show(msg::Kind::Information,
                  QStringLiteral("   テーブルの再構築をしますがよろしいでしょうか?   \n\n")
                      + QStringLiteral("(注)テーブルの再構築する前に必ずバックアップをして下さい.") + dataSetNote(),
                  msg::Buttons::YesNo)
        != msg::Answer::Yes)
        return;
    qint64 freed = 0;
    std::exception_ptr failure;
    {
        msg::BusyCursor busy;
        closeDatasets();
        try {
            const qint64 before = databaseBytes();
            m_database->packTable(name);
            // The shrinkage in bytes, clamped at zero if the database grew.
            freed = std::max<qint64>(0, before - databaseBytes());
        } catch (...) {
            failure = std::current_exception();
        }
        // The table is reopened whether packing succeeded or not, before the error, if any, goes
        // on.
        openTable(name);
    }
    if (failure)
        std::rethrow_exception(failure);
    msg::info(QStringLiteral("テーブル %1 を再構築しました。\n解放された領域: %2 バイト").arg(name, byteCount(freed)));
}

void ExplorerForm::VersionItemClick()
{
    msg::show(msg::Kind::Information, QStringLiteral("ﾊﾞｲｸ ﾃﾞｰﾀﾍﾞｰｽｴｸｽﾌﾟﾛｰﾗ\nVer.1.0"), msg::Buttons::Ok,
              QStringLiteral("ﾊﾞｰｼﾞｮﾝ情報"));
}

// ---------------------------------------------------------------- keys

bool ExplorerForm::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        // Enter in the search box adds to the history and is consumed.
        if (watched == ui->SearchComboBox->lineEdit() && (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)) {
            runGuarded([this] { SearchComboBoxEnter(); });
            return true;
        }
        if (watched == ui->DBGrid1) {
            // Typing into a cell (or F2) starts editing the current record, as the grid's data source
            // edits automatically.
            const bool typing = key->key() == Qt::Key_F2
                                || (!key->text().isEmpty() && key->text().at(0).isPrint()
                                    && !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier)));
            // Typing means F2, or a printable character typed without Ctrl or Alt.
            db::Dataset *dataset = gridDataset();
            const db::Field *field = ui->DBGrid1->selectedField();
            // Edit starts only from Browse, on a dataset that can be modified and on an editable
            // field that is not a lookup; the key is not consumed and still reaches the grid.
            if (typing && m_source->autoEdit() && dataset && dataset->state() == db::DatasetState::Browse
                && dataset->canModify() && field && !field->isReadOnly() && !field->isLookup())
                runGuarded([dataset] { dataset->edit(); });
        }
    }
    return QMainWindow::eventFilter(watched, event);
}
