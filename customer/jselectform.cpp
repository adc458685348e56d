/*
 * Builds the flag selection window in code. It has nine fixed checkboxes in three groups plus
 * Nenga, in the order of interest::fixedFlags, so entry i of m_fixed is fixed flag i. It also has
 * one checkbox per catalogue flag, whose data fields m_shopFields holds in the same order. On
 * activation and before each run the catalogue is read again and compared with m_shopFields, and
 * any difference rebuilds the shop checkboxes. A run collects the ticked flags, has
 * interest::flagSelection write the SQL, opens it in KokJyoQuery and hands the result to the
 * SelectionHost; a failure to open falls back to the list of all customers.
 */
#include "jselectform.h"

#include "bikemodule.h"
#include "commandguard.h"
#include "dbgrid.h"
#include "errors.h"
#include "home.h"
#include "interestflags.h"
#include "messages.h"
#include "predefinedselection.h"
#include "selectionhost.h"
#include "windowplacement.h"

#include "field.h"
#include "query.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QEvent>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

const QString kIniPlacement = QStringLiteral("JSelectForm");
// Shared with the predefined selection window.
const QString kRegistryPlacement = QStringLiteral("SelectFormWinPlace1");
// The left edge is shared by the Nenga box and the shop flags, so they form one column.
constexpr int kFlagsLeft = 196;
constexpr int kFlagWidth = 130;
constexpr int kFlagHeight = 17;

// A new Catalogue on each call, so every read sees the ini file as it is at that moment.
interest::Catalogue catalogue() { return interest::Catalogue(home::programIniPath()); }

QPushButton *button(QWidget *parent, const char *name, const QString &text, QRect geometry, const QString &hint = {})
{
    auto *b = new QPushButton(text, parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setGeometry(geometry);
    if (!hint.isEmpty())
        b->setToolTip(hint);
    return b;
}

} // namespace

const QStringList &JSelectForm::columnTitles()
{
    // Sixteen titles by position; a flag selection selects ten columns, so only the first ten are
    // used.
    static const QStringList titles = {
        QStringLiteral("顧客ｺｰﾄﾞ"), QStringLiteral("氏名"),     QStringLiteral("フリガナ"),
        QStringLiteral(" 誕生日           "), QStringLiteral("〒      "), QStringLiteral("住所1"),
        QStringLiteral("住所2"),    QStringLiteral("TEL"),      QStringLiteral("FAX"),
        QStringLiteral("携帯電話"), QStringLiteral("勤務先"),   QStringLiteral("勤務先〒"),
        QStringLiteral("勤務先住所"), QStringLiteral("勤務先TEL"), QStringLiteral("記載日"),
        QStringLiteral("メモ")};
    return titles;
}

JSelectForm::JSelectForm(BikeModule &module, SelectionHost &host, QWidget *parent)
    : QWidget(parent, Qt::Window)
    , m_module(module)
    , m_host(host)
{
    setObjectName(QStringLiteral("JSelectForm"));
    setWindowTitle(QStringLiteral("情報選択"));
    setAttribute(Qt::WA_DeleteOnClose);
    // Room for the head plus one row step for each of the nine shop flags and Nenga: 184 + 24 * 10
    // + 16 = 440 pixels.
    resize(650, 184 + interest::kRowStep * (interest::kMaxShopFlags + 1) + 16);

    auto *panel = new QFrame(this);
    panel->setFrameShape(QFrame::Panel);
    panel->setFrameShadow(QFrame::Sunken);
    panel->setGeometry(8, 8, 176, 80);
    auto *lines = new QVBoxLayout(panel);
    for (const char *line : {"お客様の情報を整理、", "効率的にﾃﾞｰﾀを活用", "する各項目です。"})
        lines->addWidget(new QLabel(QString::fromUtf8(line), panel));

    const char *const groups[] = {"車検付バイク購入", "バイク購入", "自転車購入"};
    const char *const texts[] = {"趣味で乗る", "通勤・仕事で乗る", "家族が乗る"};
    const QList<interest::TickedFlag> &fixed = interest::fixedFlags();
    for (int g = 0; g < 3; ++g) {
        auto *box = new QGroupBox(QString::fromUtf8(groups[g]), this);
        box->setGeometry(8 + 150 * g, 100, 144, 96);
        for (int i = 0; i < 3; ++i) {
            auto *check = new QCheckBox(QString::fromUtf8(texts[i]), box);
            // The box takes flag 3 * g + i of fixedFlags, e.g. g 1 and i 2 give index 5,
            // "SB_Family", and the name "SB_FamilyCheckBox".
            check->setObjectName(fixed.at(3 * g + i).column + QStringLiteral("CheckBox"));
            check->setGeometry(10, 20 + 24 * i, 130, 20);
            m_fixed.append(check);
        }
    }
    auto *nenga = new QCheckBox(QStringLiteral("年賀・暑中"), this);
    nenga->setObjectName(QStringLiteral("NengaCheckBox"));
    nenga->setGeometry(kFlagsLeft, 208, kFlagWidth, 20);
    m_fixed.append(nenga);
    // Ten boxes, one per fixed flag, which RunButtonClick relies on when it matches them by index.
    Q_ASSERT(m_fixed.size() == fixed.size());

    auto *condition = new QGroupBox(QStringLiteral(" データの選択条件 "), this);
    condition->setObjectName(QStringLiteral("RadioGroup1"));
    condition->setGeometry(8, 208, 176, 72);
    m_all = new QRadioButton(QStringLiteral("全ての条件一致する"), condition);
    m_all->setGeometry(8, 20, 164, 20);
    m_all->setChecked(true);
    m_any = new QRadioButton(QStringLiteral("一つでも条件に当たる"), condition);
    m_any->setGeometry(8, 44, 164, 20);

    QPushButton *switchButton = button(this, "SwitchButton", QStringLiteral("選択ﾌｫｰﾑ(&T)"), QRect(480, 100, 150, 28),
                                       QStringLiteral("選択項目を表示して必要なﾃﾞｰﾀを取り出します"));
    QPushButton *run = button(this, "RunButton", QStringLiteral("実　行"), QRect(480, 208, 150, 28),
                              QStringLiteral("問い合わせの実行をします"));
    QPushButton *cancel = button(this, "CancelButton", QStringLiteral("ｷｬﾝｾﾙ"), QRect(480, 242, 150, 28));
    QPushButton *release = button(this, "ReleaseButton", QStringLiteral("解　除 (&C)"), QRect(480, 276, 150, 28));
    QPushButton *info = button(this, "InfoButton", QStringLiteral("情 報 (&I)"), QRect(480, 310, 150, 28));
    m_infoButton = info;

    connect(switchButton, &QPushButton::clicked, this, guarded([this] { SwitchButtonClick(); }));
    connect(run, &QPushButton::clicked, this, guarded([this] { RunButtonClick(); }));
    connect(cancel, &QPushButton::clicked, this, &QWidget::close);
    connect(release, &QPushButton::clicked, this, guarded([this] { ReleaseButtonClick(); }));

    buildShopFlags(); // throws for a broken catalogue before the window exists for the user
    // The ini placement is restored first and the shared top-left from the registry second, so the
    // position last saved by either selection window wins.
    IniPlacement(kIniPlacement).restore(this);
    RegistryPlacement(kRegistryPlacement, RegistryPlacement::Values::TopLeft).restore(this);
}

JSelectForm::~JSelectForm()
{
    runGuarded([this] { IniPlacement(kIniPlacement).save(this); });
}

void JSelectForm::buildShopFlags()
{
    const QList<interest::ShopFlag> flags = catalogue().read();
    // Old shop boxes are deleted before building, so a rebuild after a catalogue change starts
    // with no shop flag ticked.
    qDeleteAll(m_shop);
    m_shop.clear();
    m_shopFields.clear();
    for (int k = 1; k <= flags.size(); ++k) {
        const interest::ShopFlag &flag = flags.at(k - 1);
        auto *box = new QCheckBox(flag.caption, this);
        box->setObjectName(QStringLiteral("DBCheckBox_%1").arg(k));
        // One row step below the catalogue's Top: flag k, written at base + 24 * k, lands at base
        // + 24 * (k + 1).
        box->setGeometry(kFlagsLeft, flag.top + interest::kRowStep, kFlagWidth, kFlagHeight);
        box->setStyleSheet(QStringLiteral("color: navy"));
        box->setProperty("Tag", k);
        // Shown explicitly because a rebuild adds the boxes to a window that is already visible.
        box->show();
        m_shop.append(box);
        m_shopFields.append(flag.dataField);
    }
}

void JSelectForm::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // Only this window becoming active triggers the check; it runs guarded because it reads the
    // ini file and may throw.
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        runGuarded([this] { FormActivate(); });
}

void JSelectForm::FormActivate()
{
    m_infoButton->setEnabled(false);
    QStringList fields;
    for (const interest::ShopFlag &flag : catalogue().read())
        fields.append(flag.dataField);
    // The boxes are rebuilt only when the list of data fields differs, so ticks survive an
    // activation with an unchanged catalogue.
    if (fields != m_shopFields)
        buildShopFlags();
}

void JSelectForm::RunButtonClick()
{
    // The catalogue as it is now: a flag the flags form has changed meanwhile is not offered.
    QStringList fields;
    for (const interest::ShopFlag &flag : catalogue().read())
        fields.append(flag.dataField);
    if (fields != m_shopFields) {
        buildShopFlags();
        // Throwing after the rebuild stops the run with the message, with the new boxes unticked.
        throw AppError(QStringLiteral("情報項目が変更されました。選択したい項目をチェックしてから実行してください"));
    }

    QList<interest::TickedFlag> ticked;
    const QList<interest::TickedFlag> &fixed = interest::fixedFlags();
    for (int i = 0; i < fixed.size(); ++i) {
        if (m_fixed.at(i)->isChecked())
            ticked.append(fixed.at(i));
    }
    for (int k = 0; k < m_shop.size(); ++k) {
        if (m_shop.at(k)->isChecked())
            ticked.append({m_shopFields.at(k), u' ' + m_shopFields.at(k)});
    }
    const interest::FlagSelection selection = interest::flagSelection(ticked, m_all->isChecked());

    db::Query *query = m_module.KokJyoQuery();
    try {
        msg::BusyCursor busy;
        query->close();
        query->setRequestLive(false);
        query->setSql(selection.sql);
        query->open();
    } catch (const AppError &) {
        selectionFailed();
        return;
    }
    // An empty result also releases the host's selection before the message.
    if (query->isEmpty()) {
        msg::beep();
        m_host.releaseSelection();
        msg::show(msg::Kind::Information, QStringLiteral("選択の結果 データはありません"), msg::Buttons::Ok);
        return;
    }
    selection::showDatesInEra(*query);
    // The titles are cut to the query's field count, e.g. ten fields take 顧客ｺｰﾄﾞ through 携帯電話.
    m_host.selectionGrid()->setColumnTitles(columnTitles().mid(0, query->fieldCount()));
    m_host.showSelection(selection.title);
}

void JSelectForm::selectionFailed()
{
    msg::beep();
    db::Query *query = m_module.KokJyoQuery();
    // The fallback reopen is guarded on its own, so the host is released and the error shown even
    // when reopening fails too.
    runGuarded([query] {
        query->close();
        query->setSql(interest::allCustomersStatement());
        query->open();
    });
    m_host.releaseSelection();
    msg::error(QStringLiteral("問い合わせが正常に実行できません"));
}

void JSelectForm::ReleaseButtonClick()
{
    m_host.releaseSelection();
}

void JSelectForm::SwitchButtonClick()
{
    // Saving the top-left here lets the predefined window, which shares the registry entry, open
    // where this one stood.
    RegistryPlacement(kRegistryPlacement, RegistryPlacement::Values::TopLeft).save(this);
    // close() runs closeEvent, which reports this window closed before the predefined one is asked
    // for; with WA_DeleteOnClose the deletion is deferred, so the next line still runs on a live
    // object.
    close();
    m_host.openSelectionWindow(SelectionHost::SelectionWindow::Predefined);
}

void JSelectForm::closeEvent(QCloseEvent *event)
{
    // Closing is never refused, and every close, from the cancel button, the switch button or the
    // close box, is reported to the host.
    event->accept();
    m_host.selectionWindowClosed(SelectionHost::SelectionWindow::Flags);
}
