/*
 * Browses the customers in a grid, with a selection grid that shows the selection query's rows
 * read-only and a family grid linked to whichever customer source is on screen. Both of those
 * grids are built only when first needed. m_currentGrid and m_currentTable record the grid the
 * user last entered, as set by the Enter handlers that FocusChanged calls. They drive
 * workingDataset and kitTable, through which RecordFormKit and BrowserCommands act. Buttons and
 * menu items open the customer card, the interest flags, the vehicle browser and the selection
 * windows, and print by copying the visible rows through the module's batch move. Closing settles
 * edits and clears filters. Hiding closes the selection windows and returns to the customer grid
 * before emitting hidden, which ends the loop in showModal.
 */
#include "kokjyoform.h"
#include "ui_kokjyoform.h"

#include "bikemodule.h"
#include "browsercommands.h"
#include "commandguard.h"
#include "eradate.h"
#include "errors.h"
#include "familygrid.h"
#include "filterform.h"
#include "finddlgform.h"
#include "formregistration.h"
#include "formsite.h"
#include "gridsearch.h"
#include "help.h"
#include "hintdisplay.h"
#include "messages.h"
#include "modulelauncher.h"
#include "printers.h"
#include "statustexts.h"
#include "versionform.h"
#include "windowplacement.h"

#include "batchmove.h"
#include "field.h"
#include "query.h"
#include "table.h"
#include "valuefilter.h"

#include <QApplication>
#include <QCloseEvent>
#include <QEventLoop>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QTimer>

namespace {

const QString kKokJyoForm = QStringLiteral("KokJyoForm");
const QString kPlacement = QStringLiteral("KokJyoFormWinPlace1");
// Shown in status panel 0 when a character is typed in the customer grid while it is not being
// edited.
const QString kCustomerGridPrompt = QStringLiteral("編集モードではありません，編集モードにするには Editボタンか Ｆ９を押してください");
// Shown whenever editing, F9 or copying is tried while the selection grid is current.
const QString kSelectionReadOnly =
    QStringLiteral("選択結果は編集できません。顧客のデータは顧客の一覧か顧客単票で編集してください。");

} // namespace

KokJyoForm::KokJyoForm(BikeModule &module, QWidget *parent)
    : QMainWindow(parent)
    , ui(std::make_unique<Ui::KokJyoForm>())
    , m_module(module)
    , m_currentTable(module.KokyakuTable())
{
    // The position text needs the customers counted: that runs in another thread while the window is built.
    module.KokyakuTable()->countAhead();
    ui->setupUi(this);
    setObjectName(kKokJyoForm);
    setWindowTitle(caption());
    // In this file, panel 0 of the status bar holds prompts and panel 2 holds the position text.
    m_kit = new RecordFormKit(this, ui->StatusBar1);
    // The kit's lambdas are evaluated on each use, so they follow whichever grid is current at
    // that moment.
    m_kit->setCurrentTable([this] { return kitTable(); });
    m_kit->setKeyHandler([this](QKeyEvent *event, QWidget *target) { return FormKeyDown(event, target); });
    // grid() may build the selection or family grid on demand when it is asked for the page size.
    m_kit->setPageSize([this] { return grid(m_currentGrid)->visibleRowCount(); });
    m_registration = std::make_unique<FormRegistration>(module, kKokJyoForm, this, ui->StatusBar1);
    // PrnButtonClick prints through this stored callable rather than calling the report module
    // directly.
    m_reportCall = [](std::int16_t kind, const QString &alias, const QString &form, const QString &title, int printer) {
        callReportModule(kind, alias, form, title, printer);
    };
    HintDisplay::install();
    ui->StatusBar1->setPanelWidths({-1, 50, 150});
    setUpGrids();
    setUpMenus();
    setUpHints();
    wireHandlers();
    // The navigator starts on the customer data source, matching the initial m_currentGrid.
    ui->DBNavigator1->setDataSource(module.KokyakuDataSource());
    m_placement = std::make_unique<RegistryPlacement>(kPlacement);
    // The placement is restored last, once the menus, grids and handlers exist.
    m_placement->restore(this);
}

KokJyoForm::~KokJyoForm()
{
    // The stored connection is dropped first, so the focus changes that happen during destruction
    // never reach FocusChanged on a window that is half destroyed.
    disconnect(m_focusWatch); // the grids lose the focus while the window goes
    runGuarded([this] { m_placement->save(this); });
    // The shared family table must not stay linked to a data source that a selection left behind.
    m_module.KazokuTable()->setMasterSource(m_module.KokyakuDataSource(), QStringLiteral("ID"));
}

void KokJyoForm::setUpGrids()
{
    const QColor infoBackground = QApplication::palette().color(QPalette::ToolTipBase);
    // The only column that defaults differently is read-only; it is true here only for the number
    // columns that are never typed.
    auto column = [](const char *field, const char *title, InputMode mode, bool readOnly = false) {
        return DBGridColumn{QString::fromLatin1(field), QString::fromUtf8(title), {}, readOnly, mode, 0};
    };
    TDBGridKana *customers = ui->DBGrid3;
    customers->setColumns({
        // The customer number ties the family, vehicles, flags and picture to the customer: never typed.
        column("ID", "顧客ｺｰﾄﾞ", InputMode::Off, true),
        column("NAME", "氏名", InputMode::Hiragana),
        column("KANA", "フリガナ", InputMode::HalfKatakana),
        column("BIRTHDAY", "誕生日", InputMode::Off),
        column("POST_CODE", "郵便番号", InputMode::Off),
        column("ADDRESS1", "住所１", InputMode::Hiragana),
        column("ADDRESS2", "住所２", InputMode::Hiragana),
        column("TEL", "TEL", InputMode::Off),
        column("FAX", "FAX", InputMode::Off),
        column("CARRY_TEL", "携帯電話", InputMode::Off),
        column("COMPANY", "勤務先", InputMode::Hiragana),
        column("COMP_POST_CODE", "勤務先郵便番号", InputMode::Off),
        column("COMPANY_ADDRESS", "勤務先住所", InputMode::Hiragana),
        column("COMPANY_TEL", "勤務先TEL", InputMode::Off),
        column("RGIST_DATE", "記載日", InputMode::Off),
    });
    customers->setSelectedCellColors(Qt::white, QColor(0x00, 0x00, 0x80)); // navy
    customers->setRowBackgrounds(infoBackground, Qt::white);
    customers->setDataSource(m_module.KokyakuDataSource());

    // Together with the family grid's factor of 1, the splitter gives the customer grid three
    // quarters of any extra space.
    ui->Splitter1->setStretchFactor(0, 3);
}

// The selection and family grids stay away until the user asks for them: each is made, given its
// columns and data source and wired when it is first needed, so that opening the browser builds only
// what it shows.
void KokJyoForm::setUpSelectionGrid() const
{
    // Returns at once after the first call, so grid() can call this every time it is asked for the
    // selection grid.
    if (m_selectionGrid)
        return;
    const QColor infoBackground = QApplication::palette().color(QPalette::ToolTipBase);
    auto *selection = new DBGrid(ui->GridPanel);
    selection->setObjectName(QStringLiteral("DBGrid1"));
    // Kept hidden until showSelection shows it.
    selection->hide();
    ui->GridLayout->addWidget(selection);
    selection->setSelectedCellColors(Qt::white, QColor(0x00, 0x00, 0x80));
    selection->setRowBackgrounds(infoBackground, Qt::white);
    selection->setDataSource(m_module.KokJyoDataSource());
    // Shares the customer grid's popup menu; m_popup must therefore exist before this runs, which
    // setUpMenus ensures in the constructor.
    selection->setPopupMenu(m_popup);
    m_selectionGrid = selection;
}

void KokJyoForm::setUpFamilyGrid() const
{
    if (m_familyGrid)
        return;
    const QColor infoBackground = QApplication::palette().color(QPalette::ToolTipBase);
    auto column = [](const char *field, const char *title, InputMode mode, bool readOnly = false) {
        return DBGridColumn{QString::fromLatin1(field), QString::fromUtf8(title), {}, readOnly, mode, 0};
    };
    // Created without a parent; addWidget on the splitter reparents it.
    auto *family = new TDBGridKana;
    family->setObjectName(QStringLiteral("DBGrid2"));
    family->hide();
    ui->Splitter1->addWidget(family);
    ui->Splitter1->setStretchFactor(1, 1);
    DBGridColumn relation = column("ZOKUGARA", "続柄", InputMode::Hiragana);
    // The relation column offers the family relations as a pick list.
    relation.pickList = familygrid::relations();
    family->setColumns({
        column("ID", "顧客ｺｰﾄﾞ", InputMode::Off, true),
        column("KAZOKU_NO", "家族ｺｰﾄﾞ", InputMode::Off, true),
        column("NAME", "氏名", InputMode::Hiragana),
        column("KANA", "フリガナ", InputMode::HalfKatakana),
        column("BIRTHDAY", "誕生日", InputMode::Off),
        relation,
    });
    family->setSelectedCellColors(Qt::white, QColor(0x00, 0x80, 0x80)); // teal
    family->setRowBackgrounds(infoBackground, Qt::white);
    family->setDataSource(m_module.KazokuDataSource());
    family->horizontalHeader()->setStretchLastSection(true);
    // The builders are const so that grid() const can call them; the connections need a non-const
    // receiver, hence the cast.
    auto *self = const_cast<KokJyoForm *>(this);
    connect(family, &DBGrid::columnEnter, self, [self](int column) { self->DBGrid2ColEnter(column); });
    connect(family, &TDBGridKana::OnCompositionStr, self,
            [self](QObject *, const QString &value) { runGuarded([&] { self->DBGrid2CompositionStr(value); }); });
    m_familyGrid = family;
}

void KokJyoForm::setUpMenus()
{
    BrowserCommands::Items items{ui->SearchItem, ui->PopSearchItem, ui->FindNextItem, ui->PopFindNextItem,
                                 ui->FilterItem, ui->PopFilterItem, ui->FieldFilterItem, ui->PopFieldFilterItem,
                                 ui->PriorItem, ui->NextItem, ui->PriorSetItem, ui->NextSetItem, ui->FirstItem,
                                 ui->LastItem, ui->PopCopyItem, ui->EditItem, QStringLiteral("ﾌｨﾙﾀ(&F).."), QStringLiteral("ﾌｨﾙﾀ(&F)..")};
    // The dataset and grid are given as lambdas, so search and filter commands always act on the
    // current grid.
    m_commands = new BrowserCommands(this, m_kit, items, [this] { return workingDataset(); }, [this] { return grid(m_currentGrid); });
    // After a filter, the position text is refreshed for the working dataset.
    m_commands->setAfterFilter([this] { showWorkingPosition(); });

    m_popup = new QMenu(this);
    m_popup->setObjectName(QStringLiteral("PopupMenu1"));
    m_popup->addActions({ui->PopCopyItem, ui->PopSearchItem, ui->PopFindNextItem, ui->PopFilterItem,
                         ui->PopFieldFilterItem});
    m_popup->addSeparator();
    m_popup->addActions({ui->PopSyasekiItem, ui->PopKazokuItem, ui->PopKokyakuItem, ui->PopInfoItem});
    m_popup->addSeparator();
    m_popup->addActions({ui->PopSelectItem, ui->PopInfoSelectItem});
    // The selection grid receives the same menu when it is built.
    ui->DBGrid3->setPopupMenu(m_popup);
}

void KokJyoForm::setUpHints()
{
    HintDisplay::setHint(ui->PrnButton, QStringLiteral("印刷形式を指定します"), true);
    HintDisplay::setHint(ui->SelectButton, QStringLiteral("選択条件フォームを開く"), true);
    HintDisplay::setHint(ui->KazokuButton, QStringLiteral("家族ﾃﾞｰﾀを開く"), true);
    HintDisplay::setHint(ui->KokyakuButton, QStringLiteral("単票形式ﾌｫｰﾑを開く"), true);
    HintDisplay::setHint(ui->SyasekiButton, QStringLiteral("お客様の車籍情報表示"), true);
    HintDisplay::setHint(ui->InfoButton, QStringLiteral("お客様の情報を入力"), true);
    ui->DBNavigator1->setHints({QStringLiteral("最初ﾚｺｰﾄﾞ"), QStringLiteral("１つ前のﾚｺｰﾄﾞ"), QStringLiteral("１つ後のﾚｺｰﾄﾞ"),
                                QStringLiteral("最後ﾚｺｰﾄﾞ")});
}

void KokJyoForm::wireHandlers()
{
    // Every handler connected through these helpers is wrapped by guarded.
    auto on = [this](QAction *action, auto handler) { connect(action, &QAction::triggered, this, guarded(handler)); };
    auto click = [this](QToolButton *button, auto handler) { connect(button, &QToolButton::clicked, this, guarded(handler)); };

    click(ui->PrnButton, [this] { PrnButtonClick(); });
    click(ui->SelectButton, [this] { SelectButtonClick(); });
    click(ui->KazokuButton, [this] { KazokuButtonClick(); });
    click(ui->KokyakuButton, [this] { KokyakuButtonClick(); });
    click(ui->SyasekiButton, [this] { SyasekiButtonClick(); });
    click(ui->InfoButton, [this] { InfoButtonClick(); });

    on(ui->PrintItem, [this] { PrnButtonClick(); });
    // Exit goes through close(), so closeEvent's settling applies to it.
    connect(ui->ExitItem, &QAction::triggered, this, &QWidget::close);
    for (QAction *item : {ui->SyasekiItem, ui->PopSyasekiItem})
        on(item, [this] { SyasekiButtonClick(); });
    for (QAction *item : {ui->KazokuItem, ui->PopKazokuItem})
        on(item, [this] { KazokuButtonClick(); });
    for (QAction *item : {ui->KokyakuItem, ui->PopKokyakuItem})
        on(item, [this] { KokyakuButtonClick(); });
    for (QAction *item : {ui->InfoItem, ui->PopInfoItem})
        on(item, [this] { InfoButtonClick(); });
    for (QAction *item : {ui->SelectItem, ui->PopSelectItem})
        on(item, [this] { SelectButtonClick(); });
    for (QAction *item : {ui->InfoSelectItem, ui->PopInfoSelectItem})
        on(item, [this] { InfoSelectItemClick(); });
    on(ui->EditItem, [this] { EditItemClick(); });
    on(ui->ViewItem, [this] { ViewItemClick(); });
    on(ui->PopCopyItem, [this] { CopyPreviousValue(); });


    on(ui->HelpContentsItem, [] { help::showContext(helpContentsContext); });
    on(ui->HelpSearchItem, [] { help::showKeywordSearch(); });
    on(ui->VersionItem, [this] { VersionItemClick(); });

    // The connection is kept so that the destructor can disconnect it first.
    m_focusWatch = connect(qApp, &QApplication::focusChanged, this, [this](QWidget *old, QWidget *now) { FocusChanged(old, now); });
    connect(ui->DBGrid3, &DBGrid::columnEnter, this, [this](int column) { DBGrid3ColEnter(column); });
    connect(ui->DBGrid3, &DBGrid::columnExit, this, [this](int column) { DBGrid3ColExit(column); });
    connect(ui->DBGrid3, &TDBGridKana::OnCompositionStr, this,
            [this](QObject *, const QString &value) { runGuarded([&] { DBGrid3CompositionStr(value); }); });
    connect(ui->DBNavigator1, &DBNavigator::clicked, this, [this](DBNavigator::Button button) { DBNavigator1Click(button); });

    // The edit items follow the state of the table being edited, whatever changed it.
    for (db::Table *table : {m_module.KokyakuTable(), m_module.KazokuTable()})
        connect(table, &db::Dataset::stateChanged, this, [this] { updateEditItems(); });
    // Scrolling the family table updates panel 2 only while the family grid is current and the
    // window is visible.
    connect(m_module.KazokuTable(), &db::Dataset::scrolled, this, [this] {
        if (m_currentGrid == Grid::Family && isVisible())
            m_kit->showStatus(2, QStringLiteral("%1ﾚｺｰﾄﾞ中第%2ﾚｺｰﾄﾞ")
                                     .arg(m_module.KazokuTable()->recordCount())
                                     .arg(m_module.KazokuTable()->recNo()));
    });
}

// ------------------------------------------------------------------------------------------ showing

void KokJyoForm::showModal()
{
    // Application-modal: other windows of the program get no input while this one is shown.
    setWindowModality(Qt::ApplicationModal);
    show();
    raise();
    activateWindow();
    // The local loop runs until hideEvent emits hidden on a real hide; minimising does not end it.
    QEventLoop loop;
    connect(this, &KokJyoForm::hidden, &loop, &QEventLoop::quit);
    loop.exec();
}

void KokJyoForm::changeEvent(QEvent *event)
{
    QMainWindow::changeEvent(event);
    // Only the change that makes this window active triggers FormActivate; losing activation does
    // nothing.
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        runGuarded([this] { FormActivate(); });
}

void KokJyoForm::FormActivate()
{
    forms::setActiveFormName(kKokJyoForm);
    DBGrid *current = grid(m_currentGrid);
    // The focus goes to the current grid only when it is not already inside it, so the cell the
    // user was on keeps the focus.
    if (!BrowserCommands::within(QApplication::focusWidget(), current))
        current->setFocus(Qt::ActiveWindowFocusReason);
    // The grid may have kept the focus while the window was away (or since it was built), so entering it
    // does not tell the position: the window tells it on coming back.
    const db::Dataset *working = workingDataset();
    // The position is not shown while a record is being inserted.
    if (working->isOpen() && working->state() != db::DatasetState::Insert)
        showWorkingPosition();
}

DBGrid *KokJyoForm::grid(Grid which) const
{
    switch (which) {
    case Grid::Customer: return ui->DBGrid3;
    // Asking for the selection or family grid builds it if it does not exist yet.
    case Grid::Selection: setUpSelectionGrid(); return m_selectionGrid;
    case Grid::Family: setUpFamilyGrid(); return m_familyGrid;
    }
    // Reached only if which holds a value outside the three cases; it falls back to the customer
    // grid.
    return ui->DBGrid3;
}

bool KokJyoForm::isFamilyShown() const
{
    // The null check is needed because the family grid exists only after its first use.
    return m_familyGrid && !m_familyGrid->isHidden();
}

bool KokJyoForm::isSelectionShown() const
{
    return m_selectionGrid && !m_selectionGrid->isHidden();
}

db::Dataset *KokJyoForm::workingDataset() const
{
    // The selection grid works on the query; the other grids work on m_currentTable, which is the
    // customer table or the family table.
    if (m_currentGrid == Grid::Selection)
        return m_module.KokJyoQuery();
    return m_currentTable;
}

RecordFormKit::Table KokJyoForm::kitTable() const
{
    // The selection's rows are moved through but never edited here (see FormKeyDown).
    if (m_currentGrid == Grid::Selection)
        return {m_module.KokJyoQuery(), {}, false};
    // The true marks the family table for the kit, so that an untouched new family row is dropped.
    if (m_currentTable == m_module.KazokuTable())
        return {m_currentTable, {}, true}; // an untouched new family row is dropped, not posted
    return {m_currentTable, {}, false};
}

// ------------------------------------------------------------------------------------ grid focus

void KokJyoForm::FocusChanged(QWidget *old, QWidget *now)
{
    // Only a move inside the window enters a grid; the focus coming back from a dialog or another
    // window returns to the grid that had it.
    if (!now || now->window() != this || !old || old->window() != this)
        return;
    // The selection and family entries are null until those grids are built; the loop skips them
    // through g.grid.
    const struct {
        DBGrid *grid;
        void (KokJyoForm::*enter)();
    } grids[] = {{ui->DBGrid3, &KokJyoForm::DBGrid3Enter},
                 {m_selectionGrid, &KokJyoForm::DBGrid1Enter},
                 {m_familyGrid, &KokJyoForm::DBGrid2Enter}};
    // A grid is entered when the focus comes from outside it (not from its own cell editor).
    for (const auto &g : grids) {
        // Example: tabbing from the customer grid into the family grid calls DBGrid2Enter; moving
        // from the family grid's cell editor back to its cells calls nothing, since old is already
        // inside it.
        if (g.grid && BrowserCommands::within(now, g.grid) && !BrowserCommands::within(old, g.grid))
            runGuarded([&] { (this->*g.enter)(); });
    }
}

void KokJyoForm::DBGrid3Enter()
{
    // Clears any prompt left from the grid the user came from.
    m_kit->showStatus(0, QString());
    m_currentGrid = Grid::Customer;
    m_currentTable = m_module.KokyakuTable();
    m_kit->showEditing(m_currentTable->isEditing());
    // The position is not shown while a record is being inserted.
    if (m_currentTable->isOpen() && m_currentTable->state() != db::DatasetState::Insert)
        m_kit->showPosition(*m_currentTable);
    // The customer grid allows every navigator action, including insert, delete, edit, post and
    // cancel.
    ui->DBNavigator1->setVisibleButtons({DBNavigator::First, DBNavigator::Prior, DBNavigator::Next, DBNavigator::Last,
                                         DBNavigator::Insert, DBNavigator::Delete, DBNavigator::Edit, DBNavigator::Post,
                                         DBNavigator::Cancel});
    ui->DBNavigator1->setDataSource(m_module.KokyakuDataSource());
    updateEditItems();
}

void KokJyoForm::DBGrid1Enter()
{
    m_kit->showStatus(0, QString());
    // m_currentTable is left as it was; kitTable and workingDataset switch on m_currentGrid
    // instead.
    m_kit->showEditing(false);
    // Copying the previous value is disabled here because the selection's rows are read-only.
    ui->PopCopyItem->setEnabled(false);
    m_currentGrid = Grid::Selection;
    // The navigator moves through the selection; its rows are edited on the card, never here.
    ui->DBNavigator1->setVisibleButtons({DBNavigator::First, DBNavigator::Prior, DBNavigator::Next, DBNavigator::Last});
    ui->DBNavigator1->setDataSource(m_module.KokJyoDataSource());
    updateEditItems();
}

void KokJyoForm::DBGrid2Enter()
{
    m_kit->showStatus(0, QString());
    m_currentGrid = Grid::Family;
    m_currentTable = m_module.KazokuTable();
    m_kit->showEditing(m_currentTable->isEditing());
    ui->DBNavigator1->setVisibleButtons({DBNavigator::First, DBNavigator::Prior, DBNavigator::Next, DBNavigator::Last,
                                         DBNavigator::Insert, DBNavigator::Delete, DBNavigator::Edit, DBNavigator::Post,
                                         DBNavigator::Cancel});
    ui->DBNavigator1->setDataSource(m_module.KazokuDataSource());
    db::Table *family = m_module.KazokuTable();
    // Panel 2 shows the family's count and row, for example "12ﾚｺｰﾄﾞ中第3ﾚｺｰﾄﾞ" for row 3 of 12.
    m_kit->showStatus(2, QStringLiteral("%1ﾚｺｰﾄﾞ中第%2ﾚｺｰﾄﾞ").arg(family->recordCount()).arg(family->recNo()));
    updateEditItems();
}

// ------------------------------------------------------------------------------------------- keys

bool KokJyoForm::FormKeyDown(QKeyEvent *event, QWidget *target)
{
    const int key = event->key();
    // BrowserCommands gets the first chance at every key; anything it handles stops here.
    if (m_commands->handleKey(event, helpContext, [this] { CopyPreviousValue(); }))
        return true;
    // F9 normally starts editing; in the selection grid it only shows the read-only notice.
    if (key == Qt::Key_F9 && m_currentGrid == Grid::Selection) {
        msg::info(kSelectionReadOnly);
        return true;
    }
    if (BrowserCommands::isTypedCharacter(event)) {
        // The table behind the focused control: the customers in the customer grid, else the family.
        const bool customerGrid = BrowserCommands::within(target, ui->DBGrid3);
        const db::Table *table = customerGrid ? m_module.KokyakuTable() : m_module.KazokuTable();
        // A typed character is allowed only in the customer grid or the family grid while its
        // table is being edited; a target outside both grids is always refused.
        const bool editable = customerGrid || (m_familyGrid && BrowserCommands::within(target, m_familyGrid));
        if (!editable || !table->isEditing()) {
            msg::beep();
            // The customer grid gets its own prompt; any other target gets the shared not-editing
            // prompt.
            m_kit->showStatus(0, customerGrid ? kCustomerGridPrompt : statustexts::notEditingPrompt());
            FocusManager::turnIntoEscape(target);
            return true;
        }
    }
    // Returning false hands every other key on to normal handling.
    return false;
}

// -------------------------------------------------------------------------------------- edit mode

void KokJyoForm::EditItemClick()
{
    if (m_currentGrid == Grid::Selection) {
        msg::info(kSelectionReadOnly);
        // The menu item's checked state is recomputed from the table, undoing the toggle that the
        // click made.
        updateEditItems();
        return;
    }
    // Only toggled when not already editing, so Edit never switches edit mode off.
    if (!m_currentTable->isEditing())
        m_kit->toggleEditMode();
    updateEditItems();
}

void KokJyoForm::ViewItemClick()
{
    // The mirror of EditItemClick: leaves edit mode only when the current table is being edited.
    if (m_currentGrid != Grid::Selection && m_currentTable->isEditing())
        m_kit->toggleEditMode();
    updateEditItems();
}

void KokJyoForm::updateEditItems()
{
    // The selection grid always counts as viewing.
    const bool editing = m_currentGrid != Grid::Selection && m_currentTable->isEditing();
    ui->EditItem->setChecked(editing);
    ui->ViewItem->setChecked(!editing);
}

void KokJyoForm::DBNavigator1Click(DBNavigator::Button button)
{
    switch (button) {
    case DBNavigator::Insert:
        // Insert leaves the status as it is.
        break;
    case DBNavigator::Edit:
        m_kit->showStatus(0, statustexts::endEditPrompt());
        break;
    default:
        // Every other button clears the prompt and the edit indicator.
        m_kit->showStatus(0, QString());
        m_kit->showEditing(false);
        break;
    }
    updateEditItems();
}

// ---------------------------------------------------------------------------- grid editing aids

void KokJyoForm::DBGrid3ColEnter(int column)
{
    // m_skip swallows exactly one column entry after ColExit has set it, whichever column is
    // entered next.
    if (m_skip) {
        m_skip = false;
        return;
    }
    const QString field = ui->DBGrid3->columns().at(column).fieldName;
    if ((field == QLatin1String("ADDRESS1") || field == QLatin1String("COMPANY_ADDRESS"))
        && m_module.KokyakuTable()->isEditing()) {
        // An address prefilled from the postal code is continued: the editor opens with the caret at the end.
        QTimer::singleShot(0, ui->DBGrid3, [grid = ui->DBGrid3, column] {
            if (grid->selectedIndex() == column)
                grid->openEditor();
        });
    }
}

void KokJyoForm::DBGrid3ColExit(int column)
{
    const QString field = ui->DBGrid3->columns().at(column).fieldName;
    // Leaving ADDRESS2 or COMPANY_TEL while editing marks the next column entry to be skipped, so
    // going back into ADDRESS1 or COMPANY_ADDRESS does not open the editor by itself.
    if ((field == QLatin1String("ADDRESS2") || field == QLatin1String("COMPANY_TEL")) && m_module.KokyakuTable()->isEditing())
        m_skip = true;
}

void KokJyoForm::DBGrid2ColEnter(int column)
{
    familygrid::columnEntered(m_familyGrid, *m_module.KazokuTable(), column);
}

void KokJyoForm::DBGrid3CompositionStr(const QString &value)
{
    db::Table *customers = m_module.KokyakuTable();
    // Only compositions typed into the NAME column of a record being edited are passed to
    // familygrid::appendReading.
    if (ui->DBGrid3->selectedFieldName() == QLatin1String("NAME") && customers->isEditing())
        familygrid::appendReading(*customers, value);
}

void KokJyoForm::DBGrid2CompositionStr(const QString &value)
{
    db::Table *family = m_module.KazokuTable();
    // The family grid is used only when it exists, because this handler is connected only when the
    // grid is built.
    if (m_familyGrid->selectedFieldName() == QLatin1String("NAME") && family->isEditing())
        familygrid::appendReading(*family, value);
}

// ----------------------------------------------------------------------------------- family grid

void KokJyoForm::KazokuButtonClick()
{
    showFamily(!isFamilyShown());
}

void KokJyoForm::showFamily(bool show)
{
    db::Table *family = m_module.KazokuTable();
    if (show) {
        // The family of the customer the user sees: the selected row while a selection is shown.
        family->setMasterSource(isSelectionShown() ? m_module.KokJyoDataSource() : m_module.KokyakuDataSource(),
                                QStringLiteral("ID"));
        // The grid is built on first show, after the master link is set.
        setUpFamilyGrid();
        m_familyGrid->show();
        ui->PopKazokuItem->setText(QStringLiteral("家族ﾃﾞｰﾀを非表示(&K)"));
    } else {
        // A family member being typed is settled as leaving the window would.
        if (!m_kit->settle({family, {}, true})) {
            show = true;
        } else {
            // The main grid is chosen while the selection state is still known; entering it below
            // moves m_currentTable off the family table before the family grid is hidden.
            DBGrid *main = grid(isSelectionShown() ? Grid::Selection : Grid::Customer);
            if (isSelectionShown())
                DBGrid1Enter();
            else
                DBGrid3Enter();
            ui->PopKazokuItem->setText(QStringLiteral("家族ﾃﾞｰﾀを表示(&K)"));
            m_familyGrid->hide();
            // Once hidden, the family table goes back to following the customer table.
            family->setMasterSource(m_module.KokyakuDataSource(), QStringLiteral("ID"));
            main->setFocus(Qt::OtherFocusReason);
        }
    }
    // The menu items and the button are set on every path, including a hide that was refused.
    for (QAction *item : {ui->KazokuItem, ui->PopKazokuItem})
        item->setChecked(show);
    ui->KazokuButton->setChecked(show);
}

// ------------------------------------------------------------------------------- other windows

qint32 KokJyoForm::customerIdOnScreen() const
{
    db::Dataset *rows = isSelectionShown() ? static_cast<db::Dataset *>(m_module.KokJyoQuery()) : m_module.KokyakuTable();
    // 0 means "no customer on screen"; positionOnCustomer and SyasekiButtonClick treat 0 that way.
    if (!rows->isOpen() || rows->isEmpty())
        return 0;
    return rows->fieldByName(QStringLiteral("ID"))->asInteger();
}

QString KokJyoForm::customerNameOnScreen() const
{
    db::Dataset *rows = isSelectionShown() ? static_cast<db::Dataset *>(m_module.KokJyoQuery()) : m_module.KokyakuTable();
    if (!rows->isOpen() || rows->isEmpty())
        return {};
    db::Field *name = rows->findField(QStringLiteral("NAME"));
    // The dataset may lack a NAME field; the result is then an empty string.
    return name ? name->asString() : QString();
}

bool KokJyoForm::positionOnCustomer()
{
    db::Table *customers = m_module.KokyakuTable();
    // Without a selection, the customer table is already on the customer the user sees.
    if (!isSelectionShown())
        return true;
    const qint32 id = customerIdOnScreen();
    // Moves the customer table to the selection's customer, so the windows opened next act on that
    // customer.
    if (id == 0 || !customers->locate(QStringLiteral("ID"), id)) {
        msg::info(QStringLiteral("選択された顧客は顧客データにありません。"));
        return false;
    }
    return true;
}

void KokJyoForm::KokyakuButtonClick()
{
    if (!positionOnCustomer())
        return;
    {
        // The active form name is "KokyakuForm" only while the card window is open inside this
        // scope; it is set back to this browser afterwards.
        const forms::ActiveFormScope card(QStringLiteral("KokyakuForm"));
        windows::open(windows::Window::CustomerEntry);
    }
    forms::setActiveFormName(kKokJyoForm);
}

void KokJyoForm::InfoButtonClick()
{
    db::Table *customers = m_module.KokyakuTable();
    // Outside a selection, any customer edit is saved first; if the customer is still being edited
    // afterwards, the flags window is not opened.
    if (!isSelectionShown())
        m_kit->save({customers, {}, false});
    if (customers->isEditing() || !positionOnCustomer())
        return;
    const QString name = customers->fieldByName(QStringLiteral("NAME"))->asString();
    // On the first opening, the window is opened with the name and the info table is not
    // positioned here.
    if (!windows::has(windows::Window::InterestFlags)) {
        windows::open(windows::Window::InterestFlags, {{}, name});
        return;
    }
    db::Table *info = m_module.InfoTable();
    // The info record is found by the customer's ID and edited, or appended when none exists.
    if (info->locate(QStringLiteral("ID"), customers->fieldByName(QStringLiteral("ID"))->asInteger()))
        info->edit();
    else
        info->append(); // takes the ID through its link to the customers
    windows::open(windows::Window::InterestFlags, {{}, name});
    forms::setActiveFormName(kKokJyoForm);
}

void KokJyoForm::SyasekiButtonClick()
{
    const qint32 id = customerIdOnScreen();
    // A moped wins over a bicycle, a bicycle over a motorcycle.
    const struct {
        db::Table *table;
        windows::VehiclePage page;
    } kinds[] = {{m_module.BikeTable(), windows::VehiclePage::Gen},
                 {m_module.BICYCLETable(), windows::VehiclePage::Jiten},
                 {m_module.BigBikeTable(), windows::VehiclePage::Kentuki}};
    const windows::VehiclePage *page = nullptr;
    for (const auto &kind : kinds) {
        // Once a page is found, the later tables are not looked up, so the first match in the
        // list's order wins; for example, a customer found in both BikeTable and BigBikeTable gets
        // the Gen page.
        if (!page && id != 0 && kind.table->isOpen()
            && !kind.table->lookup(QStringLiteral("ID"), {id}, QStringLiteral("ID")).isNull())
            page = &kind.page;
    }
    if (!page) {
        // Also reached when no customer is on screen, since an id of 0 matches no table.
        msg::show(msg::Kind::Information, QStringLiteral("車両の登録はありません"), msg::Buttons::Ok);
        return;
    }
    windows::Request request{*page, customerNameOnScreen(), id};
    windows::open(windows::Window::VehicleBrowser, request);
}

// ----------------------------------------------------------------------------- selection windows

void KokJyoForm::SelectButtonClick()
{
    // While the flag selection is open, the predefined selection is not opened; the flag window is
    // brought forward instead.
    if (m_flagsOpen) {
        windows::open(windows::Window::FlagSelection); // brought to the front
        setSelectionItems();
        return;
    }
    // The state and the family grid change only when open reports success.
    if (windows::open(windows::Window::PredefinedSelection)) {
        m_predefinedOpen = true;
        if (isFamilyShown())
            showFamily(false);
    }
    setSelectionItems();
}

void KokJyoForm::InfoSelectItemClick()
{
    // The flag selection is not opened while the predefined one is open.
    if (!m_predefinedOpen && windows::open(windows::Window::FlagSelection))
        m_flagsOpen = true;
    setSelectionItems();
}

void KokJyoForm::setSelectionItems()
{
    // Each item pair is checked while its own window is open and disabled while the other is; for
    // example, with the predefined window open, SelectItem is checked and enabled, and
    // InfoSelectItem is unchecked and disabled.
    for (QAction *item : {ui->SelectItem, ui->PopSelectItem}) {
        item->setChecked(m_predefinedOpen);
        item->setEnabled(!m_flagsOpen);
    }
    for (QAction *item : {ui->InfoSelectItem, ui->PopInfoSelectItem}) {
        item->setChecked(m_flagsOpen);
        item->setEnabled(!m_predefinedOpen);
    }
}

void KokJyoForm::selectionWindowClosed(SelectionWindow window)
{
    (window == SelectionWindow::Predefined ? m_predefinedOpen : m_flagsOpen) = false;
    setSelectionItems();
}

void KokJyoForm::openSelectionWindow(SelectionWindow window)
{
    if (window == SelectionWindow::Predefined)
        SelectButtonClick();
    else
        InfoSelectItemClick();
}

void KokJyoForm::showSelection(const QString &title)
{
    setWindowTitle(title);
    // The customer grid is hidden and the selection grid takes its place in the same panel.
    ui->DBGrid3->hide();
    setUpSelectionGrid();
    m_selectionGrid->show();
    DBGrid1Enter();
    // A family grid on screen is relinked, so it follows the selected row instead of the customer
    // table.
    if (isFamilyShown())
        m_module.KazokuTable()->setMasterSource(m_module.KokJyoDataSource(), QStringLiteral("ID"));
    m_selectionGrid->setFocus(Qt::OtherFocusReason);
}

void KokJyoForm::releaseSelection()
{
    setWindowTitle(caption());
    if (m_selectionGrid)
        m_selectionGrid->hide();
    ui->DBGrid3->show();
    // The family link goes back to the customer table whether or not the family grid is shown.
    m_module.KazokuTable()->setMasterSource(m_module.KokyakuDataSource(), QStringLiteral("ID"));
    DBGrid3Enter();
    ui->DBGrid3->setFocus(Qt::OtherFocusReason);
}

void KokJyoForm::hideFamily()
{
    if (isFamilyShown())
        showFamily(false);
}

DBGrid *KokJyoForm::selectionGrid() const
{
    return grid(Grid::Selection);
}

// ---------------------------------------------------------------------------------- print, help

void KokJyoForm::PrnButtonClick()
{
    // The printer check runs before any rows are copied.
    printers::check();
    QString alias;
    {
        // The busy cursor lasts only while the rows are copied.
        msg::BusyCursor busy;
        // The rows the user sees: the selection while one is shown, otherwise every customer.
        db::Dataset *rows = isSelectionShown() ? static_cast<db::Dataset *>(m_module.KokJyoQuery()) : m_module.KokyakuTable();
        db::BatchMove *move = m_module.PrnBatchMove();
        move->setSource(rows);
        move->setMode(db::BatchMode::Copy);
        // The visible rows are copied in Copy mode through the module's batch move; the report
        // then reads them through the module's alias.
        move->execute();
        alias = m_module.aliasName();
    }
    m_reportCall(0, alias, kKokJyoForm, windowTitle(), printers::currentIndex());
}

void KokJyoForm::VersionItemClick()
{
    VersionForm::showModal(this);
}

// ------------------------------------------------------------------------------- previous value

void KokJyoForm::CopyPreviousValue()
{
    db::Table *table = m_currentTable;
    // Refused for the selection grid, whose rows are never edited here.
    if (m_currentGrid == Grid::Selection) {
        msg::info(kSelectionReadOnly);
        return;
    }
    if (!table->isEditing()) {
        msg::beep();
        msg::info(QStringLiteral("編集モードではありません、編集モード[F9を押す]にしてから始めてください"));
        return;
    }
    // The grid is picked by table, so the family grid is used when the family table is current.
    DBGrid *current = grid(m_currentTable == m_module.KazokuTable() ? Grid::Family : Grid::Customer);
    const QString field = current->selectedFieldName();
    // Nothing happens with no column selected or on a read-only column such as ID or KAZOKU_NO.
    if (field.isEmpty() || current->columns().at(current->selectedIndex()).readOnly)
        return;
    const std::optional<QVariant> value = m_module.previousValue(table, -1, field);
    // An empty result means there is no earlier record to copy from.
    if (!value) {
        msg::info(QStringLiteral("手前のレコードがありません"));
        return;
    }
    table->fieldByName(field)->setValue(*value);
}

// --------------------------------------------------------------------------------- search, filters

void KokJyoForm::showWorkingPosition()
{
    db::Dataset *working = workingDataset();
    if (!working->isOpen())
        return;
    // The family uses the count text; the customers and the selection use the kit's position
    // display.
    if (m_currentGrid == Grid::Family)
        m_kit->showStatus(2, QStringLiteral("%1ﾚｺｰﾄﾞ中第%2ﾚｺｰﾄﾞ").arg(working->recordCount()).arg(working->recNo()));
    else
        m_kit->showPosition(*working);
}

// -------------------------------------------------------------------------------- closing, hiding

void KokJyoForm::closeEvent(QCloseEvent *event)
{
    // If settling refuses, the window stays open and nothing is reset.
    if (!closeQuery()) {
        event->ignore();
        return;
    }
    forms::setActiveFormName(QString());
    // The next opening starts on the customer grid with no filters left over.
    m_currentGrid = Grid::Customer;
    m_currentTable = m_module.KokyakuTable();
    runGuarded([this] { clearFilters(); });
    event->accept();
}

bool KokJyoForm::closeQuery()
{
    // Whichever table is being edited: the customer, and a family member being typed.
    return m_kit->settle({m_module.KokyakuTable(), {}, false}) && m_kit->settle({m_module.KazokuTable(), {}, true});
}

void KokJyoForm::clearFilters()
{
    for (db::Dataset *dataset : std::initializer_list<db::Dataset *>{m_module.KokyakuTable(), m_module.KazokuTable(),
                                                                      m_module.KokJyoQuery()}) {
        // Filtering is switched off before the filter text is emptied, on all three datasets.
        if (dataset->isFiltered())
            dataset->setFiltered(false);
        dataset->setFilter(QString());
    }
    // The filter and find-next menu items are reset to match the cleared filters.
    m_commands->setFilterItems(false);
    m_commands->setFindNextEnabled(false);
}

void KokJyoForm::hideEvent(QHideEvent *event)
{
    QMainWindow::hideEvent(event);
    if (event->spontaneous())
        return; // minimised
    // The selection windows belong to this showing of the browser.
    windows::Request mine;
    // Only the predefined selection window that serves customers is closed.
    mine.selectionFor = windows::SelectionFor::Customers;
    windows::close(windows::Window::PredefinedSelection, mine);
    windows::close(windows::Window::FlagSelection);
    m_predefinedOpen = m_flagsOpen = false;
    setSelectionItems();
    for (QAction *item : {ui->SelectItem, ui->PopSelectItem, ui->InfoSelectItem, ui->PopInfoSelectItem})
        item->setEnabled(true);
    // The title, the grids and the family link return to their state without a selection, as
    // releaseSelection would leave them.
    setWindowTitle(caption());
    if (m_selectionGrid)
        m_selectionGrid->hide();
    ui->DBGrid3->show();
    runGuarded([this] {
        DBGrid3Enter(); // the next opening starts on the customer grid
        clearFilters();
        m_module.KazokuTable()->setMasterSource(m_module.KokyakuDataSource(), QStringLiteral("ID"));
    });
    // Emitted last, after every reset, so showModal's loop returns with the window in its closed
    // state.
    Q_EMIT hidden();
}
