#include "bikeregistform.h"
#include "ui_bikeregistform.h"

#include "bikemodule.h"
#include "commandguard.h"
#include "datalink.h"
#include "dbcontrols.h"
#include "focusmanager.h"
#include "formregistration.h"
#include "formrules.h"
#include "formsite.h"
#include "help.h"
#include "hintdisplay.h"
#include "insurancejump.h"
#include "messages.h"
#include "shopcarddata.h"
#include "statustexts.h"

#include "datasource.h"
#include "field.h"
#include "table.h"

#include <QAbstractItemView>
#include <QFocusEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QScopeGuard>
#include <QSignalBlocker>
#include <QTimer>

namespace {

const QString kBikeRegistForm = QStringLiteral("BikeRegistForm");
const QString kVehicleNumber = QStringLiteral("SYARYOU_NO");

constexpr int kGen = 0;
constexpr int kJiten = 1;
constexpr int kKentuki = 2;

// Width of an edit that holds the given number of half-width characters.
int widthForChars(const QWidget *widget, int chars)
{
    return widget->fontMetrics().horizontalAdvance(QString(chars, QLatin1Char('0'))) + 14;
}

bool isLowerAsciiLetter(QChar c)
{
    return c >= QLatin1Char('a') && c <= QLatin1Char('z');
}

bool isLowerAsciiLetter(const QKeyEvent *event)
{
    if (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
        return false;
    const QString text = event->text();
    return text.size() == 1 && isLowerAsciiLetter(text.at(0));
}

// The text with its ASCII letters in capitals; other characters (full-width letters among them) as they are.
QString upperAsciiLetters(QString text)
{
    for (QChar &c : text) {
        if (isLowerAsciiLetter(c))
            c = QChar(c.unicode() - 'a' + 'A');
    }
    return text;
}

} // namespace

BikeRegistForm::BikeRegistForm(BikeModule &module, QWidget *parent)
    : QDialog(parent)
    , ui(std::make_unique<Ui::BikeRegistForm>())
    , m_module(module)
{
    ui->setupUi(this);
    setObjectName(kBikeRegistForm);
    // Made at start and shown now and then: while hidden, its controls do not follow every move of the
    // browsers over the same table; they load when the card is shown.
    FieldDataLink::loadOnlyWhenShown(this);
    m_kit = new RecordFormKit(this, ui->StatusBar1);
    m_kit->setCurrentTable([this] { return kitTable(); });
    m_kit->setPageKeysMoveRecords(true);
    m_kit->setKeyHandler([this](QKeyEvent *event, QWidget *target) { return FormKeyPress(event, target); });
    m_kit->focusManager()->setCommitHandler([this](QInputMethodEvent *event, QWidget *) { FormInputCommit(event); });
    m_registration = std::make_unique<FormRegistration>(module, kBikeRegistForm, this, ui->StatusBar1);
    m_registration->setMakerListRefresh([this] { clearMakerLists(); });
    HintDisplay::install();
    setUpPages();
    setUpControls();
    drawCaptions();
    setUpHints();
    wireHandlers();
    ui->PageControl1->setCurrentIndex(kGen);
}

BikeRegistForm::~BikeRegistForm() = default;

void BikeRegistForm::setUpPages()
{
    const QString motorMakers = QStringLiteral("AGN_GOODS ='バイク'");
    m_pages = {
        {ui->GenTabSheet, m_module.BikeTable(), m_module.BikeDataSource(), ui->SYARYOU_NO, ui->BikeComboBox, motorMakers,
         true, true, genHelpContext, {{ui->SYARYOU_NO, ui->GenSyaryouLabel->text()}, {ui->BikeTOUROKU_DATE, ui->GenTourokuDateLabel->text()}}},
        {ui->JitenTabSheet, m_module.BICYCLETable(), m_module.BICYCLEDataSource(), ui->TOUROKU_NO, ui->BicycleComboBox,
         QStringLiteral("AGN_GOODS ='自転車*'"), false, false, jitenHelpContext,
         {{ui->TOUROKU_NO, ui->JitenTourokuNoLabel->text()}, {ui->BicycleSYATAI_NO, ui->JitenSyataiLabel->text()},
          {ui->BicycleTOUROKU_DATE, ui->JitenTourokuDateLabel->text()}}},
        {ui->KentukiTabSheet, m_module.BigBikeTable(), m_module.BigBikeDataSource(), ui->BIG_SYARYOU_NO,
         ui->BigBikeComboBox, motorMakers, true, true, kentukiHelpContext,
         {{ui->BIG_SYARYOU_NO, ui->KentukiSyaryouLabel->text()}, {ui->BIG_SYATAI_NO, ui->KentukiSyataiLabel->text()},
          {ui->BIG_TOUROKU_DATE, ui->KentukiTourokuDateLabel->text()}}},
    };
}

void BikeRegistForm::setUpControls()
{
    const struct {
        DBEdit *edit;
        db::DataSource *source;
        const char *field;
        InputMode mode;
        int chars; // 0: stretches
    } edits[] = {
        {ui->SYARYOU_NO, m_module.BikeDataSource(), "SYARYOU_NO", InputMode::Hiragana, 0},
        {ui->SYASEKI_NO, m_module.BikeDataSource(), "SYASEKI_NO", InputMode::HalfKatakana, 0},
        {ui->BikeSYATAI_NO, m_module.BikeDataSource(), "SYATAI_NO", InputMode::Off, 0},
        {ui->BikeTOUROKU_DATE, m_module.BikeDataSource(), "TOUROKU_DATE", InputMode::Off, 12},
        {ui->BikeSHAMEI, m_module.BikeDataSource(), "SHAMEI", InputMode::Hiragana, 0},
        {ui->BikeCOLOR, m_module.BikeDataSource(), "COLOR", InputMode::Hiragana, 0},
        {ui->BikeID, m_module.BikeDataSource(), "ID", InputMode::Off, 10},
        {ui->TOUROKU_NO, m_module.BICYCLEDataSource(), "TOUROKU_NO", InputMode::HalfKatakana, 0},
        {ui->BicycleSYATAI_NO, m_module.BICYCLEDataSource(), "SYATAI_NO", InputMode::Off, 0},
        {ui->BicycleTOUROKU_DATE, m_module.BICYCLEDataSource(), "TOUROKU_DATE", InputMode::Off, 12},
        {ui->BicycleID, m_module.BICYCLEDataSource(), "ID", InputMode::Off, 10},
        {ui->BicycleSHAMEI, m_module.BICYCLEDataSource(), "SHAMEI", InputMode::Hiragana, 0},
        {ui->BicycleCOLOR, m_module.BICYCLEDataSource(), "COLOR", InputMode::Hiragana, 0},
        {ui->BIG_SYARYOU_NO, m_module.BigBikeDataSource(), "SYARYOU_NO", InputMode::Hiragana, 0},
        {ui->BIG_TOUROKU_DATE, m_module.BigBikeDataSource(), "TOUROKU_DATE", InputMode::Off, 12},
        {ui->START_YEAR_MON, m_module.BigBikeDataSource(), "START_YEAR_MON", InputMode::Off, 12},
        {ui->BIG_SYATAI_NO, m_module.BigBikeDataSource(), "SYATAI_NO", InputMode::Off, 0},
        {ui->BIG_SHAMEI, m_module.BigBikeDataSource(), "SHAMEI", InputMode::Hiragana, 0},
        {ui->E_KEISIKI, m_module.BigBikeDataSource(), "E_KEISIKI", InputMode::Off, 0},
        {ui->SYAKEN_DATE, m_module.BigBikeDataSource(), "SYAKEN_DATE", InputMode::Off, 12},
        {ui->HAISYA_DATE, m_module.BigBikeDataSource(), "HAISYA_DATE", InputMode::Off, 12},
        {ui->BIG_ID, m_module.BigBikeDataSource(), "ID", InputMode::Off, 10},
    };
    for (const auto &e : edits) {
        e.edit->setDataSource(e.source);
        e.edit->setDataField(QString::fromLatin1(e.field));
        e.edit->setInputMode(e.mode);
        if (e.chars > 0)
            e.edit->setFixedWidth(widthForChars(e.edit, e.chars));
    }

    const struct {
        DBComboBox *combo;
        db::DataSource *source;
    } makers[] = {{ui->BikeComboBox, m_module.BikeDataSource()},
                  {ui->BicycleComboBox, m_module.BICYCLEDataSource()},
                  {ui->BigBikeComboBox, m_module.BigBikeDataSource()}};
    for (const auto &m : makers) {
        m.combo->setDataSource(m.source);
        m.combo->setDataField(QStringLiteral("MAKER"));
        m.combo->setInputMode(InputMode::Hiragana);
        m.combo->installEventFilter(this);
    }

    ui->BikeSyasyubetuRadioGroup->setDataSource(m_module.BikeDataSource());
    ui->BikeSyasyubetuRadioGroup->setDataField(QStringLiteral("SYASYUBETU"));
    ui->BikeSyasyubetuRadioGroup->setItems({QStringLiteral("単車型"), QStringLiteral("ｽｸｰﾀｰ型"), QStringLiteral("その他")}, {}, 3);
    ui->BikeSinkosyaRadioGroup->setDataSource(m_module.BikeDataSource());
    ui->BikeSinkosyaRadioGroup->setDataField(QStringLiteral("SINKOSYA"));
    ui->BikeSinkosyaRadioGroup->setItems({QStringLiteral("新車"), QStringLiteral("中古")}, {}, 2);
    // The fourth body type is shown in half-width and stored in full-width katakana.
    ui->BicycleSyasyubetuRadioGroup->setDataSource(m_module.BICYCLEDataSource());
    ui->BicycleSyasyubetuRadioGroup->setDataField(QStringLiteral("SYASHUBETU"));
    ui->BicycleSyasyubetuRadioGroup->setItems(
        {QStringLiteral("実用"), QStringLiteral("婦人"), QStringLiteral("軽快"), QStringLiteral("ｽﾎﾟｰﾂ"),
         QStringLiteral("ミ ニ"), QStringLiteral("子供"), QStringLiteral("その他")},
        {QStringLiteral("実用"), QStringLiteral("婦人"), QStringLiteral("軽快"), QStringLiteral("スポーツ"),
         QStringLiteral("ミ ニ"), QStringLiteral("子供"), QStringLiteral("その他")},
        7);
    // The browser's pick list stores these two as they are shown there; the card shows them as well.
    ui->BicycleSyasyubetuRadioGroup->addSpelling(3, QStringLiteral("ｽﾎﾟｰﾂ"));
    ui->BicycleSyasyubetuRadioGroup->addSpelling(4, QStringLiteral("ミニ"));

    // The owner of the vehicle on show, through the customer view slaved to each vehicle table.
    const struct {
        DBText *text;
        db::DataSource *source;
        const char *field;
        int chars; // the width of the cell: the field's size, the era date's text
    } owners[] = {
        {ui->GenAddress1Text, m_module.KokyaBikeDataSource(), "ADDRESS1", 60},
        {ui->GenAddress2Text, m_module.KokyaBikeDataSource(), "ADDRESS2", 40},
        {ui->GenKanaText, m_module.KokyaBikeDataSource(), "KANA", 32},
        {ui->GenNameText, m_module.KokyaBikeDataSource(), "NAME", 32},
        {ui->GenTelText, m_module.KokyaBikeDataSource(), "TEL", 12},
        {ui->JitenAddress1Text, m_module.KokyaBEDataSource(), "ADDRESS1", 60},
        {ui->JitenAddress2Text, m_module.KokyaBEDataSource(), "ADDRESS2", 40},
        {ui->JitenKanaText, m_module.KokyaBEDataSource(), "KANA", 32},
        {ui->JitenNameText, m_module.KokyaBEDataSource(), "NAME", 32},
        {ui->JitenTelText, m_module.KokyaBEDataSource(), "TEL", 12},
        {ui->KentukiNameText, m_module.BigBikeKokyaDataSource(), "NAME", 32},
        {ui->KentukiAddress1Text, m_module.BigBikeKokyaDataSource(), "ADDRESS1", 60},
        {ui->KentukiAddress2Text, m_module.BigBikeKokyaDataSource(), "ADDRESS2", 40},
        {ui->HokenEndText, m_module.HokenDataSource(), "HOKEN_END", 14},
    };
    // The cells keep their size whatever record they show: a move to another vehicle changes their
    // texts without laying out the card again.
    for (const auto &o : owners) {
        o.text->setDataSource(o.source);
        o.text->setDataField(QString::fromLatin1(o.field));
        o.text->setHintChars(o.chars);
    }

    ui->DBNavigator1->setDataSource(m_module.BikeDataSource());
    ui->StatusBar1->setPanelWidths({-1, 50, 90});

    // The drawn card: ruled cells with the printed captions on a tinted ground. The caption labels take
    // their size from this style before their frame draws them in their place (drawCaptions).
    setStyleSheet(QStringLiteral(
        "QFrame[cardFrame=\"true\"] { border: 2px solid #6b4a2b; background: #fffdf4; }"
        "QLabel[cardCell=\"true\"] { border: 1px solid #6b4a2b; background: #f4ead2; padding: 3px 8px; }"
        "DBText[valueCell=\"true\"] { border: 1px solid #6b4a2b; background: white; padding: 3px 6px; }"
        "QLineEdit, QComboBox { margin: 2px; }"));
    for (QLabel *title : {ui->GenTitleLabel, ui->JitenTitleLabel, ui->KentukiTitleLabel}) {
        QFont font = title->font();
        font.setPointSizeF(font.pointSizeF() * 1.5);
        font.setBold(true);
        title->setFont(font);
    }
    for (QGridLayout *grid : {ui->GenGrid, ui->JitenGrid, ui->KentukiGrid}) {
        grid->setColumnStretch(1, 1);
        grid->setColumnStretch(3, 1);
    }
}

void BikeRegistForm::drawCaptions()
{
    // The printed captions of the card are drawn by their frame: each showing of the card then shows
    // and lays out only its controls. The caption labels are deleted; the required fields keep their
    // captions' texts (setUpPages).
    for (CaptionFrame *frame : {ui->GenCardFrame, ui->JitenCardFrame, ui->KentukiCardFrame}) {
        frame->setCaptionStyle(QColor(0x6b, 0x4a, 0x2b), QColor(0xf4, 0xea, 0xd2));
        const QList<QLabel *> labels = frame->findChildren<QLabel *>(Qt::FindDirectChildrenOnly);
        for (QLabel *label : labels) {
            if (label->property("cardCell").toBool())
                frame->drawInstead(label);
        }
    }
}

void BikeRegistForm::setUpHints()
{
    const QString dateHint = QStringLiteral("平成なら Ｈ　を付けて　例 H5/10/10 と入力");
    for (QWidget *date : {ui->BikeTOUROKU_DATE, ui->BicycleTOUROKU_DATE, ui->BIG_TOUROKU_DATE, ui->SYAKEN_DATE, ui->HAISYA_DATE})
        HintDisplay::setHint(date, dateHint, true);
    HintDisplay::setHint(ui->START_YEAR_MON, QStringLiteral("昭和は Ｓ 平成は Ｈ を頭に付けて　H5/10 と入力して下さい"), true);
}

void BikeRegistForm::wireHandlers()
{
    connect(ui->PageControl1, &QTabWidget::currentChanged, this,
            [this](int index) { runGuarded([&] { PageControl1Change(index); }); });
    connect(ui->CloseButton, &QPushButton::clicked, this, [this] { CloseButtonClick(); });
    connect(ui->HokenButton, &QPushButton::clicked, this, guarded([this] { HokenButtonClick(); }));
    ui->DBNavigator1->setBeforeAction([this](DBNavigator::Button button) { return DBNavigator1BeforeAction(button); });
    connect(ui->DBNavigator1, &DBNavigator::clicked, this, [this](DBNavigator::Button button) { DBNavigator1Click(button); });
}

// ------------------------------------------------------------------------------------------ showing

bool BikeRegistForm::showPage(const windows::Request &request)
{
    const forms::ActiveFormScope active(forms::activeFormName());
    selectPage(request.page);
    exec();
    return true;
}

void BikeRegistForm::selectPage(windows::VehiclePage page)
{
    int index = m_pageIndex;
    switch (page) {
    case windows::VehiclePage::Gen: index = kGen; break;
    case windows::VehiclePage::Jiten: index = kJiten; break;
    case windows::VehiclePage::Kentuki: index = kKentuki; break;
    case windows::VehiclePage::Current: break;
    }
    m_pageIndex = index;
    const QSignalBlocker block(ui->PageControl1);
    ui->PageControl1->setCurrentIndex(index);
}

windows::VehiclePage BikeRegistForm::currentPage() const
{
    switch (m_pageIndex) {
    case kJiten: return windows::VehiclePage::Jiten;
    case kKentuki: return windows::VehiclePage::Kentuki;
    default: return windows::VehiclePage::Gen;
    }
}

db::Table *BikeRegistForm::currentTable() const
{
    return current().table;
}

void BikeRegistForm::setVisible(bool visible)
{
    // The controls that waited while the card was hidden take the current record before it shows.
    if (visible)
        FieldDataLink::loadWaiting(this);
    QDialog::setVisible(visible);
}

void BikeRegistForm::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Centred on its first showing; afterwards the card comes back where it was, without looking for
    // its place again.
    setAttribute(Qt::WA_Moved, true);
    runGuarded([this] { FormActivate(); });
}

void BikeRegistForm::FormActivate()
{
    forms::setActiveFormName(kBikeRegistForm);
    runGuarded([this] { showShopData(); });
    setUpPage(true);
}

void BikeRegistForm::showShopData()
{
    const ShopCardData shop = ShopCardData::read();
    for (QLabel *company : {ui->GenCompanyText, ui->JitenCompanyText})
        company->setText(shop.company);
    for (QLabel *address : {ui->GenAddressText, ui->JitenAddressText})
        address->setText(shop.address);
    for (QLabel *number : {ui->GenSeiriNoText, ui->JitenSeiriNoText})
        number->setText(shop.seiriNo);
    for (QLabel *area : {ui->GenSyasekiAreaText, ui->JitenSyasekiAreaText})
        area->setText(shop.syasekiArea);
}

void BikeRegistForm::setUpPage(bool activation)
{
    const Page &p = current();
    if (p.insurance) {
        // An insurance record belongs to its vehicle through the vehicle number alone.
        db::Table *hoken = m_module.HokenTable();
        if (hoken->masterSource() != p.source || hoken->masterFields() != kVehicleNumber)
            hoken->setMasterSource(p.source, kVehicleNumber);
        if (hoken->indexFieldNames() != kVehicleNumber)
            hoken->setIndexFieldNames(kVehicleNumber);
        if (activation && !hoken->isOpen())
            hoken->open();
    }
    // The navigator follows its source by itself: it is bound again only for another page's table.
    if (ui->DBNavigator1->dataSource() != p.source)
        ui->DBNavigator1->setDataSource(p.source);
    m_kit->showCount(*p.table);
    ui->HokenPanel->setVisible(p.insurance);
    p.firstField->setFocus(Qt::OtherFocusReason);
    if (p.table->isEditing()) {
        m_kit->showEditing(true);
    } else {
        m_kit->showStatus(0, QString());
        m_kit->showEditing(false);
    }
}

// ---------------------------------------------------------------------------------- tables and checks

RecordFormKit::Table BikeRegistForm::kitTable() const
{
    // F9 posts with the data module's checks (which include every vehicle's key).
    return {current().table, {}, false};
}

RecordFormKit::Table BikeRegistForm::checkedTable(int index) const
{
    return {page(index).table, [this, index] { return checkRequired(index); }, false};
}

bool BikeRegistForm::checkRequired(int index) const
{
    for (const Required &r : page(index).required) {
        if (!formrules::requireFilled(r.edit, r.caption))
            return false;
    }
    return true;
}

bool BikeRegistForm::leavePage()
{
    return m_kit->settle(checkedTable(m_pageIndex));
}

// ------------------------------------------------------------------------------------------ closing

void BikeRegistForm::CloseButtonClick()
{
    close();
}

void BikeRegistForm::reject()
{
    if (leavePage())
        QDialog::reject();
}

void BikeRegistForm::keyPressEvent(QKeyEvent *event)
{
    // Escape reverts a control; it never closes the card (closing asks about the record).
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

// --------------------------------------------------------------------------------------------- pages

void BikeRegistForm::PageControl1Change(int index)
{
    if (index == m_pageIndex || index < 0)
        return;
    // The page is left only once the record on it is settled; until then the old page stays on show,
    // so that a refused check can point at its field.
    {
        const QSignalBlocker block(ui->PageControl1);
        ui->PageControl1->setCurrentIndex(m_pageIndex);
    }
    if (!leavePage())
        return;
    {
        const QSignalBlocker block(ui->PageControl1);
        ui->PageControl1->setCurrentIndex(index);
    }
    m_pageIndex = index;
    setUpPage(false);
}

// ----------------------------------------------------------------------------------------- navigator

bool BikeRegistForm::DBNavigator1BeforeAction(DBNavigator::Button button)
{
    if (!current().table->isEditing() || button == DBNavigator::Delete || button == DBNavigator::Cancel)
        return true;
    return checkRequired(m_pageIndex);
}

void BikeRegistForm::DBNavigator1Click(DBNavigator::Button button)
{
    if (button == DBNavigator::Insert) {
        current().firstField->setFocus(Qt::OtherFocusReason);
        return;
    }
    if (button == DBNavigator::Edit) {
        m_kit->showStatus(0, statustexts::endEditPrompt());
        m_kit->showEditing(true);
    } else {
        m_kit->showStatus(0, QString());
        m_kit->showEditing(false);
    }
}

// --------------------------------------------------------------------------------------------- makers

bool BikeRegistForm::eventFilter(QObject *watched, QEvent *event)
{
    // The focus that comes back when the maker list closes is no entry into the box: dropping the list
    // again then would keep it open for good.
    if (event->type() == QEvent::FocusIn && static_cast<QFocusEvent *>(event)->reason() != Qt::PopupFocusReason) {
        if (auto *combo = qobject_cast<DBComboBox *>(watched))
            runGuarded([&] { MakerComboBoxEnter(combo); });
    }
    return QDialog::eventFilter(watched, event);
}

void BikeRegistForm::MakerComboBoxEnter(DBComboBox *combo)
{
    for (const Page &p : std::as_const(m_pages)) {
        if (p.makers != combo)
            continue;
        if (combo->count() == 0)
            fillMakerList(p);
        if (p.table->isEditing()) {
            // Dropped once the focus has settled, so that the list opens over the box that has it.
            QTimer::singleShot(0, combo, [combo] {
                if (combo->hasFocus() && !combo->view()->isVisible())
                    combo->showPopup();
            });
        }
        return;
    }
}

void BikeRegistForm::fillMakerList(const Page &page)
{
    db::Table *makers = m_module.MakerTable();
    QStringList items;
    {
        // The trading-partner form may be showing the makers with a filter and a position of its own.
        const QString filter = makers->filter();
        const bool filtered = makers->isFiltered();
        const int recNo = makers->recNo();
        makers->disableControls();
        const auto restore = qScopeGuard([&] {
            runGuarded([&] {
                makers->setFilter(filter);
                makers->setFiltered(filtered);
                if (recNo > 0 && recNo <= makers->recordCount())
                    makers->setRecNo(recNo);
            });
            makers->enableControls();
        });
        makers->setFilter(page.makerFilter);
        makers->setFiltered(true);
        makers->first();
        const int count = makers->recordCount();
        for (int i = 0; i < count && !makers->eof(); ++i) {
            items.append(makers->fieldByName(QStringLiteral("MAKER"))->asString());
            makers->next();
        }
    }
    if (page.otherMaker)
        items.append(QStringLiteral("その他"));
    page.makers->setItems(items);
}

void BikeRegistForm::clearMakerLists()
{
    for (const Page &p : std::as_const(m_pages))
        p.makers->setItems({});
}

// ----------------------------------------------------------------------------------------------- keys

bool BikeRegistForm::FormKeyPress(QKeyEvent *event, QWidget *target)
{
    if (event->type() == QEvent::KeyPress && event->key() == Qt::Key_F1
        && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
        runGuarded([&] { help::showContext(helpContextOf(target)); });
        return true;
    }
    // Letters are entered in capitals on every field of the card; outside edit mode the kit refuses the
    // key as it refuses any other.
    if (event->type() == QEvent::KeyPress && isLowerAsciiLetter(event) && formrules::isEditing(currentTable())) {
        const QString upper = event->text().toUpper();
        FocusManager::sendKey(target, Qt::Key_A + (upper.at(0).unicode() - 'A'), upper,
                              event->modifiers() | Qt::ShiftModifier);
        return true;
    }
    return false;
}

void BikeRegistForm::FormInputCommit(QInputMethodEvent *event)
{
    // Letters that the input method commits are capitals too, as typed ones are. Outside edit mode the
    // edits are read-only and take no text.
    if (!formrules::isEditing(currentTable()))
        return;
    const QString upper = upperAsciiLetters(event->commitString());
    if (upper != event->commitString())
        event->setCommitString(upper, event->replacementStart(), event->replacementLength());
}

int BikeRegistForm::helpContextOf(const QWidget *control) const
{
    for (const Page &p : m_pages) {
        if (control && (control == p.sheet || p.sheet->isAncestorOf(control)))
            return p.helpContext;
    }
    return helpContext;
}

// ------------------------------------------------------------------------------------------ insurance

void BikeRegistForm::HokenButtonClick()
{
    const Page &p = current();
    if (!p.insurance)
        return;
    if (p.table->isEditing())
        p.table->post();
    // The certificate belongs to the vehicle through its number: without one there is nothing to link.
    const QString vehicleNumber = p.table->isEmpty() ? QString() : p.table->fieldByName(kVehicleNumber)->asString();
    if (vehicleNumber.isEmpty()) {
        formrules::requireFilled(p.required.first().edit, p.required.first().caption);
        return;
    }
    insurancejump::open(m_module, p.source, insurancejump::WhenMissing::Insert);
}
