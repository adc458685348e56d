/*
 * Shows one HokenTable record as an insurance certificate dialog for BikeModule. The constructor
 * binds the six edits and the insurer combo to HokenDataSource, sends a bare F1 to context help
 * through FocusManager and registers the form with the module. Each showing runs FormActivate,
 * which binds the owner texts to the customer source that matches HokenTable's current master. OK
 * checks the four required fields in order, then posts and accepts; Delete asks twice, then
 * deletes and accepts. Every path through reject cancels a pending edit before the dialog closes.
 */
#include "hokenform.h"
#include "ui_hokenform.h"

#include "bikemodule.h"
#include "commandguard.h"
#include "focusmanager.h"
#include "formregistration.h"
#include "formrules.h"
#include "help.h"
#include "hintdisplay.h"
#include "messages.h"

#include "datasource.h"
#include "table.h"

#include <QAbstractItemView>
#include <QKeyEvent>
#include <QTimer>

namespace {

const QString kHokenForm = QStringLiteral("HokenForm");

// Returns the width of a run of `chars` zero digits in the widget's own font, plus a constant 14
// pixels; for example, chars 12 measures "000000000000" and adds 14.
int widthForChars(const QWidget *widget, int chars)
{
    return widget->fontMetrics().horizontalAdvance(QString(chars, QLatin1Char('0'))) + 14;
}

} // namespace

HokenForm::HokenForm(BikeModule &module, QWidget *parent)
    : QDialog(parent)
    , ui(std::make_unique<Ui::HokenForm>())
    , m_module(module)
{
    ui->setupUi(this);
    setObjectName(kHokenForm);
    m_focus = new FocusManager(this);
    m_focus->setShiftEnterMovesBack(true);
    // Takes only F1 with no modifier other than the keypad flag. Returning false for any other key
    // leaves it to the manager's usual handling.
    m_focus->setKeyHandler([](QKeyEvent *event, QWidget *) {
        if (event->key() != Qt::Key_F1 || (event->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
            return false;
        runGuarded([] { help::showContext(helpContext); });
        return true;
    });
    // The data module points at the field of a refused value here; this form has no status bar.
    m_registration = std::make_unique<FormRegistration>(module, kHokenForm, this, nullptr);
    // The hint display is installed before setUpHints attaches hints to the edits.
    HintDisplay::install();
    setUpControls();
    setUpHints();
    wireHandlers();
    // Deleting is for a certificate that exists; a new one can only be registered or cancelled.
    ui->DeleteButton->setEnabled(m_module.HokenTable()->state() == db::DatasetState::Edit);
}

// Defined here, where Ui::HokenForm and FormRegistration are complete types, so that their
// unique_ptrs can be destroyed.
HokenForm::~HokenForm() = default;

void HokenForm::setUpControls()
{
    // Each row binds one edit to a HokenTable field. Rows marked read-only (vehicle number and
    // body number, which come from the vehicle) also take focus only by a click and are skipped by
    // FocusManager's key navigation.
    db::DataSource *hoken = m_module.HokenDataSource();
    const struct {
        DBEdit *edit;
        const char *field;
        bool readOnly;
        int chars;
    } edits[] = {
        {ui->SHOUMEI_NO, "SHOUMEI_NO", false, 14}, {ui->CONT_DATE, "CONT_DATE", false, 12},
        {ui->SYARYOU_NO, "SYARYOU_NO", true, 18},  {ui->SYATAI_NO, "SYATAI_NO", true, 16},
        {ui->HOKEN_START, "HOKEN_START", false, 12}, {ui->HOKEN_END, "HOKEN_END", false, 12},
    };
    for (const auto &e : edits) {
        e.edit->setDataSource(hoken);
        e.edit->setDataField(QString::fromLatin1(e.field));
        e.edit->setAlwaysReadOnly(e.readOnly);
        e.edit->setInputMode(InputMode::Off);
        e.edit->setFixedWidth(widthForChars(e.edit, e.chars));
        if (e.readOnly) {
            e.edit->setFocusPolicy(Qt::ClickFocus);
            FocusManager::skip(e.edit);
        }
    }
    ui->HC_CODE->setDataSource(hoken);
    ui->HC_CODE->setDataField(QStringLiteral("HC_CODE"));
    // The list comes from the insurer source; insurancejump::open opens that table before the form
    // is shown.
    ui->HC_CODE->setListSource(m_module.HoKenConpDataSource(), QStringLiteral("HC_CODE"), QStringLiteral("H_CONPANY"));
    // The combo's focus events pass through eventFilter below, which drops the list down on entry.
    ui->HC_CODE->installEventFilter(this);

    // Apart from the last rule, these rules apply only to widgets whose cardFrame, cardCell or
    // valueCell property is true.
    setStyleSheet(QStringLiteral(
        "QFrame[cardFrame=\"true\"] { border: 2px solid #2b4a6b; background: #f7fbff; }"
        "QLabel[cardCell=\"true\"] { border: 1px solid #2b4a6b; background: #e2ecf6; padding: 3px 8px; }"
        "DBText[valueCell=\"true\"] { border: 1px solid #2b4a6b; background: white; padding: 3px 6px; }"
        "QLineEdit, QComboBox { margin: 2px; }"));
    QFont font = ui->TitleLabel->font();
    font.setPointSizeF(font.pointSizeF() * 1.4);
    font.setBold(true);
    ui->TitleLabel->setFont(font);
    // Only columns 1 and 3 take the spare width, so columns 0 and 2 keep their natural width.
    ui->CertificateGrid->setColumnStretch(1, 1);
    ui->CertificateGrid->setColumnStretch(3, 1);
}

void HokenForm::setUpHints()
{
    HintDisplay::setHint(ui->SHOUMEI_NO, QStringLiteral("証明書番号を記入下さい。"), true);
    HintDisplay::setHint(ui->CONT_DATE,
                         QStringLiteral("契約更新日を記入ください。年号が平成なら H10/10/10と　を指定します。"), true);
}

void HokenForm::wireHandlers()
{
    // Each button handler is wrapped by guarded, like the other entry points of the form.
    connect(ui->OKButton, &QPushButton::clicked, this, guarded([this] { OKButtonClick(); }));
    connect(ui->DeleteButton, &QPushButton::clicked, this, guarded([this] { DeleteButtonClick(); }));
    connect(ui->CancelButton, &QPushButton::clicked, this, guarded([this] { CancelButtonClick(); }));
}

void HokenForm::showEvent(QShowEvent *event)
{
    // Runs on every showing, after the base class has made the dialog visible, so the focus call
    // in FormActivate lands on a shown widget.
    QDialog::showEvent(event);
    runGuarded([this] { FormActivate(); });
}

void HokenForm::FormActivate()
{
    // The policy holder is the owner of the vehicle the record is linked to.
    db::DataSource *owner = m_module.HokenTable()->masterSource() == m_module.BikeDataSource()
                                ? m_module.KokyaBikeDataSource()
                                : m_module.BigBikeKokyaDataSource();
    // The three texts are rebound on every activation, because HokenTable's master can be the bike
    // source on one showing and the big bike source on another.
    for (auto [text, field] : {std::pair{ui->Address1Text, "ADDRESS1"}, {ui->Address2Text, "ADDRESS2"}, {ui->NameText, "NAME"}}) {
        text->setDataSource(owner);
        text->setDataField(QString::fromLatin1(field));
    }
    ui->SHOUMEI_NO->setFocus(Qt::OtherFocusReason);
}

bool HokenForm::eventFilter(QObject *watched, QEvent *event)
{
    // Entering the empty company list drops it down.
    if (watched == ui->HC_CODE && event->type() == QEvent::FocusIn && ui->HC_CODE->currentIndex() < 0
        && ui->HC_CODE->count() > 0) {
        // Deferred to the next pass of the event loop. The lambda then checks again that the combo
        // still has focus and that its list is not already open, so tabbing straight through, or a
        // click that opened the list itself, does not open it a second time.
        QTimer::singleShot(0, ui->HC_CODE, [combo = ui->HC_CODE] {
            if (combo->hasFocus() && !combo->view()->isVisible())
                combo->showPopup();
        });
    }
    // Returns the base result, so the focus event is never consumed here.
    return QDialog::eventFilter(watched, event);
}

bool HokenForm::checkRequired() const
{
    // Prefixes the period label and a space to the start and end labels, so their messages read as
    // "<period> <start>" and "<period> <end>".
    const QString period = ui->HokenKikanLabel->text() + QLatin1Char(' ');
    return formrules::requireFilled(ui->SHOUMEI_NO, ui->ShoumeiLabel->text())
        && formrules::requireFilled(ui->CONT_DATE, ui->ContDateLabel->text())
        && formrules::requireFilled(ui->HOKEN_START, period + ui->HokenStartLabel->text())
        && formrules::requireFilled(ui->HOKEN_END, period + ui->HokenEndLabel->text());
}

void HokenForm::OKButtonClick()
{
    // Nothing is posted unless all four fields are filled.
    if (!checkRequired())
        return;
    // accept runs only once post has returned, so a refused post leaves the dialog open with the
    // edit still pending.
    m_module.HokenTable()->post();
    accept();
}

void HokenForm::DeleteButtonClick()
{
    // Each of the two questions is preceded by an error beep; a No at either one returns with the
    // record untouched.
    msg::beep(msg::Beep::Error);
    if (msg::show(msg::Kind::Warning, QStringLiteral("表示しているレコードを削除します、よろしいでしょうか。"),
                  msg::Buttons::YesNo)
        != msg::Answer::Yes)
        return;
    msg::beep(msg::Beep::Error);
    if (msg::show(msg::Kind::Warning, QStringLiteral("「確認」 レコードを削除します。"), msg::Buttons::YesNo) != msg::Answer::Yes)
        return;
    m_module.HokenTable()->deleteRecord();
    accept();
}

void HokenForm::CancelButtonClick()
{
    // Goes through the reject override, so a pending edit is cancelled.
    reject();
}

void HokenForm::reject()
{
    // Whichever way the form is closed without registering, nothing half-typed is posted later.
    if (!runGuarded([this] {
            db::Table *hoken = m_module.HokenTable();
            if (hoken->isEditing())
                hoken->cancel();
        }))
        return;
    QDialog::reject();
}
