/*
 * Builds the backup window and routes its buttons to BackupCore. Lha.INI is set up lazily:
 * FormActivate runs when the window gains activation and again at the start of each command, and
 * returns at once after m_ini is initialised. Commands that can throw are wrapped by guarded, and
 * each long procedure runs under a busy cursor. The history button appears only after a backup in
 * this window has written a generation, and then lists that generation's archive.
 */
#include "commandguard.h"
#include "backupform.h"

#include "aliases.h"
#include "archivecontentsform.h"
#include "errors.h"
#include "help.h"
#include "messages.h"
#include "settingsdialog.h"

#include <QCheckBox>
#include <QEvent>
#include <QGridLayout>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

// m_core holds m_ini and m_progress, so both must be declared before m_core in the class, because
// members are built in declaration order and not in the order of this list.
BackupForm::BackupForm(QWidget *parent) : QDialog(parent), m_progress(this), m_core(m_ini, &m_progress)
{
    setObjectName(QStringLiteral("BackupForm"));
    setWindowTitle(QStringLiteral("バックアップ"));
    auto *layout = new QVBoxLayout(this);

    auto *note = new QLabel(QStringLiteral("バックアップ （保存） はパソコンの業務では必要です、\n一日の最後には必ず実行してください。"), this);
    note->setObjectName(QStringLiteral("NotePanel"));
    note->setStyleSheet(QStringLiteral("background: #ffffe1; border: 1px solid #c0c0a0; padding: 8px;"));
    layout->addWidget(note);

    auto *grid = new QGridLayout;
    auto addButton = [&](const QString &text, const char *name, const QString &hint, int row, int column) {
        auto *button = new QPushButton(text, this);
        button->setObjectName(QString::fromLatin1(name));
        button->setToolTip(hint);
        button->setStatusTip(hint);
        button->setMinimumHeight(32);
        grid->addWidget(button, row, column);
        return button;
    };
    QPushButton *backup = addButton(QStringLiteral("バックアップの実行(&R)"), "BackupButton", QStringLiteral("現在のデータファイルのバックアップをします."), 0, 0);
    QPushButton *recovery = addButton(QStringLiteral("リカバリを実行(&L)"), "RecoveryButton", QStringLiteral("前回保存したバックアップファイルより復元をします."), 1, 0);
    QPushButton *restore = addButton(QStringLiteral("ＦＤ・ＭＯから復元(&F)"), "RestoreButton",
                                     QStringLiteral("フロッピーディスク・ＭＯなどの別のドライブから復元を実行"), 2, 0);
    QPushButton *settings = addButton(QStringLiteral("初期設定(&O)"), "SettingsButton", QStringLiteral("バックアップの設定をします."), 0, 1);
    m_history = addButton(QStringLiteral("バックアップ履歴"), "HistoryButton", QString(), 1, 1);
    QPushButton *helpButton = addButton(QStringLiteral("ヘルプ"), "HelpButton", QStringLiteral("ヘルプを開きます"), 2, 1);
    QPushButton *close = addButton(QStringLiteral("閉じる(&C)"), "CloseButton", QString(), 3, 1);
    m_overwrite = new QCheckBox(QStringLiteral("全てのファイルの上書き"), this);
    m_overwrite->setObjectName(QStringLiteral("OverwriteCheckBox"));
    m_overwrite->setToolTip(QStringLiteral("全てのファイルを上書きしたい場合にはチェックマークしてください"));
    m_overwrite->setChecked(true);
    grid->addWidget(m_overwrite, 3, 0);
    layout->addLayout(grid);
    m_history->hide();

    connect(backup, &QPushButton::clicked, this, guarded([this] { BackupButtonClick(); }));
    connect(recovery, &QPushButton::clicked, this, guarded([this] { RecoveryButtonClick(); }));
    connect(restore, &QPushButton::clicked, this, guarded([this] { RestoreButtonClick(); }));
    connect(settings, &QPushButton::clicked, this, guarded([this] { SettingsButtonClick(); }));
    connect(m_history, &QPushButton::clicked, this, guarded([this] { HistoryButtonClick(); }));
    // Help and Close skip FormActivate, so they still work when the Vova alias is missing.
    connect(helpButton, &QPushButton::clicked, this, [] { help::showContext(95); });
    connect(close, &QPushButton::clicked, this, &QDialog::accept);

    // The window never gets smaller than 460 by 230, and the user cannot resize it.
    setFixedSize(sizeHint().expandedTo(QSize(460, 230)));
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

void BackupForm::changeEvent(QEvent *event)
{
    QDialog::changeEvent(event);
    // ActivationChange also arrives when the window loses focus; only gaining it triggers setup.
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        runGuarded([this] { FormActivate(); });
}

void BackupForm::FormActivate()
{
    // Setup runs once per LhaIni; later activations and commands return here.
    if (m_ini.isInitialised())
        return;
    const QString folder = db::aliases::folder(QStringLiteral("Vova"));
    // Nothing is initialised on this path, so every command stops with this message until the
    // alias exists.
    if (folder.isEmpty())
        throw AppError(QStringLiteral("エイリアス Vova が見つかりません"));
    // The external drive is detected at this one setup, not again for each command.
    m_ini.initialise(folder, detectExternalDrive());
}

void BackupForm::BackupButtonClick()
{
    // Each command repeats the setup in case activation never ran it or it threw.
    FormActivate();
    msg::BusyCursor busy;
    m_core.backup(m_overwrite->isChecked());
    // Reached only when backup returns without throwing; a throw leaves the history button as it
    // was.
    m_history->setVisible(m_core.lastWritten() != 0);
}

void BackupForm::RecoveryButtonClick()
{
    FormActivate();
    msg::BusyCursor busy;
    m_core.recover();
}

void BackupForm::RestoreButtonClick()
{
    FormActivate();
    msg::BusyCursor busy;
    m_core.restoreFromExternal();
}

void BackupForm::SettingsButtonClick()
{
    FormActivate();
    SettingsDialog dialog(m_ini, m_core, this);
    dialog.exec();
}

void BackupForm::HistoryButtonClick()
{
    // Guards a call made before any backup; the button is hidden then anyway.
    if (m_core.lastWritten() == 0)
        return;
    ArchiveContentsForm form(m_core.contents(m_core.lastWritten()), this);
    form.exec();
}
