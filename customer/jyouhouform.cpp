/*
 * Shows one customer's interest flags as check boxes bound to the info table through the module's
 * info data source, and lets the user change which shop flags exist. The constructor builds the
 * fixed boxes once. Each showing runs FormActivate, which rebuilds the shop flag boxes from the
 * catalogue, puts the info record into edit or append state and keeps the flag values in
 * m_activated. settleTicks compares the current values with that snapshot to decide whether to ask
 * the save question. Adding or revising flags settles the ticks, closes the info table and query,
 * changes the columns through FlagColumns, then runs FormActivate again. RevForm keeps its list
 * rows and its entries in step, row for row.
 */
#include "jyouhouform.h"

#include "bikemodule.h"
#include "commandguard.h"
#include "dbcontrols.h"
#include "errors.h"
#include "filterform.h"
#include "formrules.h"
#include "home.h"
#include "messages.h"
#include "windowplacement.h"

#include "database.h"
#include "field.h"
#include "query.h"
#include "table.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QFrame>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

const QString kPlacement = QStringLiteral("JyouHouForm");
constexpr int kFlagsLeft = 196;  // the column of "年賀・暑中" and the shop's flags
constexpr int kFlagWidth = 120;
constexpr int kFlagHeight = 17;

// Builds a new Catalogue over the program's ini path on each call; no catalogue is kept between
// uses.
interest::Catalogue catalogue() { return interest::Catalogue(home::programIniPath()); }

QPushButton *button(QWidget *parent, const char *name, const QString &text, QRect geometry)
{
    auto *b = new QPushButton(text, parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setGeometry(geometry);
    // Push buttons in a QDialog are auto-default, so Enter would press whichever one has the
    // focus; turning that off keeps Enter from triggering add, revise, OK or cancel.
    b->setAutoDefault(false);
    return b;
}

} // namespace

JyouHouForm::JyouHouForm(BikeModule &module, QWidget *parent)
    : QDialog(parent)
    , m_module(module)
{
    setObjectName(QStringLiteral("JyouHouForm"));
    setWindowTitle(QStringLiteral("情報"));
    // The height leaves room below the "年賀・暑中" box at y 184 for one row step per possible shop
    // flag plus one spare row, and a 16-pixel margin.
    resize(840, 184 + interest::kRowStep * (interest::kMaxShopFlags + 1) + 16);

    auto *panel = new QFrame(this);
    panel->setObjectName(QStringLiteral("Panel1"));
    panel->setFrameShape(QFrame::Panel);
    panel->setFrameShadow(QFrame::Sunken);
    panel->setGeometry(8, 8, 176, 100);
    auto *lines = new QVBoxLayout(panel);
    for (const char *line : {"お客様の情報を整理、", "効率的にﾃﾞｰﾀを活用", "する各項目です。", "必ずチェックしてください。"})
        lines->addWidget(new QLabel(QString::fromUtf8(line), panel));

    auto *idTitle = new QLabel(QStringLiteral("顧客ｺｰﾄﾞ"), this);
    idTitle->setGeometry(kFlagsLeft, 10, 60, 20);
    m_id = new DBText(this);
    m_id->setObjectName(QStringLiteral("IDDBText"));
    m_id->setGeometry(kFlagsLeft + 64, 10, 60, 20);
    m_id->setDataSource(m_module.InfoDataSource());
    m_id->setDataField(QStringLiteral("ID"));
    m_name = new QLabel(this);
    m_name->setObjectName(QStringLiteral("NameLabel"));
    m_name->setGeometry(kFlagsLeft + 130, 10, 200, 20);

    const struct {
        const char *title;
        const char *prefix;
    } groups[] = {{"軽二輪・検付ﾊﾞｲｸ購入", "BB"}, {"バイク購入", "SB"}, {"自転車購入", "BY"}};
    const char *const kinds[] = {"Syumi", "Work", "Family"};
    const char *const texts[] = {"趣味で乗る", "通勤・仕事で乗る", "家族が乗る"};
    int left = kFlagsLeft;
    for (const auto &g : groups) {
        auto *frame = new QFrame(this);
        frame->setFrameShape(QFrame::Box);
        // The box is drawn 4 pixels left of the group's header and flags so that it frames them.
        frame->setGeometry(left - 4, 40, 150, 104);
        Group group;
        group.header = new QCheckBox(QString::fromUtf8(g.title), this);
        group.header->setObjectName(QStringLiteral("%1CheckBox").arg(QLatin1String(g.prefix)));
        group.header->setGeometry(left, 44, 144, 20);
        for (int i = 0; i < 3; ++i) {
            auto *box = new DBCheckBox(this);
            // Each column name is the group prefix, an underscore and the kind, for example
            // "SB_Work" for the second group's second box.
            const QString field = QStringLiteral("%1_%2").arg(QLatin1String(g.prefix), QLatin1String(kinds[i]));
            // The object name is the column name plus the 10-character suffix "DBCheckBox";
            // FormActivate chops those 10 characters off to get the column back, so the suffix
            // must not change.
            box->setObjectName(field + QStringLiteral("DBCheckBox"));
            box->setText(QString::fromUtf8(texts[i]));
            box->setGeometry(left + 12, 68 + 24 * i, 130, 20);
            box->setDataSource(m_module.InfoDataSource());
            box->setDataField(field);
            group.flags.append(box);
        }
        m_groups.append(group);
        // The groups start at x 196, 352 and 508, each 156 pixels right of the one before.
        left += 156;
    }
    m_nenga = new DBCheckBox(this);
    m_nenga->setObjectName(QStringLiteral("NengaDBCheckBox"));
    m_nenga->setText(QStringLiteral("年賀・暑中"));
    m_nenga->setDataSource(m_module.InfoDataSource());
    m_nenga->setDataField(QStringLiteral("Nenga"));
    m_nenga->setGeometry(kFlagsLeft, 184, kFlagWidth, kFlagHeight + 3);

    QPushButton *add = button(this, "AddButton", QStringLiteral("項目追加(&T)"), QRect(700, 170, 120, 28));
    QPushButton *rev = button(this, "RevButton", QStringLiteral("項目修正(&S)"), QRect(700, 204, 120, 28));
    QPushButton *ok = button(this, "OKButton", QStringLiteral("  OK   "), QRect(700, 280, 120, 28));
    QPushButton *cancel = button(this, "CancelButton", QStringLiteral("キャンセル"), QRect(700, 314, 120, 28));

    for (const Group &group : std::as_const(m_groups))
        connect(group.header, &QCheckBox::clicked, this, guarded([this, group] { HeaderClick(group); }));
    connect(add, &QPushButton::clicked, this, guarded([this] { AddButtonClick(); }));
    connect(rev, &QPushButton::clicked, this, guarded([this] { RevButtonClick(); }));
    connect(ok, &QPushButton::clicked, this, guarded([this] { OKButtonClick(); }));
    connect(cancel, &QPushButton::clicked, this, guarded([this] { CancelButtonClick(); }));

    // The saved placement is restored only after every widget exists, so it sizes the finished
    // window.
    IniPlacement(kPlacement).restore(this);
}

JyouHouForm::~JyouHouForm()
{
    runGuarded([this] { IniPlacement(kPlacement).save(this); });
}

void JyouHouForm::setCustomerName(const QString &name)
{
    m_name->setText(name);
}

void JyouHouForm::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Runs after the base class has shown the dialog, so the record and the shop boxes are set up
    // again on every showing, not just the first.
    runGuarded([this] { FormActivate(); });
}

void JyouHouForm::FormActivate()
{
    // The catalogue may have changed since the last showing, so the old shop boxes are deleted and
    // both lists are emptied, which keeps m_shopFlags and m_shopFields parallel.
    qDeleteAll(m_shopFlags);
    m_shopFlags.clear();
    m_shopFields.clear();

    db::Table *info = m_module.InfoTable();
    // closeInfo leaves the table closed after a column change, so it is opened again here.
    if (!info->isOpen())
        info->open();
    if (!info->isEditing()) {
        if (info->isEmpty())
            info->append(); // takes the ID through its link to the customers
        else
            info->edit();
    }

    QList<interest::ShopFlag> flags;
    QString broken;
    // A broken catalogue does not stop the rest of the form from being set up: flags stays empty,
    // and the error is raised again only at the end.
    try {
        flags = catalogue().read();
    } catch (const AppError &error) {
        broken = error.message();
    }
    // k counts from 1, so the boxes are named DBCheckBox_1, DBCheckBox_2 and so on, and each
    // carries its number as the Tag property.
    for (int k = 1; k <= flags.size(); ++k) {
        const interest::ShopFlag &flag = flags.at(k - 1);
        auto *box = new DBCheckBox(this);
        box->setObjectName(QStringLiteral("DBCheckBox_%1").arg(k));
        box->setText(flag.caption);
        box->setGeometry(kFlagsLeft, flag.top, kFlagWidth, kFlagHeight);
        box->setStyleSheet(QStringLiteral("color: navy"));
        box->setProperty("Tag", k);
        if (info->findField(flag.dataField)) {
            box->setDataSource(m_module.InfoDataSource());
            box->setDataField(flag.dataField);
            // An empty value is written as "N" before m_activated is taken, so this prefill never
            // counts as a change the user made.
            if (info->fieldByName(flag.dataField)->asString().isEmpty())
                info->setFieldText(flag.dataField, QStringLiteral("N"));
        } else {
            box->setEnabled(false); // the catalogue names a column the table does not have
        }
        box->show();
        m_shopFlags.append(box);
        // The field is recorded even when the column is missing; flagValues skips such fields
        // through findField.
        m_shopFields.append(flag.dataField);
    }

    for (const Group &group : std::as_const(m_groups)) {
        bool set = false;
        for (DBCheckBox *box : group.flags)
            set = set || info->fieldByName(box->objectName().chopped(10))->asString() == QLatin1String("Y");
        group.header->setChecked(set);
        // A header tick only enables or disables the group's boxes; it writes nothing to the
        // record.
        HeaderClick(group);
    }
    // Taken after the "N" prefills and the header setup, so the snapshot matches what the user
    // first sees.
    m_activated = flagValues();
    // The error is raised only after every box is built, so the form stays usable when the
    // catalogue is broken.
    if (!broken.isEmpty())
        throw AppError(broken);
}

void JyouHouForm::HeaderClick(const Group &group)
{
    for (DBCheckBox *box : group.flags)
        box->setEnabled(group.header->isChecked());
}

QStringList JyouHouForm::flagValues() const
{
    QStringList values;
    db::Table *info = m_module.InfoTable();
    // A closed table yields an empty list, and m_activated can also be such a list.
    if (!info->isOpen())
        return values;
    // The fixed flags come first and the shop fields follow in catalogue order; this keeps the
    // order stable, so two calls can be compared list to list.
    for (const interest::TickedFlag &flag : interest::fixedFlags())
        values.append(info->fieldByName(flag.column)->asString());
    for (const QString &field : m_shopFields) {
        if (info->findField(field))
            values.append(info->fieldByName(field)->asString());
    }
    return values;
}

bool JyouHouForm::settleTicks()
{
    db::Table *info = m_module.InfoTable();
    // With no record being edited there is nothing to settle, so the caller goes on.
    if (!info->isOpen() || !info->isEditing())
        return true;
    if (flagValues() == m_activated) {
        // With no change the edit is cancelled, which also drops the "N" prefills and any record
        // FormActivate appended, so an untouched form stores nothing.
        info->cancel();
        return true;
    }
    switch (formrules::askSave()) {
    case formrules::SaveAnswer::Save:
        info->post();
        return true;
    case formrules::SaveAnswer::Discard:
        info->cancel();
        return true;
    case formrules::SaveAnswer::Stay:
        break;
    }
    // Only reached on Stay, which tells the caller to stop.
    return false;
}

void JyouHouForm::closeInfo()
{
    db::Table *info = m_module.InfoTable();
    // The edit is ended before both datasets close, so the column change that follows runs with
    // neither of them open; FormActivate reopens the table afterwards.
    if (info->isEditing())
        info->cancel();
    info->close();
    m_module.InfoQuery()->close();
}

void JyouHouForm::AddButtonClick()
{
    // Reads the catalogue again rather than counting m_shopFlags, so a change made outside the
    // form is counted too.
    if (catalogue().read().size() >= interest::kMaxShopFlags) {
        msg::show(msg::Kind::Warning, QStringLiteral("項目の追加はできません"), msg::Buttons::Ok);
        return;
    }
    FilterForm dialog(this);
    dialog.useAddInterestItem();
    if (dialog.exec() != QDialog::Accepted)
        return;
    // The name is asked for first; if the user then answers Stay to the save question, nothing
    // changes.
    if (!settleTicks())
        return;
    closeInfo();
    try {
        interest::FlagColumns(*m_module.Database1(), catalogue()).add(dialog.text().trimmed());
    } catch (const AppError &) {
        // Even after a failed change the form is rebuilt, so it still shows an edited record
        // before the error goes on to the caller.
        runGuarded([this] { FormActivate(); });
        throw;
    }
    FormActivate();
}

void JyouHouForm::RevButtonClick()
{
    RevForm dialog(catalogue().read(), this);
    // A dialog accepted with no rename and no deletion changes nothing and asks no question.
    if (dialog.exec() != QDialog::Accepted || !dialog.changed())
        return;
    if (!settleTicks())
        return;
    closeInfo();
    try {
        // Each entry pairs a column with its name; renamed rows carry the new name, and deleted
        // rows are no longer in the list.
        interest::FlagColumns(*m_module.Database1(), catalogue()).apply(dialog.entries());
    } catch (const AppError &) {
        runGuarded([this] { FormActivate(); });
        throw;
    }
    FormActivate();
}

void JyouHouForm::OKButtonClick()
{
    db::Table *info = m_module.InfoTable();
    if (info->isEditing())
        info->post();
    accept();
}

void JyouHouForm::CancelButtonClick()
{
    db::Table *info = m_module.InfoTable();
    if (info->isEditing())
        info->cancel();
    // Calls done directly, because reject() is overridden to call close(), and the close box's
    // save question would follow.
    done(QDialog::Rejected);
}

void JyouHouForm::closeEvent(QCloseEvent *event)
{
    // The close box keeps no tick silently: a change of the user's gets the save question.
    bool go = false;
    // If settleTicks throws, go stays false and the window stays open.
    runGuarded([&] { go = settleTicks(); });
    if (!go) {
        event->ignore();
        return;
    }
    event->accept();
    // done is used, not reject(), since reject() goes back through close() and would reach this
    // event again.
    done(QDialog::Rejected);
}

void JyouHouForm::reject()
{
    // Escape would hide the dialog with the record still being edited and the ticks neither saved nor
    // dropped; it takes the close box's way through the save question instead.
    close();
}

// ------------------------------------------------------------------------------------------- RevForm

RevForm::RevForm(const QList<interest::ShopFlag> &flags, QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("RevForm"));
    setWindowTitle(QStringLiteral("項目修正"));
    resize(300, 260);
    m_list = new QListWidget(this);
    m_list->setObjectName(QStringLiteral("ListBox1"));
    m_list->setGeometry(8, 8, 160, 244);
    for (const interest::ShopFlag &flag : flags) {
        // Each entry starts with the column as both of its members, so a row that is never renamed
        // hands back its column as its name.
        m_entries.append({flag.dataField, flag.dataField});
        m_list->addItem(flag.caption);
    }
    QPushButton *rev = button(this, "RevButton", QStringLiteral("変  更"), QRect(184, 8, 100, 28));
    rev->setToolTip(QStringLiteral("追加した項目名の変更をします"));
    QPushButton *del = button(this, "DelButton", QStringLiteral("削  除"), QRect(184, 44, 100, 28));
    del->setToolTip(QStringLiteral("追加した項目を削除します"));
    QPushButton *ok = button(this, "OKButton", QStringLiteral("OK"), QRect(184, 188, 100, 28));
    QPushButton *cancel = button(this, "CancelButton", QStringLiteral("ｷｬﾝｾﾙ"), QRect(184, 224, 100, 28));
    connect(rev, &QPushButton::clicked, this, guarded([this] { RevButtonClick(); }));
    connect(del, &QPushButton::clicked, this, guarded([this] { DelButtonClick(); }));
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    // The list takes the focus so that a row can be picked from the keyboard straight away.
    m_list->setFocus(Qt::OtherFocusReason);
}

void RevForm::RevButtonClick()
{
    const int row = m_list->currentRow();
    // A current row is not enough: the row must also be selected, so an item that only has the
    // keyboard cursor is refused.
    if (row < 0 || !m_list->currentItem()->isSelected()) {
        msg::info(QStringLiteral("修正する項目が指定されていません,マウスで修正項目をクリックしてください"));
        return;
    }
    FilterForm dialog(this);
    dialog.useRenameInterestItem();
    if (dialog.exec() != QDialog::Accepted)
        return;
    const QString name = dialog.text().trimmed();
    // The list text and the entry at the same row change together, which keeps the two lists
    // parallel.
    m_list->item(row)->setText(name);
    m_entries[row].name = name;
    m_changed = true;
}

void RevForm::DelButtonClick()
{
    const int row = m_list->currentRow();
    if (row < 0 || !m_list->currentItem()->isSelected()) {
        msg::info(QStringLiteral("削除する項目が指定されていません,マウスで項目をクリックしてください"));
        return;
    }
    // takeItem hands the item over without deleting it, so it is deleted here; the entry at the
    // same row goes next, so the rows stay parallel.
    delete m_list->takeItem(row);
    m_entries.removeAt(row);
    m_changed = true;
}
