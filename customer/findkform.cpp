/*
 * Customer search dialog over the module's KokyakuTable. Four radio buttons choose which field the
 * single enabled edit searches. The find button asks the table to locate the typed text in that
 * field and moves the grid's current record there. OK, a double click or Enter on the grid asks
 * the user to confirm the current customer. chooseCustomer() runs the dialog modally and reports
 * whether a customer was confirmed; the caller then reads the customer from the table's current
 * record.
 */
#include "findkform.h"

#include "bikemodule.h"
#include "commandguard.h"
#include "dbcontrols.h"
#include "dbgrid.h"
#include "focusmanager.h"
#include "formsite.h"
#include "inputmode.h"
#include "messages.h"
#include "windowregistry.h"

#include "table.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

FindKForm::FindKForm(BikeModule &module, QWidget *parent)
    : QDialog(parent)
    , m_module(module)
    , m_grid(new DBGrid(this))
    , m_customerNumber(new DBEdit(this))
{
    setObjectName(QStringLiteral("FindKForm"));
    setWindowTitle(QStringLiteral("顧客検索"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    auto *prompt = new QLabel(QStringLiteral("検索項目のラジオボタンをチェックしてから、検索条件を記入してください。"), this);
    prompt->setObjectName(QStringLiteral("Label1"));

    auto *group = new QGroupBox(QStringLiteral("検索項目"), this);
    group->setObjectName(QStringLiteral("GroupBox1"));
    auto *groupLayout = new QGridLayout(group);
    // Each entry ties a radio button and its edit to the field searched, the caption used in
    // messages and the edit's input mode.
    const struct {
        const char *radioName, *radioText, *editName, *field, *caption;
        InputMode input;
    } items[] = {
        {"NameRadioButton", "氏名(&N)", "NameEdit", "NAME", "氏名", InputMode::Hiragana},
        {"KanaRadioButton", "フリガナ(&F)", "KanaEdit", "KANA", "フリガナ", InputMode::HalfKatakana},
        {"TelRadioButton", "ＴＥＬ(&T)", "TelEdit", "TEL", "ＴＥＬ", InputMode::Off},
        {"AddressRadioButton", "住所1(&A)", "AddressEdit", "ADDRESS1", "住所1", InputMode::Hiragana},
    };
    for (int i = 0; i < 4; ++i) {
        auto *radio = new QRadioButton(QString::fromUtf8(items[i].radioText), group);
        radio->setObjectName(QString::fromLatin1(items[i].radioName));
        auto *edit = new QLineEdit(group);
        edit->setObjectName(QString::fromLatin1(items[i].editName));
        applyInputMode(edit, items[i].input);
        // The edits of the other modes are disabled and take the button face's colour.
        QPalette palette = edit->palette();
        palette.setColor(QPalette::Disabled, QPalette::Base, palette.color(QPalette::Active, QPalette::Button));
        edit->setPalette(palette);
        // Two pairs per row: entries 0 and 1 fill row 0 and entries 2 and 3 fill row 1, each radio
        // in an even column with its edit just to its right.
        groupLayout->addWidget(radio, i / 2, (i % 2) * 2);
        groupLayout->addWidget(edit, i / 2, (i % 2) * 2 + 1);
        m_items[i] = {radio, edit, items[i].field, QString::fromUtf8(items[i].caption)};
        // Mode values start one past the entry's index.
        const Mode mode = Mode(i + 1);
        connect(radio, &QRadioButton::toggled, this, [this, mode](bool on) {
            if (on)
                setMode(mode);
        });
        // A click on the mode already chosen takes the focus to its edit as well.
        connect(radio, &QRadioButton::clicked, this, [this, mode] { setMode(mode); });
    }
    // Columns 1 and 3 hold the edits, so they take the spare width.
    groupLayout->setColumnStretch(1, 1);
    groupLayout->setColumnStretch(3, 1);
    auto *findButton = new QPushButton(QStringLiteral("検　索 (&I)"), group);
    findButton->setObjectName(QStringLiteral("FindButton"));
    findButton->setAutoDefault(false);
    // Column 4, spanning both rows.
    groupLayout->addWidget(findButton, 0, 4, 2, 1);

    m_grid->setObjectName(QStringLiteral("DBGrid1"));
    m_grid->setDataSource(module.KokyakuDataSource());
    QList<DBGridColumn> columns;
    const struct {
        const char *field, *title;
        int width; // half-width characters
    } gridColumns[] = {{"ID", "ID", 6}, {"NAME", "氏　名", 16}, {"KANA", "フリガナ", 16}, {"POST_CODE", "郵便番号", 9},
                       {"ADDRESS1", "住所１", 30}, {"ADDRESS2", "住所２", 20}, {"TEL", "TEL", 13}, {"FAX", "FAX", 13},
                       {"COMPANY", "勤め先", 20}};
    for (const auto &c : gridColumns) {
        DBGridColumn column;
        column.fieldName = QString::fromLatin1(c.field);
        column.title = QString::fromUtf8(c.title);
        // Width in pixels of that many zeros plus 12; for ID, the width of six zeros.
        column.width = m_grid->fontMetrics().horizontalAdvance(QString(c.width, QLatin1Char('0'))) + 12;
        column.readOnly = true;
        columns.append(column);
    }
    m_grid->setColumns(columns);
    m_grid->horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);
    m_grid->setFocusPolicy(Qt::ClickFocus); // Tab passes the grid by
    m_grid->setMinimumSize(640, 200);

    // The customer the caller reads: the ID of KokyakuTable's current record.
    m_customerNumber->setObjectName(QStringLiteral("KokyakuNoDBEdit"));
    m_customerNumber->setDataSource(module.KokyakuDataSource());
    m_customerNumber->setDataField(QStringLiteral("ID"));
    m_customerNumber->setAlwaysReadOnly(true);
    // Read-only and hidden: it is bound to the ID field but never shown or edited.
    m_customerNumber->hide();

    auto *okButton = new QPushButton(QStringLiteral("OK"), this);
    okButton->setObjectName(QStringLiteral("OKButton"));
    auto *cancelButton = new QPushButton(QStringLiteral("キャンセル"), this);
    cancelButton->setObjectName(QStringLiteral("CancelButton"));
    // No button is default or auto-default, so Return in an edit presses none of them.
    for (QPushButton *button : {okButton, cancelButton})
        button->setAutoDefault(false);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(okButton);
    buttons->addWidget(cancelButton);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(prompt);
    layout->addWidget(group);
    layout->addWidget(m_grid, 1);
    layout->addLayout(buttons);
    resize(900, 460);

    m_focus = new FocusManager(this);
    m_focus->setKeyHandler([this](QKeyEvent *event, QWidget *target) { return gridKey(event, target); });

    connect(findButton, &QPushButton::clicked, this, guarded([this] { FindButtonClick(); }));
    connect(okButton, &QPushButton::clicked, this, guarded([this] { OKButtonClick(); }));
    connect(cancelButton, &QPushButton::clicked, this, &FindKForm::reject);
    connect(m_grid, &QAbstractItemView::doubleClicked, this, guarded([this] { DBGrid1DblClick(); }));
    // Starts in telephone mode; showEvent() does the same each time the dialog opens.
    setMode(Mode::Tel);
}

FindKForm::~FindKForm() = default;

bool FindKForm::chooseCustomer()
{
    // m_chosen is set only by confirm() before accept(), and is cleared on each show and on each
    // rejection.
    exec();
    return m_chosen;
}

void FindKForm::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    m_chosen = false;
    // Checking the radio emits toggled only if it was not already checked, so setMode() is also
    // called directly to enable and focus the edit in every case.
    item(Mode::Tel).radio->setChecked(true);
    setMode(Mode::Tel);
}

void FindKForm::setMode(Mode mode)
{
    m_mode = mode;
    // Enables only the chosen mode's edit; the others take the disabled colour set in the
    // constructor.
    for (const Item &i : m_items)
        i.edit->setEnabled(i.radio == item(mode).radio);
    item(mode).edit->setFocus();
}

bool FindKForm::gridKey(QKeyEvent *event, QWidget *target)
{
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    // Only a plain Enter (the keypad is allowed), with no cell editor open and aimed at the grid
    // or a widget inside it, confirms. The handler returns false for anything else, leaving it to
    // normal handling.
    if (!enter || event->modifiers() & ~Qt::KeypadModifier || m_grid->isEditorOpen())
        return false;
    if (target != m_grid && !m_grid->isAncestorOf(target))
        return false;
    runGuarded([this] { confirm(QStringLiteral("検索の結果　、")); });
    return true;
}

void FindKForm::FindButtonClick()
{
    const Item &current = item(m_mode);
    const QString text = current.edit->text();
    if (text.isEmpty()) {
        msg::beep();
        msg::warning(QStringLiteral("検索項目「%1」が未入力です！項目に記入してください。").arg(current.caption));
        current.edit->setFocus();
        return;
    }
    db::Table *customers = m_module.KokyakuTable();
    // The whole stored value, capitals and small letters as typed; the text is bound, never parsed.
    if (customers->locate(QString::fromLatin1(current.field), text)) {
        // On a match the grid takes the focus, so an Enter then confirms the customer found.
        m_grid->setFocus();
    } else {
        msg::beep();
        const msg::Answer answer = msg::show(
            msg::Kind::Warning, QStringLiteral("記入した%1では検索されません。新規で顧客入力しますか？").arg(current.caption),
            msg::Buttons::YesNo);
        // Yes starts a new customer; either way the grid is repainted afterwards.
        if (answer == msg::Answer::Yes)
            NewCustomer();
    }
    m_grid->viewport()->update();
}

void FindKForm::NewCustomer()
{
    // As the main window's "顧客入力": a new customer on the entry card, which opens on top of this
    // dialog. The card settles the record when it closes; the grid then shows where it left the table.
    const forms::ActiveFormScope active(QStringLiteral("KokyakuForm"));
    db::Table *customers = m_module.KokyakuTable();
    // The new record is appended before the card opens, so the card edits that record.
    customers->append();
    try {
        windows::open(windows::Window::CustomerEntry);
    } catch (...) {
        // If opening the card throws while the record is still being inserted, the insert is
        // cancelled before the exception goes on.
        if (customers->state() == db::DatasetState::Insert)
            customers->cancel();
        throw;
    }
    if (customers->state() == db::DatasetState::Insert && !customers->isModified())
        customers->cancel(); // the card was not there to take the new record
}

void FindKForm::confirm(const QString &lead)
{
    db::Table *customers = m_module.KokyakuTable();
    // A closed or empty table has no customer to confirm, so the dialog only beeps.
    if (!customers->isOpen() || customers->isEmpty()) {
        msg::beep();
        return;
    }
    // The question puts the current record's NAME after the lead. From Enter on the grid the lead
    // begins with 検索の結果; from OK or a double click it is a single space.
    const QString name = customers->fieldText(QStringLiteral("NAME"));
    if (msg::show(msg::Kind::Information, lead + name + QStringLiteral(" さんで、よろしいでしょうか？。"), msg::Buttons::YesNo)
        != msg::Answer::Yes)
        return;
    m_chosen = true;
    accept();
}

void FindKForm::OKButtonClick()
{
    confirm(QStringLiteral(" "));
}

void FindKForm::DBGrid1DblClick()
{
    confirm(QStringLiteral(" "));
}

// Clears the choice for Cancel and for any other rejection of the dialog, such as Escape.
void FindKForm::reject()
{
    m_chosen = false;
    QDialog::reject();
}
