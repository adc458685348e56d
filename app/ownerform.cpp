/*
 * Edits the shop owner's data in a modal dialog. Each showing reads OwnerData into the fields with
 * change tracking held off. Edits then mark the form modified and enable OK, and leaving the
 * postal code fills an empty address from the code. OK, the close box and Cancel decide whether
 * changes are checked and written, discarded, or the dialog stays open.
 */
#include "ownerform.h"
#include "ui_ownerform.h"

#include "bikemodule.h"
#include "commandguard.h"
#include "editmask.h"
#include "errors.h"
#include "focusmanager.h"
#include "formrules.h"
#include "hintdisplay.h"
#include "inputmode.h"
#include "messages.h"
#include "ownerdata.h"

#include <QCloseEvent>
#include <QTimer>

namespace {

// The postal code's field mask: three digits, "-", four digits, all needed, stored with the hyphen.
const EditMask &postMask()
{
    static const EditMask mask(QStringLiteral("000\\-0000;1;_"));
    return mask;
}

} // namespace

OwnerForm::OwnerForm(BikeModule &module, QWidget *parent)
    : QDialog(parent)
    , ui(std::make_unique<Ui::OwnerForm>())
    , m_module(module)
{
    ui->setupUi(this);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    // Each edit gets its input mode, an optional hint, this dialog as its focus filter and the
    // change tracking.
    const struct {
        QLineEdit *edit;
        InputMode mode;
        const char *hint;
    } edits[] = {
        {ui->CompanyEdit, InputMode::Hiragana, "店名や事業名を登録してください。"},
        {ui->OwnerEdit, InputMode::Hiragana, nullptr},
        {ui->PostEdit, InputMode::Off, "郵便番号は７桁で入力してください"},
        {ui->AddrEdit, InputMode::Hiragana, nullptr},
        {ui->TelEdit, InputMode::Off, nullptr},
        {ui->FAXEdit, InputMode::Off, nullptr},
        {ui->SeiriEdit, InputMode::Off, "車籍カードに記載する番号を登録してください。"},
        {ui->AreaEdit, InputMode::Hiragana, "自転車組合の支部名 例 [ 西遠 ] を記入してください。"},
        {ui->DateEdit, InputMode::Off, nullptr},
    };
    for (const auto &e : edits) {
        applyInputMode(e.edit, e.mode);
        if (e.hint)
            HintDisplay::setHint(e.edit, QString::fromUtf8(e.hint), true);
        e.edit->installEventFilter(this);
        connect(e.edit, &QLineEdit::textChanged, this, [this] { EditChange(); });
    }
    ui->PostEdit->setInputMask(postMask().qtMask());

    m_focus = new FocusManager(this);
    m_focus->setShiftEnterMovesBack(true);

    connect(ui->OKButton, &QPushButton::clicked, this, guarded([this] { OKButtonClick(); }));
    connect(ui->CancelButton, &QPushButton::clicked, this, guarded([this] { CancelButtonClick(); }));
}

OwnerForm::~OwnerForm() = default;

void OwnerForm::showModal(BikeModule &module, QWidget *parent)
{
    // The dialog lives on the stack, so it ends when exec returns.
    OwnerForm form(module, parent);
    form.exec();
}

void OwnerForm::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // m_loaded keeps repeated show events of one showing from reloading the fields.
    if (!m_loaded) {
        m_loaded = true;
        runGuarded([this] { FormShow(); });
    }
}

void OwnerForm::hideEvent(QHideEvent *event)
{
    QDialog::hideEvent(event);
    m_loaded = false; // the next showing reads the registry again
}

void OwnerForm::FormShow()
{
    const OwnerData data = OwnerData::read(OwnerData::Defaults::Card);
    // m_loading makes EditChange ignore these setText calls, so loading leaves the form unmodified
    // and OK disabled.
    m_loading = true;
    ui->CompanyEdit->setText(data.company);
    ui->OwnerEdit->setText(data.owner);
    ui->PostEdit->setText(data.postCode);
    ui->AddrEdit->setText(data.address);
    ui->TelEdit->setText(data.tel);
    ui->FAXEdit->setText(data.fax);
    ui->SeiriEdit->setText(data.seiriNo);
    ui->AreaEdit->setText(data.syasekiArea);
    ui->DateEdit->setText(data.startDate);
    m_loading = false;
    m_modified = false;
    ui->OKButton->setEnabled(false);
    ui->CompanyEdit->setFocus(Qt::OtherFocusReason);
}

void OwnerForm::EditChange()
{
    if (m_loading)
        return;
    m_modified = true;
    ui->OKButton->setEnabled(true);
}

bool OwnerForm::eventFilter(QObject *watched, QEvent *event)
{
    auto *edit = qobject_cast<QLineEdit *>(watched);
    // Focus entering any watched edit goes to EditEnter, and focus leaving the postal code goes to
    // PostEditExit; the event still passes on to the base filter.
    if (edit && event->type() == QEvent::FocusIn)
        EditEnter(edit);
    else if (edit == ui->PostEdit && event->type() == QEvent::FocusOut)
        runGuarded([this] { PostEditExit(); });
    return QDialog::eventFilter(watched, event);
}

void OwnerForm::EditEnter(QLineEdit *edit)
{
    // Tab selects the whole text of a plain edit; the caret goes to the end instead, so that typing
    // continues the text. The masked postal code keeps its selection: typing there replaces the code.
    if (edit->inputMask().isEmpty()) {
        // Deferred by a zero timer so it runs after the focus handling has selected the text; only
        // a selection of the whole text is cleared.
        QTimer::singleShot(0, edit, [edit] {
            if (edit->hasSelectedText() && edit->selectedText() == edit->text())
                edit->end(false);
        });
    }
}

QString OwnerForm::postCode() const
{
    // The code as stored, with its hyphen: seven digits give eight characters, as in 123-4567.
    return postMask().storedText(ui->PostEdit->displayText());
}

void OwnerForm::PostEditExit()
{
    // An address already entered is never overwritten.
    if (!ui->AddrEdit->text().isEmpty())
        return;
    // Only a complete code is looked up: a half-typed one would find nothing and say so.
    const QString code = postCode();
    if (!ui->PostEdit->hasAcceptableInput() || code.size() != 8)
        return;
    // When no address is found, the address field stays empty and the user is told.
    if (const std::optional<QString> address = m_module.codeToAddress(code))
        ui->AddrEdit->setText(*address);
    else
        msg::info(QStringLiteral("記入されました郵便番号は該当する住所がありません"));
}

bool OwnerForm::checkRequired()
{
    // Fields are checked in the form's order, and the first failure stops the rest.
    if (!formrules::requireFilled(ui->CompanyEdit, ui->Label1->text()))
        return false;
    // A code of fewer than seven digits is refused like an empty one, with the field's hint.
    if (!postCode().isEmpty() && !ui->PostEdit->hasAcceptableInput()) {
        msg::beep();
        msg::info(QStringLiteral("郵便番号は７桁で入力してください"));
        ui->PostEdit->setFocus(Qt::OtherFocusReason);
        return false;
    }
    // An empty code passes the check above and is refused here; the stored code, not the edit's
    // text, decides whether it counts as filled.
    return formrules::requireFilled(ui->PostEdit, ui->Label3->text(), postCode())
           && formrules::requireFilled(ui->AddrEdit, ui->Label4->text())
           && formrules::requireFilled(ui->TelEdit, ui->Label5->text())
           && formrules::requireFilled(ui->DateEdit, ui->Label9->text());
}

bool OwnerForm::save()
{
    OwnerData data;
    data.company = ui->CompanyEdit->text();
    data.owner = ui->OwnerEdit->text();
    data.postCode = postCode();
    data.address = ui->AddrEdit->text();
    data.tel = ui->TelEdit->text();
    data.fax = ui->FAXEdit->text();
    data.seiriNo = ui->SeiriEdit->text();
    data.syasekiArea = ui->AreaEdit->text();
    data.startDate = ui->DateEdit->text();
    // save's result is runGuarded's, which settleChanges takes as success.
    return runGuarded([&] { data.write(); });
}

bool OwnerForm::settleChanges()
{
    // Yes keeps the dialog open when a field is missing or writing fails; No discards the changes;
    // any other answer keeps the dialog open.
    switch (msg::ask(QStringLiteral("内容が変更されました、保存して終了しますか？"), msg::Buttons::YesNoCancel)) {
    case msg::Answer::Yes:
        if (!checkRequired() || !save())
            return false;
        m_modified = false;
        return true;
    case msg::Answer::No:
        m_modified = false;
        return true;
    default:
        return false;
    }
}

void OwnerForm::OKButtonClick()
{
    // Without changes the user is still asked before the dialog closes.
    msg::beep(msg::Beep::Question);
    if (m_modified) {
        if (settleChanges())
            accept();
        return;
    }
    if (msg::ask(QStringLiteral("終了しますか？"), msg::Buttons::YesNo) == msg::Answer::Yes)
        accept();
}

void OwnerForm::CancelButtonClick()
{
    // Cancel discards the changes without asking.
    m_modified = false;
    reject();
}

void OwnerForm::closeEvent(QCloseEvent *event)
{
    // The close box keeps what was typed only when the user says so.
    bool close = !m_modified;
    if (m_modified)
        runGuarded([&] { close = settleChanges(); });
    if (close)
        QDialog::closeEvent(event);
    else
        event->ignore();
}
