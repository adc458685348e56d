/*
 * A dialog for editing two tables of trading partners, vehicle makers and insurance companies,
 * each in a grid on its own tab; both share one navigator, popup menu, status bar and
 * RecordFormKit. The kit reaches the data only through currentTable(), which follows m_page, so
 * every command acts on the tab on show. A tab change goes through PageControl1Change, which
 * settles a pending edit first and then moves the navigator to the new table. Keys reach
 * FormKeyDown through the kit: F9 toggles edit mode, Ctrl+D copies the preceding value, Ctrl+Z
 * searches and F3 continues. Closing asks whether to post or cancel an edit in either table.
 */
#include "torihikiform.h"

#include "bikemodule.h"
#include "commandguard.h"
#include "dbgrid.h"
#include "errors.h"
#include "finddlgform.h"
#include "focusmanager.h"
#include "formregistration.h"
#include "help.h"
#include "messages.h"
#include "statusbar.h"
#include "statustexts.h"
#include "valuefilter.h"

#include "field.h"
#include "table.h"

#include <QAction>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// Both the dialog's object name and the name under which FormRegistration registers this form.
const QString kTorihikiForm = QStringLiteral("TorihikiForm");

// One entry of a column table; gridColumns turns each entry into a DBGridColumn.
struct Column {
    const char *field;
    const char *title;
    InputMode input;
    int chars; // half-width characters shown
};

// The width of a column is the pixel width of that many '0' characters in the grid's font, plus 12
// pixels of margin, so the widths follow the grid's font.
QList<DBGridColumn> gridColumns(const QWidget *grid, std::initializer_list<Column> list)
{
    QList<DBGridColumn> columns;
    for (const Column &c : list) {
        DBGridColumn column;
        column.fieldName = QString::fromLatin1(c.field);
        column.title = QString::fromUtf8(c.title);
        column.inputMode = c.input;
        // For example, in a font whose '0' advances 7 pixels, chars 9 gives 63 + 12 = 75 pixels.
        column.width = grid->fontMetrics().horizontalAdvance(QString(c.chars, QLatin1Char('0'))) + 12;
        columns.append(column);
    }
    return columns;
}

// The postal-code fields of both tables; GridColEnter leaves their editor closed on entry.
bool isPostalCode(const QString &field)
{
    return field == QLatin1String("M_POST_CODE") || field == QLatin1String("AGN_POST_CODE");
}

} // namespace

TorihikiForm::TorihikiForm(BikeModule &module, QWidget *parent)
    : QDialog(parent)
    , m_module(module)
    , m_pages(new QTabWidget(this))
    , m_makerGrid(new DBGrid)
    , m_insurerGrid(new DBGrid)
    , m_navigator(new DBNavigator(this))
    , m_statusBar(new StatusBar(this))
{
    setObjectName(kTorihikiForm);
    setWindowTitle(QStringLiteral("取引先登録"));
    // Help is offered by the help button and by F1, not by the title bar.
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    m_navigator->setObjectName(QStringLiteral("DBNavigator1"));
    m_navigator->setVisibleButtons({DBNavigator::First, DBNavigator::Prior, DBNavigator::Next, DBNavigator::Last,
                                    DBNavigator::Insert, DBNavigator::Delete, DBNavigator::Edit, DBNavigator::Post,
                                    DBNavigator::Cancel});
    auto *helpButton = new QPushButton(QStringLiteral("ヘルプ(&H)"), this);
    helpButton->setObjectName(QStringLiteral("HelpButton"));
    // Without focus and without auto-default, the button neither takes focus from the grid nor is
    // pressed by Enter.
    helpButton->setFocusPolicy(Qt::NoFocus);
    helpButton->setAutoDefault(false);
    auto *toolbar = new QHBoxLayout;
    toolbar->addWidget(m_navigator);
    toolbar->addStretch();
    toolbar->addWidget(helpButton);

    m_pages->setObjectName(QStringLiteral("PageControl1"));
    auto *makerPage = new QWidget;
    makerPage->setObjectName(QStringLiteral("SyaryouTab"));
    (new QVBoxLayout(makerPage))->addWidget(m_makerGrid);
    auto *insurerPage = new QWidget;
    insurerPage->setObjectName(QStringLiteral("HokenTab"));
    (new QVBoxLayout(insurerPage))->addWidget(m_insurerGrid);
    m_pages->addTab(makerPage, QStringLiteral(" 車両メーカー "));
    m_pages->addTab(insurerPage, QStringLiteral(" 損害保険会社 "));
    // The tab bar takes no focus, so the keyboard stays with the grids.
    m_pages->setFocusPolicy(Qt::NoFocus);

    m_statusBar->setObjectName(QStringLiteral("StatusBar1"));
    // Three panels; showStatus addresses them by index 0 to 2.
    m_statusBar->setPanelWidths({-1, 50, 200});

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(toolbar);
    layout->addWidget(m_pages, 1);
    layout->addWidget(m_statusBar);
    resize(980, 460);

    // The insurers are opened for this form; the makers stay open for the whole program.
    db::Table *insurers = module.HoKenConpTable();
    // m_openedInsurers makes the destructor close the insurers only when this form opened them,
    // leaving a table opened elsewhere open.
    if (!insurers->isOpen()) {
        insurers->open();
        m_openedInsurers = true;
    }
    // Both tables are unfiltered, so each grid starts with every row.
    module.MakerTable()->setFiltered(false);
    insurers->setFiltered(false);

    m_kit = new RecordFormKit(this, m_statusBar);
    // The lambda calls currentTable() each time, so the kit follows the page on show.
    m_kit->setCurrentTable([this] { return RecordFormKit::Table{currentTable(), [] { return true; }}; });
    m_kit->setKeyHandler([this](QKeyEvent *event, QWidget *target) { return FormKeyDown(event, target); });
    m_kit->setPageSize([] { return pageSize; });
    m_registration = std::make_unique<FormRegistration>(module, kTorihikiForm, this, m_statusBar);

    setUpGrids();
    setUpMenu();

    connect(m_pages, &QTabWidget::currentChanged, this, [this](int index) { PageControl1Change(index); });
    connect(m_navigator, &DBNavigator::clicked, this, [this](DBNavigator::Button button) { DBNavigator1Click(button); });
    connect(helpButton, &QPushButton::clicked, this, guarded([] { help::showContext(helpContext); }));
    // The navigator starts on the makers, matching the first tab.
    m_navigator->setDataSource(module.MakerDataSource());
}

TorihikiForm::~TorihikiForm()
{
    m_registration.reset();
    // The table is closed only when the constructor opened it.
    if (m_openedInsurers)
        runGuarded([this] { m_module.HoKenConpTable()->close(); });
}

void TorihikiForm::setUpGrids()
{
    m_makerGrid->setObjectName(QStringLiteral("SyaryouDBGrid"));
    m_makerGrid->setDataSource(m_module.MakerDataSource());
    // The third entry, AGN_GOODS, is column index 2, which setPickList below addresses.
    m_makerGrid->setColumns(gridColumns(m_makerGrid, {
        {"M_CODE", "ﾒｰｶｰｺｰﾄﾞ", InputMode::Off, 10},
        {"MAKER", "ﾒｰｶｰ名", InputMode::Hiragana, 20},
        {"AGN_GOODS", "商品分類", InputMode::Hiragana, 10},
        {"AGENT", "代理店・営業所", InputMode::Hiragana, 22},
        {"AGN_CHARGE", "担当者名", InputMode::Hiragana, 14},
        {"M_POST_CODE", "郵便番号", InputMode::Off, 9},
        {"AGN_ADDRESS", "住所", InputMode::Hiragana, 36},
        {"AGN_TEL", "ＴＥＬ", InputMode::Off, 13},
        {"AGN_FAX", "ＦＡＸ", InputMode::Off, 13},
    }));
    // On entering this column in edit mode, GridColEnter drops this list down instead of opening a
    // text editor.
    m_makerGrid->setPickList(2, {QStringLiteral("自転車"), QStringLiteral("バイク"), QStringLiteral("その他")});

    m_insurerGrid->setObjectName(QStringLiteral("HokenDBGrid"));
    m_insurerGrid->setDataSource(m_module.HoKenConpDataSource());
    m_insurerGrid->setColumns(gridColumns(m_insurerGrid, {
        {"HC_CODE", "保険会社ｺｰﾄﾞ", InputMode::Off, 12},
        {"H_CONPANY", "保険会社名", InputMode::Hiragana, 24},
        {"H_AGENT", "代理店・営業所", InputMode::Hiragana, 22},
        {"AGN_CHAGE", "担当者名", InputMode::Hiragana, 14},
        {"AGN_POST_CODE", "郵便番号", InputMode::Off, 9},
        {"AGN_ADDRESS", "住所", InputMode::Hiragana, 36},
        {"AGN_TEL", "ＴＥＬ", InputMode::Off, 13},
        {"AGN_FAX", "ＦＡＸ", InputMode::Off, 13},
    }));

    // The lambda passes the grid along, so GridColEnter can ignore the grid that is not on show.
    for (DBGrid *grid : {m_makerGrid, m_insurerGrid}) {
        grid->setSelectedCellColors(Qt::white, QColor(0x00, 0x00, 0x80)); // navy
        grid->setRowBackgrounds(QColor(0xE0, 0xFF, 0xFF), Qt::white);     // light cyan, white
        connect(grid, &DBGrid::columnEnter, this, [this, grid](int column) { GridColEnter(grid, column); });
    }
}

void TorihikiForm::setUpMenu()
{
    // One menu serves both grids and the form's own context menu.
    m_popup = new QMenu(this);
    m_popup->setObjectName(QStringLiteral("PopupMenu1"));
    auto item = [this](const char *name, const QString &text) {
        auto *action = m_popup->addAction(text);
        action->setObjectName(QString::fromLatin1(name));
        return action;
    };
    // The shortcut texts are labels only; the keys themselves are handled in FormKeyDown.
    m_editItem = item("EditItem", QStringLiteral("データの編集(&E)       F9"));
    m_viewItem = item("ViewItem", QStringLiteral("データの表示(&V)"));
    m_popup->addSeparator();
    m_copyItem = item("CopyItem", QStringLiteral("直前値をコピー(&D)     Ctrl+D"));
    m_searchItem = item("SearchItem", QStringLiteral("検 索(&Z)                  Ctrl+Z"));
    m_findNextItem = item("FindNextItem", QStringLiteral("次を検索(&S)              F3"));
    // updateEditItems keeps exactly one of the two checked, matching the current table's editing
    // state.
    m_editItem->setCheckable(true);
    m_viewItem->setCheckable(true);
    m_viewItem->setChecked(true);
    // Enabled only after a successful search, and disabled again when the page changes.
    m_findNextItem->setEnabled(false);
    m_makerGrid->setPopupMenu(m_popup);
    m_insurerGrid->setPopupMenu(m_popup);
    setContextMenuPolicy(Qt::CustomContextMenu);
    connect(this, &QWidget::customContextMenuRequested, this, [this](const QPoint &at) { m_popup->popup(mapToGlobal(at)); });

    connect(m_editItem, &QAction::triggered, this, guarded([this] { EditItemClick(); }));
    connect(m_viewItem, &QAction::triggered, this, guarded([this] { ViewItemClick(); }));
    connect(m_copyItem, &QAction::triggered, this, guarded([this] { CopyItemClick(); }));
    connect(m_searchItem, &QAction::triggered, this, guarded([this] { SearchItemClick(); }));
    connect(m_findNextItem, &QAction::triggered, this, guarded([this] { FindNextItemClick(); }));
}

db::Table *TorihikiForm::currentTable() const
{
    // Any page other than Makers means the insurers.
    return m_page == Page::Makers ? m_module.MakerTable() : m_module.HoKenConpTable();
}

DBGrid *TorihikiForm::currentGrid() const
{
    return m_page == Page::Makers ? m_makerGrid : m_insurerGrid;
}

// ------------------------------------------------------------------------------------------- pages

bool TorihikiForm::showPage(Page page)
{
    // PageControl1Change may refuse the change and restore the old tab, so the result reports
    // whether the requested page is now current; asking for the current page changes nothing and
    // returns true.
    m_pages->setCurrentIndex(page == Page::Makers ? 0 : 1);
    return m_page == page;
}

void TorihikiForm::PageControl1Change(int index)
{
    // Set while the old tab is being restored below, so that restoring does not re-enter this
    // handler.
    if (m_changingPage)
        return;
    const Page page = index == 0 ? Page::Makers : Page::Insurers;
    if (page == m_page)
        return;
    // Leaving a page whose table is being edited asks first; Cancel keeps the page.
    if (!m_kit->settle(m_kit->currentTable())) {
        m_changingPage = true;
        m_pages->setCurrentIndex(m_page == Page::Makers ? 0 : 1);
        m_changingPage = false;
        return;
    }
    m_page = page;
    // The navigator's buttons act on the table of the page now on show.
    m_navigator->setDataSource(page == Page::Makers ? m_module.MakerDataSource() : m_module.HoKenConpDataSource());
    // All three status panels are cleared, so nothing shown for the old page remains.
    for (int panel = 0; panel < 3; ++panel)
        m_kit->showStatus(panel, QString());
    m_findNextItem->setEnabled(false); // a search belongs to the page it ran on
    updateEditItems();
    currentGrid()->setFocus();
}

void TorihikiForm::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Runs on every show, so focus, position and menu checks follow the table's current state.
    FormActivate();
}

void TorihikiForm::FormActivate()
{
    currentGrid()->setFocus();
    db::Table *table = currentTable();
    // The record position is shown only while browsing, not while a record is edited.
    if (table->isOpen() && !table->isEditing())
        m_kit->showPosition(*table);
    updateEditItems();
}

// -------------------------------------------------------------------------------------------- keys

bool TorihikiForm::FormKeyDown(QKeyEvent *event, QWidget *target)
{
    const int key = event->key();
    // The keypad flag is removed so that keys from the keypad match the comparisons below.
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    if (key == Qt::Key_F1 && modifiers == Qt::NoModifier) {
        // Each page has its own help context.
        runGuarded([this] { help::showContext(m_page == Page::Makers ? makerHelpContext : insurerHelpContext); });
        return true;
    }
    if (key == Qt::Key_F9 && modifiers == Qt::NoModifier) {
        // F9 toggles: it leaves edit mode while editing and enters it otherwise.
        runGuarded([this] { currentTable()->isEditing() ? ViewItemClick() : EditItemClick(); });
        return true;
    }
    if (key == Qt::Key_D && modifiers == Qt::ControlModifier) {
        runGuarded([this] { CopyItemClick(); });
        return true;
    }
    if (key == Qt::Key_Z && modifiers == Qt::ControlModifier) {
        runGuarded([this] { SearchItemClick(); });
        return true;
    }
    if (key == Qt::Key_F3 && modifiers == Qt::NoModifier) {
        // F3 is consumed even while find-next is disabled, so nothing else acts on it.
        if (m_findNextItem->isEnabled())
            runGuarded([this] { FindNextItemClick(); });
        return true;
    }
    // Delete outside edit mode, with any modifier, beeps, explains itself in panel 0 and is handed
    // to the target as Escape instead.
    if (key == Qt::Key_Delete && !currentTable()->isEditing()) {
        msg::beep();
        m_kit->showStatus(0, QStringLiteral("編集モードではありません，"));
        FocusManager::turnIntoEscape(target);
        return true;
    }
    return false;
}

// --------------------------------------------------------------------------------------- edit mode

void TorihikiForm::EditItemClick()
{
    // Entering only from browse mode, so a second click leaves edit mode unchanged.
    if (!currentTable()->isEditing())
        m_kit->toggleEditMode();
    updateEditItems();
}

void TorihikiForm::ViewItemClick()
{
    if (currentTable()->isEditing())
        m_kit->toggleEditMode();
    updateEditItems();
}

void TorihikiForm::updateEditItems()
{
    const bool editing = currentTable()->isEditing();
    m_editItem->setChecked(editing);
    m_viewItem->setChecked(!editing);
}

void TorihikiForm::DBNavigator1Click(DBNavigator::Button button)
{
    // Edit and Insert begin editing and show the prompt for ending it; every other button clears
    // the prompt and the editing mark.
    if (button == DBNavigator::Edit || button == DBNavigator::Insert) {
        m_kit->showStatus(0, statustexts::endEditPrompt());
        m_kit->showEditing(true);
    } else {
        m_kit->showStatus(0, QString());
        m_kit->showEditing(false);
    }
    updateEditItems();
}

void TorihikiForm::GridColEnter(DBGrid *grid, int column)
{
    // Column entries in the hidden grid or in browse mode do nothing.
    if (grid != currentGrid() || !currentTable()->isEditing())
        return;
    const DBGridColumn &entered = grid->columns().at(column);
    if (isPostalCode(entered.fieldName))
        return; // the code is typed over, not continued
    const bool pickList = !entered.pickList.isEmpty();
    // Later, once the grid has settled on the cell: the editor opens as F2 would, a pick list drops down.
    QTimer::singleShot(0, grid, [grid, column, pickList] {
        // By the time the timer fires, the user may have moved on or opened the editor; then
        // nothing is done. The grid as context drops the call if the grid is gone.
        if (grid->selectedIndex() != column || grid->isEditorOpen())
            return;
        if (pickList)
            grid->dropDownPickList();
        else
            grid->openEditor();
    });
}

void TorihikiForm::CopyItemClick()
{
    db::Table *table = currentTable();
    if (!table->isEditing()) {
        msg::beep();
        msg::info(QStringLiteral("編集モードではありません、編集モード[F9を押す]にしてから始めてください"));
        return;
    }
    // Empty when no cell is selected; then nothing is copied.
    const QString field = currentGrid()->selectedFieldName();
    if (field.isEmpty())
        return;
    // An empty optional means there is no preceding record to copy from.
    const std::optional<QVariant> value = m_module.previousValue(table, -1, field);
    if (!value) {
        msg::info(QStringLiteral("手前のレコードがありません"));
        return;
    }
    table->fieldByName(field)->setValue(*value);
}

// ------------------------------------------------------------------------------------------ search

void TorihikiForm::SearchItemClick()
{
    DBGrid *grid = currentGrid();
    FindDlgForm dialog(this);
    const int selected = grid->selectedIndex();
    // The dialog preselects the title of the selected column, or nothing when no valid column is
    // selected.
    dialog.setGrid(grid, selected >= 0 && selected < grid->columnCount() ? grid->columns().at(selected).title : QString());
    dialog.exec();
    const TFindData find = dialog.result();
    // Nothing happens unless the dialog reports a search to run.
    if (!find.done)
        return;
    db::Table *table = currentTable();
    bool found = false;
    try {
        // An AppError from leaving edit mode or from the search counts as not found.
        table->checkBrowseMode();
        found = db::searchFirst(*table, find.fieldName, find.value,
                                find.partial() ? db::ValueMatch::Prefix : db::ValueMatch::Exact);
    } catch (const AppError &) {
        found = false;
    }
    if (!found) {
        // After a failed search, the filter is cleared and find-next is disabled.
        runGuarded([table] { table->setFiltered(false); });
        m_findNextItem->setEnabled(false);
        msg::error(QStringLiteral("該当するデータが無いか、検索ができませんでした。"));
        return;
    }
    m_findNextItem->setEnabled(true);
    m_kit->showStatus(0, QStringLiteral("次を検索なら[Ｆ３]を押して下さい"));
}

void TorihikiForm::FindNextItemClick()
{
    // Success leaves the cursor on the next match and find-next enabled.
    if (currentTable()->findNext())
        return;
    m_findNextItem->setEnabled(false);
    msg::info(QStringLiteral("検索の結果ありませんでした."));
}

// ----------------------------------------------------------------------------------------- closing

bool TorihikiForm::closeQuery()
{
    db::Table *makers = m_module.MakerTable();
    db::Table *insurers = m_module.HoKenConpTable();
    // With no table in edit mode, the form closes without asking.
    if (!makers->isEditing() && !insurers->isEditing())
        return true;
    switch (msg::ask(QStringLiteral("データを保存しますか？"), msg::Buttons::YesNoCancel)) {
    case msg::Answer::Yes:
        // Each table being edited is posted; a refused post (its message shown) keeps the form open.
        for (db::Table *table : {makers, insurers}) {
            // runGuarded returns false when posting fails.
            if (table->isEditing() && !runGuarded([table] { table->post(); }))
                return false;
        }
        return true;
    case msg::Answer::No:
        // No discards the edits of both tables.
        for (db::Table *table : {makers, insurers}) {
            if (table->isEditing())
                runGuarded([table] { table->cancel(); });
        }
        return true;
    default:
        // Cancel keeps the form open with its edits.
        return false;
    }
}

void TorihikiForm::reject()
{
    // QDialog routes both Escape and the window's close button through reject(), so every close
    // passes closeQuery.
    if (closeQuery())
        QDialog::reject();
}
