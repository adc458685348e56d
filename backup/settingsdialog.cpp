/*
 * Builds the settings dialog from Lha.INI. The constructor reads the headings and generations,
 * fills row 0 with read-only headings and rows 1 and 2 with the generations, and wires the
 * buttons. Edits, browsing and the wizard set m_changed, and done() then asks whether to save;
 * only a Yes writes the rows through LhaIni::saveRows(). Cancel sets m_saveAsked first, so it
 * closes without the question, as does any close after an answer. The Browse and List buttons are
 * enabled by the current cell.
 */
#include "commandguard.h"
#include "settingsdialog.h"

#include "archivecontentsform.h"
#include "errors.h"
#include "help.h"
#include "messages.h"
#include "setupwizard.h"

#include <QDir>
#include <QEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

enum Column { MarkColumn, TitleColumn, ArchiveColumn, TimeColumn, DataColumn, ArchFolderColumn, RestColumn, DriveColumn };

} // namespace

SettingsDialog::SettingsDialog(LhaIni &ini, BackupCore &core, QWidget *parent) : QDialog(parent), m_ini(ini), m_core(core)
{
    // These are read before any widget is made, so an unreadable file throws out of the
    // constructor.
    const QStringList headings = ini.headings();
    const QList<Generation> generations = ini.generations();

    setObjectName(QStringLiteral("SettingsDialog"));
    setWindowTitle(QStringLiteral("初期設定"));
    auto *layout = new QVBoxLayout(this);
    // The grid has at least eight columns for the generation fields, and more when the header
    // lists more headings.
    m_grid = new QTableWidget(3, std::max<int>(8, int(headings.size())), this);
    m_grid->setObjectName(QStringLiteral("StringGrid1"));
    m_grid->horizontalHeader()->hide();
    m_grid->verticalHeader()->hide();
    for (int c = 0; c < m_grid->columnCount(); ++c) {
        auto *item = new QTableWidgetItem(c < headings.size() ? headings.at(c) : QString());
        item->setFlags(Qt::ItemIsEnabled);
        item->setBackground(palette().button());
        m_grid->setItem(0, c, item);
    }
    // Missing generations show as empty rows, so the grid always has two.
    for (int r = 1; r <= 2; ++r)
        setRow(r, r <= generations.size() ? generations.at(r - 1) : Generation{});
    m_grid->resizeColumnsToContents();
    m_grid->setColumnWidth(MarkColumn, 24);
    layout->addWidget(m_grid);

    auto *buttons = new QHBoxLayout;
    auto addButton = [&](const QString &text, const char *name) {
        auto *button = new QPushButton(text, this);
        button->setObjectName(QString::fromLatin1(name));
        buttons->addWidget(button);
        return button;
    };
    m_browse = addButton(QStringLiteral("参照(&B)"), "BrowseButton");
    m_wizard = addButton(QStringLiteral("初期化ｳｨｻﾞｰﾄﾞ(&P)"), "WizardButton");
    m_list = addButton(QStringLiteral("書庫の一覧(&L)"), "ListButton");
    QPushButton *helpButton = addButton(QStringLiteral("ﾍﾙﾌﾟ(&H)"), "HelpButton");
    buttons->addStretch();
    QPushButton *ok = addButton(QStringLiteral("OK"), "OKButton");
    QPushButton *cancel = addButton(QStringLiteral("ｷｬﾝｾﾙ"), "CancelButton");
    layout->addLayout(buttons);
    m_browse->setEnabled(false);
    m_list->setEnabled(false);

    connect(m_grid, &QTableWidget::currentCellChanged, this, [this] { StringGrid1SelectCell(); });
    connect(m_grid, &QTableWidget::cellDoubleClicked, this, [this] { StringGrid1DblClick(); });
    // A change counts only in a generation row, and only when the text differs from what the item
    // held when it became current, so retyping the same value is not a change.
    connect(m_grid, &QTableWidget::itemChanged, this, [this](QTableWidgetItem *item) {
        if (item->row() > 0 && item->text() != m_editStart)
            m_changed = true;
    });
    connect(m_grid, &QTableWidget::currentItemChanged, this, [this](QTableWidgetItem *current) {
        m_editStart = current ? current->text() : QString();
    });
    connect(m_browse, &QPushButton::clicked, this, guarded([this] { BrowseButtonClick(); }));
    connect(m_wizard, &QPushButton::clicked, this, guarded([this] { WizardButtonClick(); }));
    connect(m_list, &QPushButton::clicked, this, guarded([this] { ListButtonClick(); }));
    connect(helpButton, &QPushButton::clicked, this, [] { help::showContext(94); });
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, [this] {
        m_saveAsked = true; // cancelling discards without a question
        QDialog::done(Rejected);
    });
    resize(900, 200);
}

void SettingsDialog::setRow(int row, const Generation &g)
{
    const QString values[] = {g.mark, g.title, g.archive, g.time, g.dataFolder, g.archFolder, g.restFolder, g.outDriv};
    for (int c = 0; c < 8; ++c) {
        auto *item = new QTableWidgetItem(values[c]);
        // The mark is shown but cannot be edited.
        if (c == MarkColumn)
            item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        m_grid->setItem(row, c, item);
    }
}

std::array<Generation, 2> SettingsDialog::rows() const
{
    std::array<Generation, 2> result;
    for (int r = 1; r <= 2; ++r) {
        Generation &g = result[std::size_t(r - 1)];
        QString *fields[] = {&g.mark, &g.title, &g.archive, &g.time, &g.dataFolder, &g.archFolder, &g.restFolder, &g.outDriv};
        for (int c = 0; c < 8; ++c)
            *fields[c] = m_grid->item(r, c) ? m_grid->item(r, c)->text() : QString();
    }
    return result;
}

void SettingsDialog::StringGrid1SelectCell()
{
    const int column = m_grid->currentColumn();
    // Browse is offered on generation rows for the archive column and the four folder columns, but
    // not for the mark, title or time.
    m_browse->setEnabled(m_grid->currentRow() > 0 && column >= ArchiveColumn && column != TimeColumn && column <= DriveColumn);
    updateListButton();
}

void SettingsDialog::updateListButton()
{
    const int row = m_grid->currentRow();
    auto text = [&](int column) { return row > 0 && m_grid->item(row, column) ? m_grid->item(row, column)->text() : QString(); };
    // Listing needs both an archive name and a recorded time in the current row.
    m_list->setEnabled(!text(TimeColumn).isEmpty() && !text(ArchiveColumn).isEmpty());
}

void SettingsDialog::changeEvent(QEvent *event)
{
    QDialog::changeEvent(event);
    // The List button is rechecked whenever the dialog becomes active again, for example on
    // returning from another window.
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        updateListButton();
}

void SettingsDialog::StringGrid1DblClick()
{
    if (m_browse->isEnabled())
        BrowseButtonClick();
}

void SettingsDialog::BrowseButtonClick()
{
    const int row = m_grid->currentRow();
    const int column = m_grid->currentColumn();
    if (row < 1)
        return;
    if (column == ArchiveColumn) {
        // The archive column picks a file; the other browsable columns pick a folder.
        const QString file = QFileDialog::getOpenFileName(this, QString(), QStringLiteral("BikeData"),
                                                          QStringLiteral("バックアップファイル (*.LZH *.lzh)"));
        m_changed = true; // even when the dialog was cancelled
        if (file.isEmpty())
            return;
        // Time takes the chosen file's modification time, and Archive takes only its file name,
        // without the folder.
        m_grid->item(row, TimeColumn)->setText(timeText(QFileInfo(file).lastModified()));
        m_grid->item(row, ArchiveColumn)->setText(QFileInfo(file).fileName());
        m_changed = true;
        return;
    }
    const QString folder = QFileDialog::getExistingDirectory(this, QStringLiteral("お好きなﾌｫﾙﾀﾞを選択して下さい。"), QDir::rootPath());
    if (folder.isEmpty())
        return;
    // The chosen folder gets a trailing separator.
    m_grid->item(row, column)->setText(folderPath(folder));
    m_changed = true;
}

void SettingsDialog::WizardButtonClick()
{
    SetupWizard wizard(this);
    wizard.exec();
    if (!wizard.isFinished())
        return;
    // Both rows are rebuilt from the wizard's answers with the generation number appended, so the
    // file name BikeData gives BikeData1 and BikeData2. The mark is kept and the time is left
    // empty.
    for (int n = 1; n <= 2; ++n) {
        Generation g;
        g.mark = m_grid->item(n, MarkColumn)->text();
        g.title = wizard.title() + QString::number(n);
        g.archive = wizard.fileName() + QString::number(n);
        g.dataFolder = wizard.dataFolder();
        g.archFolder = wizard.dataFolder() + QStringLiteral("VivoDi/");
        g.restFolder = wizard.dataFolder();
        g.outDriv = wizard.externalDrive();
        setRow(n, g);
    }
    m_changed = true;
}

void SettingsDialog::ListButtonClick()
{
    const int row = m_grid->currentRow();
    if (row < 1)
        return;
    // The grid row number serves as the generation number.
    ArchiveContentsForm form(m_core.contents(row), this);
    form.exec();
}

void SettingsDialog::done(int result)
{
    // The question is skipped when Cancel or an earlier answer has already decided, and when
    // nothing has changed.
    if (m_saveAsked || !m_changed) {
        QDialog::done(result);
        return;
    }
    switch (msg::ask(QStringLiteral("設定が変更されました、保存して終了しますか？"), msg::Buttons::YesNoCancel)) {
    case msg::Answer::Yes:
        // A failed save keeps the dialog open with the edits.
        if (!runGuarded([this] { m_ini.saveRows(rows()); }))
            return;
        break;
    case msg::Answer::No:
        break;
    default:
        return; // stays open
    }
    // Marks the question as answered, so a later close does not ask again.
    m_saveAsked = true;
    QDialog::done(result);
}
