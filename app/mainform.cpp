/*
 * Builds the main window and routes each button and menu command, wrapped in guarded, to a handler
 * that opens a window, launches a module through m_launcher or calls into m_parts. Activation
 * drives the automatic processing. The first activation writes the registry defaults. Later ones
 * start a 500 ms single-shot timer whose handler runs the processing set from outside, and flags
 * keep it from running twice or restarting when its own windows hand the activation back. The
 * data-set handlers switch m_parts between two aliases and then update the caption and menu.
 * Closing asks first, then stops the timer, releases the registry and emits closed.
 */
#include "mainform.h"
#include "ui_mainform.h"

#include "commandguard.h"
#include "errors.h"
#include "help.h"
#include "hintdisplay.h"
#include "home.h"
#include "messages.h"
#include "nextrundate.h"
#include "printers.h"
#include "programparts.h"
#include "registry.h"
#include "windowregistry.h"
#include "versionform.h"
#include "webpage.h"

#include <QCloseEvent>
#include <QDir>
#include <QKeyEvent>
#include <QScopeGuard>
#include <QScreen>
#include <QStyle>

#include <utility>

namespace {
// Alias of the shop's data set; switchToSampleData also falls back to it when no alias was bound
// before.
const QString kShopAlias = QStringLiteral("Vova");
const QString kSampleAlias = QStringLiteral("DadaVira");
} // namespace

MainForm::MainForm(ProgramParts &parts, QWidget *parent)
    : QMainWindow(parent)
    , ui(std::make_unique<Ui::MainForm>())
    , m_parts(parts)
    , m_launcher(parts)
{
    ui->setupUi(this);
    ui->StatusBar1->setPanelWidths({-1});
    ui->StatusBar1->setSizeGripEnabled(false);
    // Each column of the button grid gets the same stretch, so the columns share spare width
    // equally.
    for (int column = 0; column < ui->ButtonGrid->columnCount(); ++column)
        ui->ButtonGrid->setColumnStretch(column, 1);

    ui->KokyakuButton->setIcon(style()->standardIcon(QStyle::SP_FileIcon));
    ui->KokJyoButton->setIcon(style()->standardIcon(QStyle::SP_FileDialogContentsView));
    ui->BackupButton->setIcon(style()->standardIcon(QStyle::SP_DriveHDIcon));
    ui->SyasekiButton->setIcon(style()->standardIcon(QStyle::SP_FileDialogNewFolder));
    ui->SyaJyoButton->setIcon(style()->standardIcon(QStyle::SP_FileDialogDetailedView));
    ui->EndButton->setIcon(style()->standardIcon(QStyle::SP_DialogCloseButton));

    setHints();
    connectCommands();

    // Single-shot with a 500 ms wait: an activation runs the processing half a second later,
    // outside the activation event, and another activation within that wait restarts it.
    m_automaticTimer.setSingleShot(true);
    m_automaticTimer.setInterval(500);
    connect(&m_automaticTimer, &QTimer::timeout, this, guarded([this] { AutoTimerTimer(); }));

    // A fixed-size window in the middle of the screen.
    adjustSize();
    setFixedSize(sizeHint());
    // Centres the window in the screen's available area: with that area's centre at (960, 520) and
    // a 400 × 300 window, the window moves to (760, 370). Without a known screen it stays where it
    // is.
    if (const QScreen *screen = this->screen())
        move(screen->availableGeometry().center() - QPoint(width() / 2, height() / 2));
}

MainForm::~MainForm() = default;

void MainForm::setHints()
{
    HintDisplay::install();
    HintDisplay::setHint(ui->KokyakuButton, QStringLiteral("新規の顧客入力|新規の顧客入力をします。"), true);
    HintDisplay::setHint(ui->KokJyoButton, QStringLiteral("顧客の検索・閲覧|顧客の特定情報を検索し閲覧をします。"), true);
    HintDisplay::setHint(ui->BackupButton, QStringLiteral("データの保存と展開|顧客・車籍データを保存や展開をします。"), true);
    HintDisplay::setHint(ui->SyasekiButton, QStringLiteral("新規車籍登録カード|新規の車籍登録カードを入力します。"), true);
    HintDisplay::setHint(ui->SyaJyoButton, QStringLiteral("車籍の検索・閲覧|車籍情報を検索し閲覧をします。"), true);
    HintDisplay::setHint(ui->EndButton, QStringLiteral("顧客管理の終了|顧客管理システムを終了します。"), true);
}

void MainForm::connectCommands()
{
    connect(ui->KokyakuButton, &QPushButton::clicked, this, guarded([this] { KokyakuButtonClick(); }));
    connect(ui->KokJyoButton, &QPushButton::clicked, this, guarded([this] { KokJyoButtonClick(); }));
    connect(ui->BackupButton, &QPushButton::clicked, this, guarded([this] { BackupButtonClick(); }));
    connect(ui->SyasekiButton, &QPushButton::clicked, this, guarded([this] { SyasekiButtonClick(); }));
    connect(ui->SyaJyoButton, &QPushButton::clicked, this, guarded([this] { SyaJyoButtonClick(); }));
    // The End button goes straight to close, so it passes the same confirmation in closeEvent as
    // the Exit menu item.
    connect(ui->EndButton, &QPushButton::clicked, this, &QWidget::close);

    connect(ui->PrinterSetupItem, &QAction::triggered, this, guarded([this] { PrinterSetupItemClick(); }));
    connect(ui->ExitItem, &QAction::triggered, this, guarded([this] { ExitItemClick(); }));
    connect(ui->OwnerCardItem, &QAction::triggered, this, guarded([this] { OwnerCardItemClick(); }));
    connect(ui->PartnerCardItem, &QAction::triggered, this, guarded([this] { PartnerCardItemClick(); }));
    connect(ui->SampleDataItem, &QAction::triggered, this, guarded([this] { switchToSampleData(); }));
    connect(ui->ShopDataItem, &QAction::triggered, this, guarded([this] { switchToShopData(); }));
    // The import, export and explorer items launch their modules directly; the launcher closes and
    // reopens the tables itself where the module needs it.
    connect(ui->ImportItem, &QAction::triggered, this, guarded([this] { m_launcher.launch(Module::Tramel); }));
    connect(ui->ExportItem, &QAction::triggered, this, guarded([this] { m_launcher.launch(Module::Dexcol); }));
    connect(ui->ExplorerItem, &QAction::triggered, this, guarded([this] { m_launcher.launch(Module::Vistrel); }));
    connect(ui->AutomaticItem, &QAction::triggered, this, guarded([this] { AutomaticItemClick(); }));
    connect(ui->PostalCodeItem, &QAction::triggered, this, guarded([this] { PostalCodeItemClick(); }));
    connect(ui->ReadingItem, &QAction::triggered, this, guarded([this] { ReadingItemClick(); }));
    connect(ui->HelpContentsItem, &QAction::triggered, this, guarded([] { help::showContents(); }));
    connect(ui->HelpSearchItem, &QAction::triggered, this, guarded([] { help::showKeywordSearch(); }));
    connect(ui->WebPageItem, &QAction::triggered, this, guarded([] { openWebPage(); }));
    connect(ui->VersionItem, &QAction::triggered, this, guarded([this] { VersionItemClick(); }));
}

// Every activation: hold the registry key from the first one on; on the first start write the
// defaults, on every later activation run the automatic processing once, shortly afterwards.
void MainForm::FormActivate()
{
    // Created on the first activation and kept until closeEvent resets it.
    if (!m_registry)
        m_registry = std::make_unique<Registry>();
    // An absent section Automatic counts as a first start: the defaults below write it, so that
    // activation starts no processing and later activations take this branch.
    if (m_registry->sectionExists(QStringLiteral("Automatic"))) {
        // The processing's own windows (a list, a question) give the main window back its activation:
        // that is no new activation, neither while it runs nor just after it.
        if (m_automaticRunning || std::exchange(m_returnFromProcessing, false))
            return;
        m_automaticTimer.start();
        return;
    }
    writeFirstStartDefaults(*m_registry, QDate::currentDate(), QDir::toNativeSeparators(home::folder()));
}

void MainForm::writeFirstStartDefaults(Registry &registry, const QDate &today, const QString &homeFolder)
{
    QString folder = homeFolder;
    while (folder.size() > 1 && (folder.endsWith(u'/') || folder.endsWith(u'\\')))
        folder.chop(1);
    registry.writeString(QStringLiteral("Configuration"), QStringLiteral("InPath"), folder);
    const QString automatic = QStringLiteral("Automatic");
    // With today as the reference, the 30-day rule always takes the same-month branch: a start on
    // the 5th gives the 20th of the next month, shared by the Syaken and Hoken lists.
    const QDate listDate = nextRunDate(30, today, today);
    registry.writeBool(automatic, QStringLiteral("SyakenBoolean"), true);
    registry.writeInteger(automatic, QStringLiteral("SyakenKikan"), 30);
    registry.writeDate(automatic, QStringLiteral("SyakenKousin"), listDate);
    registry.writeBool(automatic, QStringLiteral("HokenBoolean"), true);
    registry.writeInteger(automatic, QStringLiteral("HokenKikan"), 30);
    registry.writeDate(automatic, QStringLiteral("HokenKousin"), listDate);
    registry.writeBool(automatic, QStringLiteral("HokenDelBoolean"), true);
    registry.writeInteger(automatic, QStringLiteral("HokenDelKikan"), 90);
    // The HokenDel date is simply ninety days after today, outside the list calendar.
    registry.writeDate(automatic, QStringLiteral("HokenDelKousin"), today.addDays(90));
}

void MainForm::AutoTimerTimer()
{
    m_automaticTimer.stop();
    // Nothing runs while a processing is under way or when none was set.
    if (m_automaticRunning || !m_automaticProcessing)
        return;
    m_automaticRunning = true;
    m_deactivatedWhileRunning = false;
    // The guard resets the flags also when the processing throws, so a failure does not block
    // later runs.
    const auto finished = qScopeGuard([this] {
        m_automaticRunning = false;
        m_automaticTimer.stop();
        // When its last window has just closed, the activation that follows still belongs to it.
        m_returnFromProcessing = m_deactivatedWhileRunning && !isActiveWindow();
    });
    m_automaticProcessing();
}

void MainForm::changeEvent(QEvent *event)
{
    QMainWindow::changeEvent(event);
    if (event->type() != QEvent::ActivationChange)
        return;
    // Gaining activation hands over to FormActivate; losing it during the processing records that
    // one of the processing's windows took it, which AutoTimerTimer reads when it ends.
    if (isActiveWindow())
        runGuarded([this] { FormActivate(); });
    else if (m_automaticRunning)
        m_deactivatedWhileRunning = true; // the processing shows a window of its own
}

void MainForm::keyPressEvent(QKeyEvent *event)
{
    // Only a bare F1 opens the help at this window's context; other keys and F1 with modifiers go
    // to the base class.
    if (event->key() == Qt::Key_F1 && event->modifiers() == Qt::NoModifier) {
        runGuarded([] { help::showContext(helpContext); });
        return;
    }
    QMainWindow::keyPressEvent(event);
}

void MainForm::closeEvent(QCloseEvent *event)
{
    // Any answer but Yes keeps the window open.
    if (msg::ask(QStringLiteral("B-Zendraを終了します、よろしいでしょうか。")) != msg::Answer::Yes) {
        event->ignore();
        return;
    }
    // The timer stops before the window goes, so no pending processing starts after the
    // confirmation.
    m_automaticTimer.stop();
    m_registry.reset();
    event->accept();
    Q_EMIT closed();
}

void MainForm::KokyakuButtonClick()
{
    // The customer entry window opens only after appendCustomer has been called on m_parts with
    // today's date.
    m_parts.appendCustomer(QDate::currentDate());
    windows::open(windows::Window::CustomerEntry);
}

void MainForm::KokJyoButtonClick()
{
    windows::open(windows::Window::CustomerBrowser);
}

void MainForm::BackupButtonClick()
{
    // The backup runs in the VivoDi module, for which the launcher closes and reopens the database
    // around the call.
    m_launcher.launch(Module::VivoDi);
}

void MainForm::SyasekiButtonClick()
{
    windows::open(windows::Window::VehicleCard);
}

void MainForm::SyaJyoButtonClick()
{
    windows::open(windows::Window::VehicleBrowser);
}

void MainForm::PrinterSetupItemClick()
{
    printers::check();
    const int chosen = printers::runSetupDialog(printers::currentIndex(), this);
    const QList<printers::Printer> list = printers::all();
    // An index outside the printer list, such as 5 with three printers or a negative one from the
    // dialog, is stored as -1.
    printers::setCurrentIndex(chosen >= 0 && chosen < list.size() ? chosen : -1);
}

void MainForm::ExitItemClick()
{
    // close goes through closeEvent, which asks before ending.
    msg::beep(msg::Beep::Question);
    close();
}

void MainForm::OwnerCardItemClick()
{
    windows::open(windows::Window::OwnerCard);
}

void MainForm::PartnerCardItemClick()
{
    windows::open(windows::Window::TradingPartners);
}

void MainForm::AutomaticItemClick()
{
    windows::open(windows::Window::AutomaticSettings);
}

void MainForm::PostalCodeItemClick()
{
    m_parts.rederivePostalCodes();
}

void MainForm::ReadingItemClick()
{
    m_parts.fillEmptyReadings();
}

void MainForm::VersionItemClick()
{
    VersionForm::showModal(this);
}

void MainForm::showDataSet(bool sample)
{
    m_sampleData = sample;
    setWindowTitle(sample ? sampleCaption() : shopCaption());
    // The menu item of the data set in use is disabled, so only the other one can be chosen.
    ui->ShopDataItem->setEnabled(sample);
    ui->SampleDataItem->setEnabled(!sample);
}

void MainForm::switchToSampleData()
{
    // The busy cursor lasts until the function leaves, also by an exception.
    msg::BusyCursor busy;
    // The alias bound before the switch, used to return to it on failure; when it is empty the
    // shop's alias is used.
    const QString previous = m_parts.databaseAlias();
    try {
        m_parts.switchDataSet(kSampleAlias);
    } catch (const std::exception &) {
        // The program goes back to the data it had, so that it carries on with its tables open.
        runGuarded([&] { m_parts.switchDataSet(previous.isEmpty() ? kShopAlias : previous); });
        // Caption and menu stay unchanged, because showDataSet is reached only after a successful
        // switch.
        throw AppError(QStringLiteral("サンプルデータが無いか壊れています"));
    }
    showDataSet(true);
}

void MainForm::switchToShopData()
{
    msg::BusyCursor busy;
    // A failed switch throws before showDataSet, leaving caption and menu as they were.
    m_parts.switchDataSet(kShopAlias);
    showDataSet(false);
}
