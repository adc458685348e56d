/*
 * Runs the vehicle register browser, a main window with one grid page each for BikeTable,
 * BICYCLETable and BigBikeTable and a fourth page, hidden until showSelection, for the
 * SyasekiQuery selection. m_page names the page on show and m_currentTable the vehicle table last
 * shown; setUpPage is where both change, and PageChanging lets a tab change happen only after
 * leavePage has settled a pending edit. RecordFormKit and BrowserCommands do keys, navigation,
 * search and filters on whatever kitTable and workingDataset return, which switch to the read-only
 * selection on the query page. showAll and showExpiryList show the window modally with a local
 * event loop, showCustomer shows it non-modally filtered to one customer, and hideEvent clears
 * filters and emits hidden, which ends those loops.
 */
#include "syajyoform.h"
#include "ui_syajyoform.h"

#include "bikemodule.h"
#include "browsercommands.h"
#include "commandguard.h"
#include "formregistration.h"
#include "formsite.h"
#include "gridsearch.h"
#include "help.h"
#include "hintdisplay.h"
#include "insurancejump.h"
#include "messages.h"
#include "printers.h"
#include "statustexts.h"
#include "versionform.h"
#include "windowplacement.h"

#include "batchmove.h"
#include "dataset.h"
#include "datasource.h"
#include "field.h"
#include "query.h"
#include "table.h"
#include "valuefilter.h"

#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QEventLoop>
#include <QKeyEvent>
#include <QMenu>
#include <QTimer>

namespace {

const QString kSyaJyoForm = QStringLiteral("SyaJyoForm");
const QString kPlacement = QStringLiteral("SyaJyoFormWinPlace1");
const QString kTypingPrompt = QStringLiteral("編集モードではありません，編集モードにするには Editボタンか Ｆ９を押してください");
const QString kNotRegistered = QStringLiteral("登録されていません、確認して下さい。");

// The columns whose filter is taken on another field: the owner on the customer code, the maker's
// lookups on the maker.
QString filterFieldFor(const QString &field)
{
    // Name is a read-only lookup column, so filtering on it filters on the customer code ID
    // instead; the maker columns filter on MAKER.
    if (field == QLatin1String("Name"))
        return QStringLiteral("ID");
    if (field == QLatin1String("MakerName") || field == QLatin1String("BIG_MAKER"))
        return QStringLiteral("MAKER");
    return {};
}

// The rows a vehicle page prints: every vehicle of the page's table that has an owner, with the owner's
// name, postal code, addresses and telephone. They are copied in the order of their columns, the
// register's own number first, so a list comes out in the same order on every print.
QStringList printStatement(SyaJyoForm::Page page)
{
    // Each statement joins the page's table with Kokyaku.db on ID, and its ORDER BY lists every
    // selected column by position: 16 for this page, 14 for Jiten and 15 for the default.
    switch (page) {
    case SyaJyoForm::Page::Gen:
        return {QStringLiteral("SELECT DISTINCT d.SYASEKI_NO, d.SYARYOU_NO, d.SYATAI_NO,"),
                QStringLiteral("d.ID, d.TOUROKU_DATE, d.MAKER, d.SHAMEI, d.COLOR, d.SINKOSYA,"),
                QStringLiteral("d.HAISYA_DATE, d.SYASYUBETU, d1.NAME, d1.POST_CODE, d1.ADDRESS1,"),
                QStringLiteral("d1.ADDRESS2, d1.TEL FROM \"VOVA.db\" d, \"Kokyaku.db\" d1"),
                QStringLiteral("WHERE (d1.ID = d.ID)"),
                QStringLiteral("ORDER BY 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16")};
    case SyaJyoForm::Page::Jiten:
        return {QStringLiteral("SELECT DISTINCT d.TOUROKU_NO, d.SYATAI_NO, d.ID,"),
                QStringLiteral("d.TOUROKU_DATE, d.MAKER, d.SHAMEI, d.COLOR, d.SYASHUBETU,"),
                QStringLiteral("d.\"SIZE\", d1.NAME, d1.POST_CODE, d1.ADDRESS1, d1.ADDRESS2,"),
                QStringLiteral("d1.TEL FROM \"Bicycle.db\" d, \"Kokyaku.db\" d1"),
                QStringLiteral("WHERE (d1.ID = d.ID)"),
                QStringLiteral("ORDER BY 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14")};
    // Covers Kentuki. PrnButtonClick never passes Query here, because it copies the selection
    // directly.
    default:
        return {QStringLiteral("SELECT DISTINCT d.SYATAI_NO, d.SYARYOU_NO, d.ID,"),
                QStringLiteral("d.TOUROKU_DATE, d.START_YEAR_MON, d.MAKER, d.SHAMEI,"),
                QStringLiteral("d.SYAKEN_DATE, d.HAISYA_DATE, d.E_KEISIKI, d1.NAME,"),
                QStringLiteral("d1.POST_CODE, d1.ADDRESS1, d1.ADDRESS2, d1.TEL"),
                QStringLiteral("FROM \"BIGBIKE.db\" d, \"Kokyaku.db\" d1 WHERE (d1.ID = d.ID)"),
                QStringLiteral("ORDER BY 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15")};
    }
}

int pageIndex(SyaJyoForm::Page page)
{
    // The tab index is the page value minus one, and PageChanging's Page(index + 1) turns it back.
    // The same value minus one also indexes m_sorted and the rows of checkRequired's table.
    return int(page) - 1;
}

} // namespace

SyaJyoForm::SyaJyoForm(BikeModule &module, QWidget *parent)
    : QMainWindow(parent)
    , ui(std::make_unique<Ui::SyaJyoForm>())
    , m_module(module)
    , m_currentTable(module.BikeTable())
    , m_home(parent)
{
    ui->setupUi(this);
    setObjectName(kSyaJyoForm);
    setWindowTitle(caption());
    setWindowFlag(Qt::Window);
    m_kit = new RecordFormKit(this, ui->StatusBar1);
    // The kit gets lambdas rather than values, so it always acts on the table, key handling and
    // page size of the page on show at the time of the call.
    m_kit->setCurrentTable([this] { return kitTable(); });
    m_kit->setKeyHandler([this](QKeyEvent *event, QWidget *target) { return FormKeyDown(event, target); });
    // A page of rows is as many rows as the current grid shows.
    m_kit->setPageSize([this] { return currentGrid()->visibleRowCount(); });
    m_registration = std::make_unique<FormRegistration>(module, kSyaJyoForm, this, ui->StatusBar1);
    // PrnButtonClick prints only through this member, once the rows have been copied.
    m_reportCall = [](std::int16_t kind, const QString &alias, const QString &form, const QString &title, int printer) {
        callReportModule(kind, alias, form, title, printer);
    };
    HintDisplay::install();
    ui->StatusBar1->setPanelWidths({-1, 50, 150});
    setUpGrids();
    setUpMenus();
    wireHandlers();
    // The selection page stays hidden until showSelection shows it.
    ui->PageControl1->setTabVisible(pageIndex(Page::Query), false);
    ui->PageControl1->setCurrentIndex(pageIndex(Page::Gen));
    ui->DBNavigator1->setDataSource(module.BikeDataSource());
    ui->QueryItem->setVisible(false);
    // The saved window placement is read only after the layout and grids are set up.
    m_placement = std::make_unique<RegistryPlacement>(kPlacement);
    m_placement->restore(this);
}

SyaJyoForm::~SyaJyoForm()
{
    // The placement is saved in a guarded call, so a failure there does not stop the destructor.
    runGuarded([this] { m_placement->save(this); });
}

void SyaJyoForm::setUpGrids()
{
    // Builds a grid column from a Latin-1 field name and a UTF-8 title, with an empty pick list.
    auto column = [](const char *field, const char *title, InputMode mode, bool readOnly = false) {
        return DBGridColumn{QString::fromLatin1(field), QString::fromUtf8(title), {}, readOnly, mode, 0};
    };
    // Returns a copy of the column with its pick list set.
    auto pick = [](DBGridColumn c, QStringList items) {
        c.pickList = std::move(items);
        return c;
    };
    ui->DBGrid1->setColumns({
        column("SYARYOU_NO", "車両番号", InputMode::Hiragana),
        column("SYATAI_NO", "車体番号", InputMode::Off),
        column("SYASEKI_NO", "車籍番号", InputMode::HalfKatakana),
        column("ID", "顧客ｺｰﾄﾞ", InputMode::Off),
        column("Name", "所有者", InputMode::Hiragana, true),
        column("TOUROKU_DATE", "登録年月日", InputMode::Off),
        column("MAKER", "メーカー名", InputMode::Hiragana),
        column("SHAMEI", "車名", InputMode::HalfKatakana),
        column("COLOR", "塗色", InputMode::HalfKatakana),
        pick(column("SYASYUBETU", "車種別", InputMode::Hiragana), {"単車型", "ｽｸｰﾀｰ型", "その他"}),
        pick(column("SINKOSYA", "新古車", InputMode::Hiragana), {"新車", "中古"}),
        column("HAISYA_DATE", "廃車年月日", InputMode::Off),
    });
    ui->DBGrid2->setColumns({
        column("TOUROKU_NO", "登録番号", InputMode::HalfKatakana),
        column("SYATAI_NO", "車体番号", InputMode::Off),
        column("ID", "顧客ｺｰﾄﾞ", InputMode::Off),
        column("Name", "所有者", InputMode::Hiragana, true),
        column("TOUROKU_DATE", "登録年月日", InputMode::Off),
        column("MAKER", "メーカー名", InputMode::HalfKatakana),
        column("SHAMEI", "車名", InputMode::HalfKatakana),
        column("COLOR", "塗色", InputMode::HalfKatakana),
        pick(column("SYASHUBETU", "車種別", InputMode::Hiragana), {"実用", "婦人", "軽快", "ｽﾎﾟｰﾂ", "ミニ", "子供", "その他"}),
        column("SIZE", "サイズ", InputMode::Off),
    });
    ui->DBGrid3->setColumns({
        column("SYARYOU_NO", "車両番号", InputMode::Hiragana),
        column("SYATAI_NO", "車台番号", InputMode::Off),
        column("ID", "顧客ｺｰﾄﾞ", InputMode::Off),
        column("Name", "所有者", InputMode::Hiragana, true),
        column("TOUROKU_DATE", "登録年月日", InputMode::Off),
        column("START_YEAR_MON", "初度登録年月 ", InputMode::Off),
        column("MAKER", "メーカー名", InputMode::HalfKatakana),
        column("SHAMEI", "車 名", InputMode::HalfKatakana),
        column("SYAKEN_DATE", "車検有効期限", InputMode::Off),
        column("HAISYA_DATE", "廃車年月日", InputMode::Off),
        column("E_KEISIKI", "原動機の形式", InputMode::Off),
    });
    // Rows alternate between the palette's tool-tip base colour and white; the same colours are
    // used on all four grids.
    const QColor infoBackground = QApplication::palette().color(QPalette::ToolTipBase);
    for (Page page : {Page::Gen, Page::Jiten, Page::Kentuki, Page::Query}) {
        DBGrid *g = grid(page);
        g->setSelectedCellColors(Qt::white, QColor(0x00, 0x00, 0x80)); // navy
        g->setRowBackgrounds(infoBackground, Qt::white);
        // Each grid is bound to the data source that dataSource gives for its page.
        g->setDataSource(dataSource(page));
    }
}

void SyaJyoForm::setUpMenus()
{
    BrowserCommands::Items items{ui->SearchItem, ui->PopSearchItem, ui->FindNextItem, ui->PopFindNextItem,
                                 ui->FilterItem, ui->PopFilterItem, ui->FieldFilterItem, ui->PopFieldFilterItem,
                                 ui->PriorItem, ui->NextItem, ui->PriorSetItem, ui->NextSetItem, ui->FirstItem,
                                 ui->LastItem, ui->PopCopyItem, nullptr, QStringLiteral("ﾌｨﾙﾀ(&F)"), QStringLiteral("ﾌｨﾙﾀ")};
    // The lambdas make every command act on the dataset and grid of the page on show when the
    // command runs.
    m_commands = new BrowserCommands(this, m_kit, items, [this] { return workingDataset(); }, [this] { return currentGrid(); });
    // A redirected filter records its field and value in m_filterField and m_filterValue, which
    // showCustomer also sets directly.
    m_commands->setFilterRedirect(filterFieldFor, &m_filterField, &m_filterValue);
    m_commands->setAfterFilter([this] { m_kit->showCount(*workingDataset()); });
    // In a QActionGroup, which is exclusive by default, checking one page item unchecks the
    // others.
    auto *pages = new QActionGroup(this);
    for (QAction *item : {ui->GenItem, ui->JitenItem, ui->KentukiItem, ui->QueryItem})
        pages->addAction(item);

    // One popup menu serves all four grids; PopupOpening adjusts its items for the grid and column
    // current when it opens.
    m_popup = new QMenu(this);
    m_popup->setObjectName(QStringLiteral("PopupMenu1"));
    m_popup->addActions({ui->PopCopyItem, ui->PopSearchItem, ui->PopFindNextItem, ui->PopFilterItem, ui->PopFieldFilterItem});
    m_popup->addSeparator();
    m_popup->addActions({ui->PopSyasekiItem, ui->PopKokyakuItem, ui->PopHokenItem});
    m_popup->addSeparator();
    m_popup->addAction(ui->PopSelectItem);
    for (Page page : {Page::Gen, Page::Jiten, Page::Kentuki, Page::Query})
        grid(page)->setPopupMenu(m_popup);

    HintDisplay::setHint(ui->PrnButton, QStringLiteral("印刷形式を指定します"), true);
    HintDisplay::setHint(ui->SyasekiButton, QStringLiteral("車籍カードを開く"), true);
    HintDisplay::setHint(ui->KokyakuButton, QStringLiteral("顧客単票ﾃﾞｰﾀを開く"), true);
    HintDisplay::setHint(ui->HokenButton, QStringLiteral("自賠責保険カードを開く"), true);
    HintDisplay::setHint(ui->SelectButton, QStringLiteral("選択ﾌｫｰﾑを開く"), true);
}

void SyaJyoForm::wireHandlers()
{
    // Both helpers wrap the handler in guarded before connecting it.
    auto on = [this](QAction *action, auto handler) { connect(action, &QAction::triggered, this, guarded(handler)); };
    auto click = [this](QToolButton *button, auto handler) { connect(button, &QToolButton::clicked, this, guarded(handler)); };

    click(ui->SyasekiButton, [this] { SyasekiButtonClick(); });
    click(ui->KokyakuButton, [this] { KokyakuButtonClick(); });
    click(ui->HokenButton, [this] { HokenButtonClick(); });
    click(ui->SelectButton, [this] { SelectButtonClick(); });
    click(ui->PrnButton, [this] { PrnButtonClick(); });
    on(ui->PrintItem, [this] { PrnButtonClick(); });
    // Close goes through closeEvent, so a pending edit is settled by closeQuery.
    connect(ui->ExitItem, &QAction::triggered, this, &QWidget::close);
    for (QAction *item : {ui->SyasekiItem, ui->PopSyasekiItem})
        on(item, [this] { SyasekiButtonClick(); });
    for (QAction *item : {ui->KokyakuItem, ui->PopKokyakuItem})
        on(item, [this] { KokyakuButtonClick(); });
    for (QAction *item : {ui->HokenItem, ui->PopHokenItem})
        on(item, [this] { HokenButtonClick(); });
    for (QAction *item : {ui->SelectItem, ui->PopSelectItem})
        on(item, [this] { SelectButtonClick(); });
    on(ui->GenItem, [this] { showPage(Page::Gen); });
    on(ui->JitenItem, [this] { showPage(Page::Jiten); });
    on(ui->KentukiItem, [this] { showPage(Page::Kentuki); });
    on(ui->QueryItem, [this] { showPage(Page::Query); });
    on(ui->EditItem, [this] { EditItemClick(); });
    on(ui->ViewItem, [this] { ViewItemClick(); });
    on(ui->SortItem, [this] { SortItemClick(); });
    on(ui->PopCopyItem, [this] { CopyPreviousValue(); });
    on(ui->HelpContentsItem, [] { help::showContext(helpContext); });
    on(ui->HelpSearchItem, [] { help::showKeywordSearch(); });
    on(ui->VersionItem, [this] { VersionForm::showModal(this); });

    // A page change by a tab runs the leave-page check first; a refused change returns to the page.
    connect(ui->PageControl1, &QTabWidget::currentChanged, this, [this](int index) { runGuarded([&] { PageChanging(index); }); });
    // Search and filter items are enabled to suit the selected column just before the menu
    // appears.
    connect(m_popup, &QMenu::aboutToShow, this, guarded([this] { PopupOpening(); }));
    for (Page page : {Page::Gen, Page::Jiten, Page::Kentuki, Page::Query}) {
        DBGrid *g = grid(page);
        // The grid is captured so that ColumnEnter can ignore entries on a grid that is not on
        // show.
        connect(g, &DBGrid::columnEnter, this, [this, g](int column) { runGuarded([&] { ColumnEnter(g, column); }); });
    }
    connect(ui->DBNavigator1, &DBNavigator::clicked, this, [this](DBNavigator::Button button) { DBNavigator1Click(button); });
    // A state change of any vehicle table refreshes the mode display only when it is the current
    // table and a vehicle page is on show.
    for (db::Table *t : {m_module.BikeTable(), m_module.BICYCLETable(), m_module.BigBikeTable()})
        connect(t, &db::Dataset::stateChanged, this, [this, t] {
            if (t == m_currentTable && m_page != Page::Query)
                refreshModeAndMenus();
        });
}

// ------------------------------------------------------------------------------------------ showing

void SyaJyoForm::showAll()
{
    // Vehicle filters are cleared, and the three vehicle tabs made visible again, because
    // showExpiryList hides them and showCustomer filters the tables.
    clearVehicleFilters();
    for (Page page : {Page::Gen, Page::Jiten, Page::Kentuki})
        ui->PageControl1->setTabVisible(pageIndex(page), true);
    // In Qt, setParent leaves the widget hidden; show below makes it visible again.
    if (parentWidget() != m_home)
        setParent(m_home, windowFlags() | Qt::Window);
    setWindowModality(Qt::ApplicationModal);
    show();
    raise();
    activateWindow();
    // Blocks until hideEvent emits hidden, so showAll returns only once the window has been
    // hidden.
    QEventLoop loop;
    connect(this, &SyaJyoForm::hidden, &loop, &QEventLoop::quit);
    loop.exec();
}

bool SyaJyoForm::showCustomer(qint32 customerId, windows::VehiclePage page)
{
    // When the window is already up, a pending edit must be settled first; if it is refused,
    // nothing changes and false is returned.
    if (isVisible() && !closeQuery())
        return false;
    m_filterField = QStringLiteral("ID");
    m_filterValue = QString::number(customerId);
    bool any = false;
    for (db::Table *t : {m_module.BikeTable(), m_module.BICYCLETable(), m_module.BigBikeTable()}) {
        // filterByValue runs on all three tables on every pass; once `any` is true, only the
        // emptiness check is skipped. For example, customer 1234 filters each table on ID "1234".
        db::filterByValue(*t, m_filterField, m_filterValue, db::ValueMatch::Exact);
        any = any || !t->isEmpty();
    }
    if (!any) {
        // No vehicle stays filtered to this customer: the card and the other browser see them all.
        clearVehicleFilters();
        msg::show(msg::Kind::Information, QStringLiteral("車両の登録はありません"), msg::Buttons::Ok);
        return false;
    }
    // Opened from a modal window, it stays usable beside it: that window becomes its owner while shown.
    QWidget *owner = QApplication::activeModalWidget();
    // Falls back to m_home when no modal window is active, or when this window is itself the
    // active modal one.
    if (!owner || owner == this)
        owner = m_home;
    if (parentWidget() != owner) {
        hide();
        setParent(owner, windowFlags() | Qt::Window);
    }
    // Non-modal, unlike showAll and showExpiryList, so the owning window stays usable.
    setWindowModality(Qt::NonModal);
    show();
    raise();
    activateWindow();
    // Any VehiclePage other than Jiten or Kentuki opens the Gen page.
    const Page shown = page == windows::VehiclePage::Jiten ? Page::Jiten
                     : page == windows::VehiclePage::Kentuki ? Page::Kentuki
                                                               : Page::Gen;
    showPage(shown);
    // The filter items are turned on because the three tables are now filtered.
    m_commands->setFilterItems(true);
    return true;
}

void SyaJyoForm::showSelection(const QString &title)
{
    const int index = pageIndex(Page::Query);
    ui->PageControl1->setTabText(index, title);
    ui->PageControl1->setTabVisible(index, true);
    m_changingPage = true; // made the active page without the page-change events
    ui->PageControl1->setCurrentIndex(index);
    m_changingPage = false;
    // Called directly because the guarded index change did not run PageChanging.
    setUpPage(Page::Query);
    grid(Page::Query)->setFocus(Qt::OtherFocusReason);
}

void SyaJyoForm::releaseSelection()
{
    const int index = pageIndex(Page::Query);
    // Moves to another visible page first, through the usual PageChanging, so that the page on
    // show is never the one being hidden.
    if (m_page == Page::Query)
        nextPage();
    ui->PageControl1->setTabVisible(index, false);
    ui->QueryItem->setVisible(false);
}

bool SyaJyoForm::isSelectionShown() const
{
    // A visible selection tab is what counts as a shown selection.
    return ui->PageControl1->isTabVisible(pageIndex(Page::Query));
}

DBGrid *SyaJyoForm::selectionGrid() const
{
    return ui->DBGrid4;
}

void SyaJyoForm::SelectButtonClick()
{
    windows::Request request;
    request.selectionFor = windows::SelectionFor::Vehicles;
    // The check marks follow whether the selection window opened; selectionWindowClosed clears
    // them again.
    const bool open = windows::open(windows::Window::PredefinedSelection, request);
    for (QAction *item : {ui->SelectItem, ui->PopSelectItem})
        item->setChecked(open);
}

void SyaJyoForm::selectionWindowClosed(SelectionWindow)
{
    for (QAction *item : {ui->SelectItem, ui->PopSelectItem})
        item->setChecked(false);
}

void SyaJyoForm::showExpiryList(const QString &pageCaption, const QStringList &columnTitles)
{
    // The selection page is made current before the vehicle tabs are hidden, so the page on show
    // is never hidden.
    showSelection(pageCaption);
    ui->DBGrid4->setColumnTitles(columnTitles);
    // The flag is set while tabs are hidden, in case hiding them changes the current index.
    m_changingPage = true;
    for (Page page : {Page::Gen, Page::Jiten, Page::Kentuki})
        ui->PageControl1->setTabVisible(pageIndex(page), false);
    m_changingPage = false;
    setWindowTitle(QStringLiteral("自動処理の実行"));
    if (parentWidget() != m_home)
        setParent(m_home, windowFlags() | Qt::Window);
    setWindowModality(Qt::ApplicationModal);
    show();
    raise();
    activateWindow();
    QEventLoop loop;
    connect(this, &SyaJyoForm::hidden, &loop, &QEventLoop::quit);
    // Blocks until hideEvent emits hidden; the normal caption is restored only after that.
    loop.exec();
    setWindowTitle(caption());
}

void SyaJyoForm::changeEvent(QEvent *event)
{
    QMainWindow::changeEvent(event);
    // Runs FormActivate each time the window becomes the active window.
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        runGuarded([this] { FormActivate(); });
}

void SyaJyoForm::FormActivate()
{
    // The Jiten page has no insurance command.
    if (m_page == Page::Jiten)
        setInsuranceEnabled(false);
    if (m_page != Page::Query)
        ui->QueryItem->setVisible(false);
    // The customer table is re-read on every activation.
    m_module.KokyakuTable()->refresh();
    if (m_page != Page::Query && m_currentTable->isOpen())
        m_kit->showCount(*m_currentTable);
    forms::setActiveFormName(kSyaJyoForm);
    DBGrid *current = currentGrid();
    // Focus moves only when it is not already within the current grid, so an open cell editor
    // keeps it.
    if (!BrowserCommands::within(QApplication::focusWidget(), current))
        current->setFocus(Qt::ActiveWindowFocusReason);
}

// -------------------------------------------------------------------------------------------- pages

db::Table *SyaJyoForm::table(Page page) const
{
    // Gen and Query both give BikeTable.
    switch (page) {
    case Page::Jiten: return m_module.BICYCLETable();
    case Page::Kentuki: return m_module.BigBikeTable();
    default: return m_module.BikeTable();
    }
}

DBGrid *SyaJyoForm::grid(Page page) const
{
    switch (page) {
    case Page::Gen: return ui->DBGrid1;
    case Page::Jiten: return ui->DBGrid2;
    case Page::Kentuki: return ui->DBGrid3;
    case Page::Query: return ui->DBGrid4;
    }
    // Fallback for a value outside the four pages.
    return ui->DBGrid1;
}

db::DataSource *SyaJyoForm::dataSource(Page page) const
{
    switch (page) {
    case Page::Gen: return m_module.BikeDataSource();
    case Page::Jiten: return m_module.BICYCLEDataSource();
    case Page::Kentuki: return m_module.BigBikeDataSource();
    case Page::Query: return m_module.SyasekiDataSource();
    }
    return m_module.BikeDataSource();
}

DBGrid *SyaJyoForm::currentGrid() const
{
    return grid(m_page);
}

db::Dataset *SyaJyoForm::workingDataset() const
{
    if (m_page == Page::Query)
        return m_module.SyasekiQuery();
    return m_currentTable;
}

RecordFormKit::Table SyaJyoForm::kitTable() const
{
    // The selection's rows are moved through, never edited (F9 is refused in FormKeyDown).
    if (m_page == Page::Query)
        return {m_module.SyasekiQuery(), {}, false};
    // On vehicle pages, the kit gets checkRequired for the page as its check; on the query page it
    // gets none.
    return {m_currentTable, [this] { return checkRequired(m_page); }, false};
}

bool SyaJyoForm::checkRequired(Page page) const
{
    // One row per vehicle page, indexed by page value minus one. For example, Jiten (row 1) needs
    // TOUROKU_NO, SYATAI_NO and TOUROKU_DATE.
    static const char *const required[3][3] = {{"SYASEKI_NO", "SYARYOU_NO", "TOUROKU_DATE"},
                                               {"TOUROKU_NO", "SYATAI_NO", "TOUROKU_DATE"},
                                               {"SYARYOU_NO", "SYATAI_NO", "TOUROKU_DATE"}};
    if (page == Page::Query)
        return true;
    db::Table *t = table(page);
    for (const char *name : required[int(page) - 1]) {
        const QString field = QString::fromLatin1(name);
        // Stops at the first empty field in row order. The message names the field itself, not its
        // column title, and focus moves to that field.
        if (t->fieldByName(field)->asString().isEmpty()) {
            msg::beep();
            msg::info(QStringLiteral("項目名 %1 が未入力です。登録には必要な項目ですから必ずご記入ください。").arg(field));
            // const_cast is needed because this method is const while focusField takes a non-const
            // form.
            RecordFormKit::focusField(const_cast<SyaJyoForm *>(this), *t, field);
            return false;
        }
    }
    return true;
}

void SyaJyoForm::showPage(Page page)
{
    const int index = pageIndex(page);
    // When the tab is already current, setCurrentIndex would emit nothing, so the page is set up
    // directly to refresh its menus and count.
    if (ui->PageControl1->currentIndex() == index) {
        setUpPage(page);
        return;
    }
    ui->PageControl1->setCurrentIndex(index); // runs PageChanging
}

void SyaJyoForm::PageChanging(int index)
{
    // Set while the code itself changes the tab, so those changes neither ask leavePage nor set up
    // a page.
    if (m_changingPage)
        return;
    const Page wanted = Page(index + 1);
    // Reached, for example, when a tab change has just been reverted to the same page.
    if (wanted == m_page)
        return;
    if (!leavePage()) {
        // Goes back to the old tab with the flag set, so the revert does not re-enter this check.
        m_changingPage = true;
        ui->PageControl1->setCurrentIndex(pageIndex(m_page));
        m_changingPage = false;
        return;
    }
    setUpPage(wanted);
    currentGrid()->setFocus(Qt::OtherFocusReason);
}

bool SyaJyoForm::leavePage()
{
    if (m_page == Page::Query)
        return true;
    // Remembers this page's sort check before leaving, so setUpPage can restore it on return.
    m_sorted[int(m_page) - 1] = ui->SortItem->isChecked();
    db::Table *t = table(m_page);
    if (!t->isEditing())
        return true;
    // Yes posts only when the required fields are filled, No cancels the edit, and Cancel keeps
    // the page.
    switch (msg::ask(QStringLiteral("編集中ですがデータを保存しますか？"), msg::Buttons::YesNoCancel)) {
    case msg::Answer::Yes:
        if (!checkRequired(m_page))
            return false;
        t->post();
        return true;
    case msg::Answer::No:
        t->cancel();
        return true;
    default:
        return false;
    }
}

void SyaJyoForm::setUpPage(Page page)
{
    // m_page changes first, so the navigator, the kit lambdas and refreshModeAndMenus all see the
    // new page.
    m_page = page;
    ui->DBNavigator1->setDataSource(dataSource(page));
    m_commands->setFindNextEnabled(false);
    if (page == Page::Query) {
        db::Query *selection = m_module.SyasekiQuery();
        // Insurance is offered on the selection only when the selection is open and has a
        // SYARYOU_NO column.
        setInsuranceEnabled(selection->isOpen() && selection->findField(QStringLiteral("SYARYOU_NO")));
        for (QAction *item : {ui->EditItem, ui->PopCopyItem, ui->SortItem})
            item->setEnabled(false);
        ui->QueryItem->setVisible(true);
        ui->QueryItem->setChecked(true);
        if (selection->isOpen())
            m_kit->showCount(*selection);
        m_commands->setFilterItems(selection->isFiltered());
        return;
    }
    // m_currentTable changes only on vehicle pages, so on the query page it still holds the table
    // of the last vehicle page.
    m_currentTable = table(page);
    setInsuranceEnabled(page != Page::Jiten);
    for (QAction *item : {ui->FieldFilterItem, ui->PopFieldFilterItem, ui->FilterItem, ui->PopFilterItem, ui->EditItem,
                          ui->PopCopyItem, ui->SortItem})
        item->setEnabled(true);
    (page == Page::Gen ? ui->GenItem : page == Page::Jiten ? ui->JitenItem : ui->KentukiItem)->setChecked(true);
    if (m_currentTable->isOpen())
        m_kit->showCount(*m_currentTable);
    // Restores the check that leavePage or SortItemClick last stored for this page.
    ui->SortItem->setChecked(m_sorted[int(page) - 1]);
    refreshModeAndMenus();
}

void SyaJyoForm::refreshModeAndMenus()
{
    // The query page never counts as editing.
    const bool editing = m_page != Page::Query && m_currentTable->isEditing();
    if (editing) {
        m_kit->showEditing(true);
    } else {
        m_kit->showStatus(0, QString());
        m_kit->showEditing(false);
    }
    ui->EditItem->setChecked(editing);
    ui->ViewItem->setChecked(!editing);
    m_commands->setFilterItems(workingDataset()->isFiltered());
    const bool sorted = ui->SortItem->isChecked();
    // The text offers the other order: body-number order while the table is sorted, customer order
    // while it is not.
    ui->SortItem->setText(sorted ? QStringLiteral("車体番号順に並び替え(&S)") : QStringLiteral("顧客順に並び替え(&S)"));
}

void SyaJyoForm::nextPage()
{
    // Steps forward with wraparound and takes the first visible tab. For example, with 4 tabs and
    // the selection (index 3) current, index 0 is tried first. If no other tab is visible, nothing
    // changes.
    const int count = ui->PageControl1->count();
    for (int step = 1; step < count; ++step) {
        const int index = (ui->PageControl1->currentIndex() + step) % count;
        if (ui->PageControl1->isTabVisible(index)) {
            ui->PageControl1->setCurrentIndex(index);
            return;
        }
    }
}

void SyaJyoForm::setInsuranceEnabled(bool enabled)
{
    ui->HokenButton->setEnabled(enabled);
    ui->HokenItem->setEnabled(enabled);
    ui->PopHokenItem->setEnabled(enabled);
}

// ------------------------------------------------------------------------------------------- keys

bool SyaJyoForm::FormKeyDown(QKeyEvent *event, QWidget *target)
{
    const int key = event->key();
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    // BrowserCommands gets the first chance at the key, with CopyPreviousValue as its copy action.
    if (m_commands->handleKey(event, helpContext, [this] { CopyPreviousValue(); }))
        return true;
    if (key == Qt::Key_Tab && modifiers == Qt::ControlModifier) {
        runGuarded([this] { nextPage(); });
        return true;
    }
    if (key == Qt::Key_F9 && m_page == Page::Query) {
        msg::info(QStringLiteral("書き込み禁止です、編集はできません"));
        return true;
    }
    // Typing outside edit mode, or on the selection, beeps, shows the prompt in panel 0 and is
    // turned into an Escape for the target, so no text goes into the cell.
    if (BrowserCommands::isTypedCharacter(event) && (m_page == Page::Query || !m_currentTable->isEditing())) {
        msg::beep();
        m_kit->showStatus(0, kTypingPrompt);
        FocusManager::turnIntoEscape(target);
        return true;
    }
    // false lets the key go on as usual.
    return false;
}

// -------------------------------------------------------------------------------------- edit mode

void SyaJyoForm::EditItemClick()
{
    if (m_page == Page::Query) {
        msg::info(QStringLiteral("書き込み禁止です、編集はできません"));
        refreshModeAndMenus();
        return;
    }
    // Toggles only when not already editing, so Edit never leaves edit mode.
    if (!m_currentTable->isEditing())
        m_kit->toggleEditMode();
    refreshModeAndMenus();
}

void SyaJyoForm::ViewItemClick()
{
    // Toggles only when editing, so View never enters edit mode.
    if (m_page != Page::Query && m_currentTable->isEditing())
        m_kit->toggleEditMode();
    refreshModeAndMenus();
}

void SyaJyoForm::DBNavigator1Click(DBNavigator::Button button)
{
    // Only the navigator's Edit button counts as entering edit mode; any other button shows view
    // mode. The menu checks are set from the button, not from the table's state.
    const bool editing = button == DBNavigator::Edit;
    ui->EditItem->setChecked(editing);
    ui->ViewItem->setChecked(!editing);
    m_kit->showStatus(0, editing ? statustexts::endEditPrompt() : QString());
    m_kit->showEditing(editing);
}

void SyaJyoForm::CopyPreviousValue()
{
    if (m_page == Page::Query || !m_currentTable->isEditing()) {
        msg::beep();
        msg::info(QStringLiteral("編集モードではありません、編集モード[F9を押す]にしてから始めてください"));
        return;
    }
    DBGrid *current = currentGrid();
    const QString field = current->selectedFieldName();
    // Ignores the click when no column is selected or the column is read-only, such as the owner's
    // Name.
    if (field.isEmpty() || current->columns().at(current->selectedIndex()).readOnly)
        return;
    const std::optional<QVariant> value = m_module.previousValue(m_currentTable, -1, field);
    // An empty result means there is no record to copy from.
    if (!value) {
        msg::info(QStringLiteral("手前のレコードがありません"));
        return;
    }
    m_currentTable->fieldByName(field)->setValue(*value);
}

void SyaJyoForm::SortItemClick()
{
    if (m_page == Page::Query)
        return;
    // Whether the table is sorted is read from its index name, not from the menu check.
    const bool wasSorted = !m_currentTable->indexName().isEmpty();
    if (wasSorted) {
        m_currentTable->setIndexName(QString());
        ui->SortItem->setChecked(false);
    } else {
        QString byCustomer;
        // Uses the last non-primary index whose only field is ID.
        for (const db::IndexInfo &index : m_currentTable->indexes()) {
            if (!index.primary && index.fields == QStringList{QStringLiteral("ID")})
                byCustomer = index.name;
        }
        if (byCustomer.isEmpty()) {
            ui->SortItem->setChecked(false); // no index on the owner: nothing changes
        } else {
            m_currentTable->setIndexName(byCustomer);
            ui->SortItem->setChecked(true);
        }
    }
    // Stored per page so that leaving and coming back keeps the state.
    m_sorted[int(m_page) - 1] = ui->SortItem->isChecked();
    refreshModeAndMenus();
}

// ----------------------------------------------------------------------------------- grid helpers

void SyaJyoForm::ColumnEnter(DBGrid *g, int column)
{
    // Only the grid on show, and only on vehicle pages.
    if (g != currentGrid() || m_page == Page::Query)
        return;
    const DBGridColumn &c = g->columns().at(column);
    // A MAKER column's pick list is filled the first time the column is entered, from MakerTable
    // filtered on AGN_GOODS to the value for the current kind of vehicle.
    if (c.fieldName == QLatin1String("MAKER") && c.pickList.isEmpty()) {
        // The makers the shop deals in for this kind of vehicle.
        db::Table *makers = m_module.MakerTable();
        const bool bicycle = m_currentTable == m_module.BICYCLETable();
        QStringList items;
        db::filterByValue(*makers, QStringLiteral("AGN_GOODS"), bicycle ? QStringLiteral("自転車*") : QStringLiteral("バイク"),
                          db::ValueMatch::Exact);
        for (makers->first(); !makers->eof(); makers->next())
            items << makers->fieldByName(QStringLiteral("MAKER"))->asString();
        // The filter is removed after reading, so MakerTable is left unfiltered.
        makers->setFiltered(false);
        g->setPickList(column, items);
    }
    // The list drops down only in edit mode, on a writable column with items. The drop-down is
    // deferred, and happens only if that column is still selected by then.
    if (!g->columns().at(column).pickList.isEmpty() && !c.readOnly && m_currentTable->isEditing()) {
        QTimer::singleShot(0, g, [g, column] {
            if (g->selectedIndex() == column)
                g->dropDownPickList();
        });
    }
}

void SyaJyoForm::PopupOpening()
{
    // Search and field filter are disabled on the owner column; field filter is also disabled
    // while the dataset is filtered.
    const bool owner = currentGrid()->selectedFieldName() == QLatin1String("Name");
    const bool filtered = workingDataset()->isFiltered();
    ui->PopSearchItem->setEnabled(!owner);
    ui->PopFieldFilterItem->setEnabled(!owner && !filtered);
}

// ------------------------------------------------------------------------------- other windows

void SyaJyoForm::SyasekiButtonClick()
{
    if (m_page != Page::Query) {
        windows::VehiclePage page = m_page == Page::Jiten ? windows::VehiclePage::Jiten
                                  : m_page == Page::Kentuki ? windows::VehiclePage::Kentuki
                                                            : windows::VehiclePage::Gen;
        // The card opens on the page matching the one on show; the form name is set back once it
        // returns.
        windows::open(windows::Window::VehicleCard, {page, {}, 0});
        forms::setActiveFormName(kSyaJyoForm);
        return;
    }
    db::Query *selection = m_module.SyasekiQuery();
    // The selection's first column decides where to look. A SYARYOU_NO or SHOUMEI_NO list is
    // looked up by SYARYOU_NO in BikeTable and then BigBikeTable, a TOUROKU_NO list in
    // BICYCLETable. Any other first column does nothing.
    if (!selection->isOpen() || selection->isEmpty() || selection->fieldCount() == 0)
        return;
    const QString first = selection->fields().at(0)->fieldName();
    windows::VehiclePage page;
    if (first == QLatin1String("SYARYOU_NO") || first == QLatin1String("SHOUMEI_NO")) {
        const QVariant number = selection->fieldByName(QStringLiteral("SYARYOU_NO"))->value();
        // locate makes the found vehicle the current record of its table for the card.
        if (m_module.BikeTable()->locate(QStringLiteral("SYARYOU_NO"), number))
            page = windows::VehiclePage::Gen;
        else if (m_module.BigBikeTable()->locate(QStringLiteral("SYARYOU_NO"), number))
            page = windows::VehiclePage::Kentuki;
        else {
            msg::info(kNotRegistered);
            return;
        }
    } else if (first == QLatin1String("TOUROKU_NO")) {
        if (!m_module.BICYCLETable()->locate(QStringLiteral("TOUROKU_NO"), selection->fieldByName(first)->value())) {
            msg::info(kNotRegistered);
            return;
        }
        page = windows::VehiclePage::Jiten;
    } else {
        return;
    }
    windows::open(windows::Window::VehicleCard, {page, {}, 0});
    forms::setActiveFormName(kSyaJyoForm);
}

void SyaJyoForm::KokyakuButtonClick()
{
    db::Dataset *rows = workingDataset();
    // Shows the not-registered message when the rows have no ID, are empty, or the customer is not
    // found.
    const db::Field *id = rows->isOpen() ? rows->findField(QStringLiteral("ID")) : nullptr;
    if (!id || rows->isEmpty() || !m_module.KokyakuTable()->locate(QStringLiteral("ID"), id->asInteger())) {
        msg::info(kNotRegistered);
        return;
    }
    {
        // The customer form's name is active only while the card is open; this form's name is set
        // back afterwards.
        const forms::ActiveFormScope card(QStringLiteral("KokyakuForm"));
        windows::open(windows::Window::CustomerEntry);
    }
    forms::setActiveFormName(kSyaJyoForm);
}

void SyaJyoForm::HokenButtonClick()
{
    // Bicycles have no insurance certificate.
    if (m_page == Page::Jiten)
        return;
    // The certificate belongs to the vehicle through its number; the body number may well be empty.
    const QString number = QStringLiteral("SYARYOU_NO");
    db::DataSource *vehicle = dataSource(m_page);
    if (m_page == Page::Query) {
        // The selection's vehicle is looked up in its register, whose owner the insurance form shows.
        db::Query *selection = m_module.SyasekiQuery();
        // On the selection, a row with an empty SYARYOU_NO does nothing.
        const db::Field *field = selection->isOpen() ? selection->findField(number) : nullptr;
        if (!field || selection->isEmpty() || field->asString().isEmpty())
            return;
        if (m_module.BikeTable()->locate(number, field->value())) {
            vehicle = m_module.BikeDataSource();
        } else if (m_module.BigBikeTable()->locate(number, field->value())) {
            vehicle = m_module.BigBikeDataSource();
        } else {
            msg::info(kNotRegistered);
            return;
        }
    } else if (m_currentTable->isEmpty() || (!m_currentTable->isEditing() && m_currentTable->fieldByName(number)->asString().isEmpty())) {
        // On a vehicle page, nothing happens for an empty table, or for a vehicle in view mode
        // with no number.
        return;
    }
    // While editing, checkRequired asks for SYARYOU_NO (it is required on both pages with
    // insurance), which insurancejump::open then posts.
    if (m_page != Page::Query && m_currentTable->isEditing() && !checkRequired(m_page))
        return;
    // Ask: a vehicle without a certificate first asks whether to register one.
    insurancejump::open(m_module, vehicle, insurancejump::WhenMissing::Ask);
    forms::setActiveFormName(kSyaJyoForm);
}

// ------------------------------------------------------------------------------------------ print

int SyaJyoForm::reportKind() const
{
    if (m_page != Page::Query)
        return int(m_page);
    // A vehicle page gives its page value (1 to 3). The selection gives 5 when its tab title
    // contains "ランキング", otherwise 4.
    return ui->PageControl1->tabText(pageIndex(Page::Query)).contains(QStringLiteral("ランキング")) ? 5 : 4;
}

void SyaJyoForm::PrnButtonClick()
{
    // Runs before the busy cursor and before any rows are copied.
    printers::check();
    QString alias;
    {
        // The busy cursor lasts only while the rows are copied; it is gone before the report call.
        msg::BusyCursor busy;
        db::BatchMove *move = m_module.PrnBatchMove();
        move->setMode(db::BatchMode::Copy);
        if (m_page == Page::Query) {
            // The selection as the user sees it.
            move->setSource(m_module.SyasekiQuery());
            move->execute();
        } else {
            // The page's vehicles with their owners, a query of its own so that a selection stays as it
            // is; a filtered page prints the rows on show, by the same condition the page is filtered by.
            db::Query rows(m_module.Database1());
            // A separate query, so that SyasekiQuery is not disturbed.
            rows.setSql(printStatement(m_page));
            // The page's filter is copied only when the table is filtered and its filter text is
            // not empty.
            if (m_currentTable->isFiltered() && !m_currentTable->filter().isEmpty()) {
                rows.setFilter(m_currentTable->filter());
                rows.setFiltered(true);
            }
            rows.open();
            move->setSource(&rows);
            move->execute();
            // Cleared while the local query still exists, so the batch move is not left pointing
            // at it after it is destroyed.
            move->setSource(nullptr);
        }
        alias = m_module.aliasName();
    }
    // The report gets the kind, the alias, this form's name, the title of the tab on show and the
    // printer index.
    m_reportCall(std::int16_t(reportKind()), alias, kSyaJyoForm, ui->PageControl1->tabText(pageIndex(m_page)),
                 printers::currentIndex());
}

// --------------------------------------------------------------------------------- search, filters

// -------------------------------------------------------------------------------- closing, hiding

void SyaJyoForm::closeEvent(QCloseEvent *event)
{
    // A refused settle keeps the window open.
    if (!closeQuery()) {
        event->ignore();
        return;
    }
    // Runs only once the close has been accepted.
    forms::setActiveFormName(QString());
    runGuarded([this] {
        // Only the current table is unfiltered here; hideEvent clears all three.
        if (m_currentTable->isFiltered())
            m_currentTable->setFiltered(false);
        m_commands->setFilterItems(false);
    });
    event->accept();
}

bool SyaJyoForm::closeQuery()
{
    // The selection is never edited, so there is nothing to settle.
    if (m_page == Page::Query)
        return true;
    // Passes kitTable, so the settle uses the same required-field check as the kit.
    return m_kit->settle(kitTable());
}

void SyaJyoForm::clearVehicleFilters()
{
    for (db::Table *t : {m_module.BikeTable(), m_module.BICYCLETable(), m_module.BigBikeTable()}) {
        if (t->isFiltered())
            t->setFiltered(false);
        // The filter text is cleared on every table, whether filtered or not.
        t->setFilter(QString());
    }
    m_commands->setFilterItems(false);
    m_commands->setFindNextEnabled(false);
}

void SyaJyoForm::hideEvent(QHideEvent *event)
{
    QMainWindow::hideEvent(event);
    if (event->spontaneous())
        return; // minimised
    // Runs on an explicit hide, such as close or hide(), not on a minimise.
    runGuarded([this] {
        // One customer's vehicles never stay filtered for the card or the next opening.
        clearVehicleFilters();
        const int query = pageIndex(Page::Query);
        // Goes back to Gen with the flag set, so PageChanging does not run, and then sets up the
        // page directly.
        if (ui->PageControl1->isTabVisible(query) || m_page == Page::Query) {
            ui->PageControl1->setTabVisible(query, false);
            m_changingPage = true;
            ui->PageControl1->setCurrentIndex(pageIndex(Page::Gen));
            m_changingPage = false;
            setUpPage(Page::Gen);
            ui->QueryItem->setVisible(false);
        }
        db::Query *selection = m_module.SyasekiQuery();
        // The selection is closed and its SQL cleared, so the next showing starts without one.
        selection->close();
        selection->setSql(QString());
    });
    // The vehicle selections belong to this showing of the browser.
    windows::Request mine;
    mine.selectionFor = windows::SelectionFor::Vehicles;
    // Closes the selection window opened for vehicles.
    windows::close(windows::Window::PredefinedSelection, mine);
    // Ends the local event loops of showAll and showExpiryList.
    Q_EMIT hidden();
}
