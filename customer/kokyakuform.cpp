/*
 * The customer card dialog: edits bound to the customer data source, and a family panel that takes
 * the card panel's place with an editable family grid. The RecordFormKit asks kitTable for its
 * current table on every use, and kitTable follows m_familyShown, so saving, settling and the
 * status bar act on customers or on the family depending on the panel shown. The vehicle, interest
 * and picture commands first check name and address and post the customer; when the target window
 * is available, they then append or position a record in that window's table before opening it.
 * Closing settles only the customer; a family row is settled when the family panel is hidden. The
 * card's controls load from their data sources only when it is shown.
 */
#include "kokyakuform.h"
#include "ui_kokyakuform.h"

#include "bikemodule.h"
#include "commandguard.h"
#include "datalink.h"
#include "errors.h"
#include "familygrid.h"
#include "focusmanager.h"
#include "formregistration.h"
#include "formrules.h"
#include "formsite.h"
#include "hintdisplay.h"
#include "compostring.h"
#include "messages.h"
#include "statustexts.h"

#include "field.h"
#include "table.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QLocale>

namespace {

// Used as the Qt object name, as FormRegistration's name and as the active form name set before a
// vehicle card opens.
const QString kKokyakuForm = QStringLiteral("KokyakuForm");

// Width of an edit that holds the given number of half-width characters.
int widthForChars(const QWidget *widget, int chars)
{
    // The text width of that many zeros plus a fixed 14 pixels; for example, chars 10 measures
    // "0000000000".
    return widget->fontMetrics().horizontalAdvance(QString(chars, QLatin1Char('0'))) + 14;
}

} // namespace

KokyakuForm::KokyakuForm(BikeModule &module, QWidget *parent)
    : QDialog(parent)
    , ui(std::make_unique<Ui::KokyakuForm>())
    , m_module(module)
    , m_nameReading(new TCompoString(this))
{
    // m_nameReading was already made in the initializer list; setUpControls attaches it to the
    // name edit after setupUi has created that edit.
    ui->setupUi(this);
    setObjectName(kKokyakuForm);
    // Made at start and shown now and then: while hidden, its controls do not follow every move of the
    // browsers over the same table; they load when the card is shown.
    FieldDataLink::loadOnlyWhenShown(this);
    m_kit = new RecordFormKit(this, ui->StatusBar1);
    // A callback rather than a value, so the kit follows the switch between card and family panel
    // without being told.
    m_kit->setCurrentTable([this] { return kitTable(); });
    m_kit->setPageKeysMoveRecords(true);
    m_registration = std::make_unique<FormRegistration>(module, kKokyakuForm, this, ui->StatusBar1);
    HintDisplay::install();
    setUpControls();
    setUpFamilyGrid();
    setUpHints();
    wireHandlers();
    // m_familyShown is still false here, so nothing is settled: this only shows the card panel and
    // points the navigator at the customers.
    hideFamilyPanel();
}

KokyakuForm::~KokyakuForm() = default;

void KokyakuForm::setUpControls()
{
    db::DataSource *customers = m_module.KokyakuDataSource();
    const struct {
        DBEdit *edit;
        const char *field;
        InputMode mode;
        // A width of 0 leaves the edit to the grid layout's stretching columns.
        int chars; // 0: stretches
    } edits[] = {
        {ui->RgistDateDBEdit, "RGIST_DATE", InputMode::Disabled, 12},
        {ui->IDDBEdit, "ID", InputMode::Disabled, 10},
        {ui->NameDBEdit, "NAME", InputMode::Hiragana, 0},
        {ui->KanaDBEdit, "KANA", InputMode::HalfKatakana, 0},
        {ui->BirthdayDBEdit, "BIRTHDAY", InputMode::Off, 12},
        {ui->PostCodeDBEdit, "POST_CODE", InputMode::Off, 10},
        {ui->Address1DBEdit, "ADDRESS1", InputMode::Hiragana, 0},
        {ui->Address2DBEdit, "ADDRESS2", InputMode::Hiragana, 0},
        {ui->TelDBEdit, "TEL", InputMode::Off, 14},
        {ui->FaxDBEdit, "FAX", InputMode::Disabled, 14},
        {ui->CarryTelDBEdit, "CARRY_TEL", InputMode::Off, 16},
        {ui->CompanyDBEdit, "COMPANY", InputMode::Hiragana, 0},
        {ui->CompPostCodeDBEdit, "COMP_POST_CODE", InputMode::Off, 10},
        {ui->CompanyAddressDBEdit, "COMPANY_ADDRESS", InputMode::Hiragana, 0},
        {ui->CompanyTelDBEdit, "COMPANY_TEL", InputMode::Off, 14},
    };
    // Every edit is bound to the customer data source; only those with a character count get a
    // fixed width, for example TelDBEdit at 14 characters.
    for (const auto &e : edits) {
        e.edit->setDataSource(customers);
        e.edit->setDataField(QString::fromLatin1(e.field));
        e.edit->setInputMode(e.mode);
        if (e.chars > 0)
            e.edit->setFixedWidth(widthForChars(e.edit, e.chars));
    }
    ui->MemoDBMemo->setDataSource(customers);
    ui->MemoDBMemo->setDataField(QStringLiteral("MEMO"));
    ui->MemoDBMemo->setInputMode(InputMode::Hiragana);

    // The reading continues after what is there; a prefilled address is continued, not replaced.
    ui->KanaDBEdit->setSelectOnEntry(false);
    ui->Address1DBEdit->setSelectOnEntry(false);
    ui->CompanyAddressDBEdit->setSelectOnEntry(false);
    FocusManager::skip(ui->IDDBEdit);

    // The composition watcher on the name edit; its OnCompositionStr reaches
    // CompoString1CompositionStr, which adds the reading to the customer record.
    m_nameReading->setObjectName(QStringLiteral("CompoString1"));
    m_nameReading->setControl(ui->NameDBEdit);

    // Set once, when the card is made, in the locale's short date format.
    ui->TodayEdit->setText(QLocale().toString(QDate::currentDate(), QLocale::ShortFormat));
    ui->TodayEdit->setFixedWidth(widthForChars(ui->TodayEdit, 12));

    ui->DBNavigator1->setDataSource(customers);
    // Panel 0 (hints and prompts) takes the room the two narrow panels leave.
    ui->StatusBar1->setPanelWidths({-1, 50, 90});
    ui->CalendarButton->setFocusPolicy(Qt::ClickFocus);
    ui->CalendarButton->setField(customers, QStringLiteral("RGIST_DATE"));
    ui->CalendarButton->setStyleSheet(QStringLiteral("QToolButton::menu-indicator { image: none; }"));
    // Sized from the edit's height so that the button sits beside the registration date edit at
    // about its height.
    ui->CalendarButton->setFixedWidth(ui->RgistDateDBEdit->sizeHint().height() + 4);

    // One label column for both groups, so that the edits of the card line up.
    const QList<QLabel *> labels = {ui->RgistDateLabel, ui->NameLabel, ui->KanaLabel, ui->BirthdayLabel, ui->Address1Label,
                                    ui->Address2Label, ui->TelLabel, ui->CarryTelLabel, ui->CompanyLabel,
                                    ui->CompPostCodeLabel, ui->CompanyAddressLabel, ui->CompanyTelLabel, ui->MemoLabel};
    // The widest label's size hint becomes every label's minimum width; columns 1 and 3 of each
    // group's grid then take the spare width.
    int labelWidth = 0;
    for (const QLabel *label : labels)
        labelWidth = std::max(labelWidth, label->sizeHint().width());
    for (QLabel *label : labels)
        label->setMinimumWidth(labelWidth);
    for (QGridLayout *grid : {ui->CustomerGrid, ui->CompanyGrid}) {
        grid->setColumnStretch(1, 1);
        grid->setColumnStretch(3, 1);
    }

    // The family panel's customer strip.
    ui->KazokuNameText->setDataSource(customers);
    // The strip shows the current customer's fields from the customer source, while the memo below
    // it belongs to the family source.
    ui->KazokuNameText->setDataField(QStringLiteral("NAME"));
    ui->KazokuAddressText->setDataSource(customers);
    ui->KazokuAddressText->setDataField(QStringLiteral("ADDRESS1"));
    ui->KazokuTelText->setDataSource(customers);
    ui->KazokuTelText->setDataField(QStringLiteral("TEL"));
    ui->KazokuMemo->setDataSource(m_module.KazokuDataSource());
    ui->KazokuMemo->setDataField(QStringLiteral("MEMO"));
    ui->KazokuMemo->setInputMode(InputMode::FullKatakana);
}

void KokyakuForm::setUpFamilyGrid()
{
    TDBGridKana *grid = ui->KazokuDBGrid;
    // Each column gives field, title, pick list, a flag, input mode and width; only ZOKUGARA gets
    // a pick list, from familygrid::relations().
    grid->setColumns({
        {QStringLiteral("ID"), QStringLiteral("顧客ｺｰﾄﾞ"), {}, false, InputMode::Off, 80},
        {QStringLiteral("KAZOKU_NO"), QStringLiteral("家族ｺｰﾄﾞ"), {}, false, InputMode::Off, 80},
        {QStringLiteral("NAME"), QStringLiteral("氏名"), {}, false, InputMode::Hiragana, 150},
        {QStringLiteral("KANA"), QStringLiteral("フリガナ"), {}, false, InputMode::HalfKatakana, 150},
        {QStringLiteral("ZOKUGARA"), QStringLiteral("続柄"), familygrid::relations(), false, InputMode::Hiragana, 70},
        {QStringLiteral("BIRTHDAY"), QStringLiteral("誕生日"), {}, false, InputMode::Off, 110},
    });
    grid->setSelectedCellColors(Qt::white, QColor(Qt::darkCyan));
    grid->setRowBackgrounds(palette().color(QPalette::ToolTipBase), Qt::white);
    grid->setDataSource(m_module.KazokuDataSource());
    // The last column, BIRTHDAY, takes whatever width is left.
    grid->horizontalHeader()->setStretchLastSection(true);
}

void KokyakuForm::setUpHints()
{
    const struct {
        QWidget *control;
        const char *hint;
        bool tooltip;
    } hints[] = {
        {ui->RgistDateDBEdit, "登録日を入力して下さい", false},
        {ui->NameDBEdit, "お客様の名前を入力して下さい", false},
        {ui->KanaDBEdit, "半角カタカナで入力して下さい", false},
        {ui->BirthdayDBEdit, "大正は　Ｔ　 昭和は Ｓ　平成は　Ｈ　を頭に付けて　H5/10/10 と入力して下さい", true},
        {ui->PostCodeDBEdit, "7桁の郵便番号を入力して下さい", false},
        {ui->Address1DBEdit, "市・町・村・番地まで記入して下さい", false},
        {ui->Address2DBEdit, "マンション・アパートなどの部屋番を入力して下さい", true},
        {ui->CompPostCodeDBEdit, "7桁の郵便番号を入力して下さい", false},
        {ui->MemoDBMemo, "お客様のイメージや気がついた所を入力してください", false},
        {ui->CloseButton, "顧客の入力画面を閉じます", false},
        {ui->GenButton, "新規の原付登録をします", false},
        {ui->JitenButton, "新規の自転車登録をします", false},
        {ui->KentukiButton, "新規の車検付バイクの登録をします", false},
        {ui->KazokuButton, "顧客の家族を登録します", false},
        {ui->InfoButton, "顧客の大切な情報を登録します", false},
        {ui->ImageButton, "顧客の画像ﾃﾞｰﾀ登録します", false},
        {ui->KazokuCloseButton, "顧客入力画面に戻ります", false},
    };
    // The third value is passed as setHint's tooltip flag; only the birthday and second-address
    // hints set it.
    for (const auto &h : hints)
        HintDisplay::setHint(h.control, QString::fromUtf8(h.hint), h.tooltip);
}

void KokyakuForm::wireHandlers()
{
    // Close is not guarded; the handlers that work on tables or open windows run through guarded
    // or runGuarded.
    connect(ui->CloseButton, &QPushButton::clicked, this, [this] { CloseButtonClick(); });
    connect(ui->GenButton, &QPushButton::clicked, this, guarded([this] { GenButtonClick(); }));
    connect(ui->JitenButton, &QPushButton::clicked, this, guarded([this] { JitenButtonClick(); }));
    connect(ui->KentukiButton, &QPushButton::clicked, this, guarded([this] { KentukiButtonClick(); }));
    connect(ui->KazokuButton, &QPushButton::clicked, this, guarded([this] { KazokuButtonClick(); }));
    connect(ui->KazokuCloseButton, &QPushButton::clicked, this, guarded([this] { KazokuCloseButtonClick(); }));
    connect(ui->InfoButton, &QPushButton::clicked, this, guarded([this] { InfoButtonClick(); }));
    connect(ui->ImageButton, &QPushButton::clicked, this, guarded([this] { ImageButtonClick(); }));
    connect(ui->CalendarButton, &DatePicker::dateChosen, this,
            [this](const QDate &date) { runGuarded([&] { CalendarButtonDateChosen(date); }); });
    // The navigator performs a button only when this returns true (see DBNavigator1BeforeAction).
    ui->DBNavigator1->setBeforeAction([this](DBNavigator::Button button) { return DBNavigator1BeforeAction(button); });
    connect(m_nameReading, &TCompoString::OnCompositionStr, this,
            [this](QObject *sender, const QString &value) { runGuarded([&] { CompoString1CompositionStr(sender, value); }); });
    connect(ui->KazokuDBGrid, &TDBGridKana::OnCompositionStr, this,
            [this](QObject *sender, const QString &value) { runGuarded([&] { KazokuDBGridCompositionStr(sender, value); }); });
    // Not guarded, unlike the composition handlers above.
    connect(ui->KazokuDBGrid, &DBGrid::columnEnter, this, [this](int column) { KazokuDBGridColEnter(column); });
}

// ------------------------------------------------------------------------------------------ showing

void KokyakuForm::showCard()
{
    // Each showing starts on the card panel, even if the family panel was left open; exec blocks
    // until the dialog closes.
    hideFamilyPanel();
    exec();
}

void KokyakuForm::hideFamilyPanel()
{
    // Only when the family panel was shown; each step is guarded on its own, so a failure to
    // settle the row still closes the relations table that KazokuButtonClick opened.
    if (m_familyShown) {
        // A family row left open is settled as moving away would: posted when typed into, else dropped.
        runGuarded([this] { m_module.KazokuTable()->checkBrowseMode(); });
        runGuarded([this] { m_module.ZokugaraTable()->close(); });
    }
    m_familyShown = false;
    ui->KazokuPanel->hide();
    ui->CardPanel->show();
    // The navigator returns to the customers in every case, so it never stays on the family after
    // the panel goes.
    ui->DBNavigator1->setDataSource(m_module.KokyakuDataSource());
}

db::Table *KokyakuForm::currentTable() const
{
    // Same switch as kitTable, for callers that need only the table.
    return m_familyShown ? m_module.KazokuTable() : m_module.KokyakuTable();
}

RecordFormKit::Table KokyakuForm::kitTable() const
{
    return m_familyShown ? familyTable() : customerTable();
}

RecordFormKit::Table KokyakuForm::customerTable() const
{
    // The customer record is posted only after checkRequired passes.
    return {m_module.KokyakuTable(), [this] { return checkRequired(); }, false};
}

RecordFormKit::Table KokyakuForm::familyTable() const
{
    // A family row is posted when it was typed into; an untouched new row disappears.
    return {m_module.KazokuTable(), {}, true};
}

void KokyakuForm::setVisible(bool visible)
{
    // The controls that waited while the card was hidden take the current record before it shows.
    if (visible)
        FieldDataLink::loadWaiting(this);
    // Loading happens before QDialog shows the card, so showEvent and FormActivate already see the
    // current record.
    QDialog::setVisible(visible);
}

void KokyakuForm::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Runs after the base class so the card is visible when focus is set on the name edit.
    FormActivate();
}

void KokyakuForm::FormActivate()
{
    db::Table *customers = m_module.KokyakuTable();
    // Panels of the kit's status bar get the record count and whether the customer is being
    // edited.
    m_kit->showCount(*customers);
    m_kit->showEditing(formrules::isEditing(customers));
    ui->DBNavigator1->setDataSource(m_module.KokyakuDataSource());
    ui->NameDBEdit->setFocus(Qt::OtherFocusReason);
}

// --------------------------------------------------------------------------------------------- keys

void KokyakuForm::keyPressEvent(QKeyEvent *event)
{
    // Escape reverts a control; it never closes the card (closing asks about the record).
    if (event->key() == Qt::Key_Escape) {
        // Accepting Escape keeps QDialog::keyPressEvent from calling reject.
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

bool KokyakuForm::checkRequired() const
{
    // The checks short-circuit: with an empty name, the address is not examined.
    return formrules::requireFilled(ui->NameDBEdit, ui->NameLabel->text())
        && formrules::requireFilled(ui->Address1DBEdit, ui->Address1Label->text());
}

bool KokyakuForm::postCustomerFirst()
{
    // Goes through customerTable, so the required-field check runs again inside the save.
    return m_kit->save(customerTable());
}

// ------------------------------------------------------------------------------------------ closing

void KokyakuForm::CloseButtonClick()
{
    // QDialog's close event calls reject, so this goes through closeQuery as well.
    close();
}

void KokyakuForm::reject()
{
    // When the customer cannot be settled, the dialog stays open.
    if (closeQuery())
        QDialog::reject();
}

bool KokyakuForm::closeQuery()
{
    // Only the customer is examined: a family row is settled when its panel is hidden.
    return m_kit->settle(customerTable());
}

// ------------------------------------------------------------------------------------- the commands

void KokyakuForm::GenButtonClick()
{
    registerVehicle(windows::VehiclePage::Gen);
}

void KokyakuForm::JitenButtonClick()
{
    registerVehicle(windows::VehiclePage::Jiten);
}

void KokyakuForm::KentukiButtonClick()
{
    registerVehicle(windows::VehiclePage::Kentuki);
}

// Returns without doing anything when name or address is empty or the customer cannot be posted.
void KokyakuForm::registerVehicle(windows::VehiclePage page)
{
    if (!checkRequired())
        return;
    forms::setActiveFormName(kKokyakuForm);
    if (!postCustomerFirst())
        return;
    // Without the card there is nobody to fill a new vehicle record in, so none is appended.
    if (!windows::has(windows::Window::VehicleCard)) {
        // The vehicle card is opened even without the card, with the page, but no vehicle record
        // is appended.
        windows::open(windows::Window::VehicleCard, {page, {}});
        return;
    }
    // Gen uses BikeTable, Jiten BICYCLETable, and any other page, that is Kentuki, BigBikeTable.
    db::Table *vehicles = page == windows::VehiclePage::Gen     ? m_module.BikeTable()
                        : page == windows::VehiclePage::Jiten   ? m_module.BICYCLETable()
                                                                : m_module.BigBikeTable();
    // Read after the post, so the new vehicle gets the saved customer's ID.
    const qint32 id = m_module.KokyakuTable()->fieldByName(QStringLiteral("ID"))->asInteger();
    vehicles->append();
    vehicles->fieldByName(QStringLiteral("ID"))->setAsInteger(id);
    windows::open(windows::Window::VehicleCard, {page, {}});
    // Set again after the vehicle card is opened; FormActivate then refreshes count, editing
    // state, navigator and focus.
    forms::setActiveFormName(kKokyakuForm);
    FormActivate();
}

void KokyakuForm::KazokuButtonClick()
{
    // The customer is settled rather than saved before the family is shown, as for closing.
    if (!checkRequired() || !m_kit->settle(customerTable()))
        return;
    // Opened for the grid's relation column; hideFamilyPanel closes it.
    m_module.ZokugaraTable()->open();
    // Set before the navigator switches, so that kitTable already returns the family table.
    m_familyShown = true;
    ui->CardPanel->hide();
    ui->KazokuPanel->show();
    ui->DBNavigator1->setDataSource(m_module.KazokuDataSource());
    ui->KazokuDBGrid->setFocus(Qt::OtherFocusReason);
    // Starts on the last family row with the name column selected.
    m_module.KazokuTable()->last();
    ui->KazokuDBGrid->setSelectedIndex(familygrid::kNameColumn);
    m_kit->showEditing(false);
}

void KokyakuForm::KazokuCloseButtonClick()
{
    // When the family row cannot be settled, the panel stays open.
    if (!m_kit->settle(familyTable()))
        return;
    hideFamilyPanel();
    m_kit->showEditing(false);
    ui->NameDBEdit->setFocus(Qt::OtherFocusReason);
}

void KokyakuForm::InfoButtonClick()
{
    if (!checkRequired() || !postCustomerFirst())
        return;
    // Taken from the edit before the table is moved, to give the interest window its caption.
    const QString name = ui->NameDBEdit->text();
    if (!windows::has(windows::Window::InterestFlags)) {
        windows::open(windows::Window::InterestFlags, {{}, name});
        return;
    }
    db::Table *info = m_module.InfoTable();
    // The ID comes from the edit's text; toInt gives 0 when the text is not a number.
    if (info->locate(QStringLiteral("ID"), ui->IDDBEdit->text().toInt()))
        info->edit();
    else
        info->append(); // takes the ID through its link to the customers
    windows::open(windows::Window::InterestFlags, {{}, name});
    FormActivate();
}

void KokyakuForm::ImageButtonClick()
{
    // Same checks as the vehicle and interest commands.
    if (!checkRequired() || !postCustomerFirst())
        return;
    db::Table *customers = m_module.KokyakuTable();
    const QString name = customers->fieldByName(QStringLiteral("NAME"))->asString();
    if (!windows::has(windows::Window::Picture)) {
        windows::open(windows::Window::Picture, {{}, name});
        return;
    }
    db::Table *pictures = m_module.IDImageTable();
    // IDImageTable is opened only for this command and closed below on every path.
    try {
        pictures->open();
        if (pictures->locate(QStringLiteral("ID"), customers->fieldByName(QStringLiteral("ID"))->asInteger()))
            pictures->edit();
        else
            pictures->append();
        windows::open(windows::Window::Picture, {{}, name});
    } catch (const Abort &) {
    } catch (const std::exception &) {
        // An Abort is dropped without a message; any other std::exception shows this one.
        msg::error(QStringLiteral("フォームが開きません."));
    }
    // Guarded so that a failing close still lets FormActivate run.
    runGuarded([pictures] { pictures->close(); });
    FormActivate();
}

void KokyakuForm::CalendarButtonDateChosen(const QDate &date)
{
    db::Table *customers = m_module.KokyakuTable();
    // A chosen date is refused unless the customer is being edited; then it sets RGIST_DATE.
    if (!customers->isEditing()) {
        m_kit->refuseNotEditing();
        return;
    }
    customers->fieldByName(QStringLiteral("RGIST_DATE"))->setAsDate(date);
}

bool KokyakuForm::DBNavigator1BeforeAction(DBNavigator::Button button)
{
    // Every button passes while the family is shown or the customer is not being edited.
    if (m_familyShown || !m_module.KokyakuTable()->isEditing())
        return true;
    // Delete and Cancel pass without the check because they do not keep the record; any other
    // button, for example Next on a customer being edited with an empty name, is stopped by
    // checkRequired.
    if (button == DBNavigator::Delete || button == DBNavigator::Cancel)
        return true;
    return checkRequired();
}

// ------------------------------------------------------------------------------ input-method readings

void KokyakuForm::CompoString1CompositionStr(QObject *, const QString &value)
{
    db::Table *customers = m_module.KokyakuTable();
    if (!customers->isEditing())
        return; // the typed text itself is refused outside edit mode
    // familygrid::appendReading adds the composed reading to the current customer record.
    familygrid::appendReading(*customers, value);
}

void KokyakuForm::KazokuDBGridCompositionStr(QObject *, const QString &value)
{
    db::Table *family = m_module.KazokuTable();
    // Readings are taken only for the name column of a family row being edited.
    if (ui->KazokuDBGrid->selectedIndex() != familygrid::kNameColumn || !family->isEditing())
        return;
    familygrid::appendReading(*family, value);
}

void KokyakuForm::KazokuDBGridColEnter(int column)
{
    // The grid, the family table and the entered column go to familygrid::columnEntered unchanged.
    familygrid::columnEntered(ui->KazokuDBGrid, *m_module.KazokuTable(), column);
}
