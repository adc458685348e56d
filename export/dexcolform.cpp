/*
 * Lets the user pick a table file, starting in the folder of the alias VOVA, and export it to a
 * chosen file with a running count of written records. TableButtonClick gets a path from
 * m_chooseTable, shows it, and calls openTable, which opens the table read-only on a connection of
 * its own; only then is the export button enabled. ExportButtonClick gets an output path from
 * m_chooseOutput and passes the connection and table file name to dexcol::exportTable, whose
 * callback drives the progress label and bar. chooseExportTable is the table chooser dialog: it
 * lists a folder's tables whose names match the chosen pattern.
 */
#include "commandguard.h"
#include "dexcolform.h"

#include "aliases.h"
#include "database.h"
#include "errors.h"
#include "exportcore.h"
#include "messages.h"
#include "table.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

DexcolForm::DexcolForm(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("DexcolForm"));
    setWindowTitle(QStringLiteral("ｴｷｽﾎﾟｰﾄ"));
    resize(620, 400);

    // Without the alias folder the constructor throws, so no dialog is built without a start
    // folder.
    m_startFolder = db::aliases::folder(QStringLiteral("VOVA"));
    if (m_startFolder.isEmpty())
        throw AppError(QStringLiteral("エイリアス VOVA が見つかりません"));

    auto *intro = new QLabel(QStringLiteral("エクセル ・ Lotus123 などの表計算ソフトでデータを使うために加工をします。"));
    intro->setWordWrap(true);
    m_pathEdit = new QLineEdit;
    m_pathEdit->setObjectName(QStringLiteral("PathEdit"));
    m_pathEdit->setReadOnly(true);
    m_tableNameEdit = new QLineEdit;
    m_tableNameEdit->setObjectName(QStringLiteral("TableNameEdit"));
    m_tableNameEdit->setReadOnly(true);
    m_result = new QPlainTextEdit;
    m_result->setObjectName(QStringLiteral("ResultMemo"));
    m_result->setReadOnly(true);
    m_tableButton = new QPushButton(QStringLiteral("ﾃｰﾌﾞﾙ選択(&T)"));
    m_tableButton->setObjectName(QStringLiteral("TableButton"));
    m_exportButton = new QPushButton(QStringLiteral("ｴｷｽﾎﾟｰﾄ出力(&E)"));
    m_exportButton->setObjectName(QStringLiteral("ExportButton"));
    m_exportButton->setEnabled(false);
    m_closeButton = new QPushButton(QStringLiteral("終 了(&X)"));
    m_closeButton->setObjectName(QStringLiteral("CloseButton"));
    // Keeps Enter from clicking whichever of these buttons has the focus.
    for (QPushButton *b : {m_tableButton, m_exportButton, m_closeButton})
        b->setAutoDefault(false);
    m_progressLabel = new QLabel;
    m_progressLabel->setObjectName(QStringLiteral("ProgressLabel"));
    m_progress = new QProgressBar;
    m_progress->setObjectName(QStringLiteral("ExportProgress"));
    // The progress widgets appear only while an export runs.
    m_progressLabel->hide();
    m_progress->hide();

    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("パス："), m_pathEdit);
    form->addRow(QStringLiteral("テーブル名："), m_tableNameEdit);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(m_tableButton);
    buttons->addWidget(m_exportButton);
    buttons->addStretch();
    buttons->addWidget(m_closeButton);
    auto *progressRow = new QHBoxLayout;
    progressRow->addWidget(m_progressLabel);
    progressRow->addWidget(m_progress, 1);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(intro);
    layout->addLayout(form);
    layout->addLayout(buttons);
    layout->addLayout(progressRow);
    layout->addWidget(m_result, 1);

    // The handlers reach the file dialogs only through these two members, so replacing them
    // changes how paths are chosen without touching the handlers.
    m_chooseTable = [this](const QString &start) { return chooseExportTable(this, start); };
    m_chooseOutput = [this] {
        QFileDialog dialog(this, QStringLiteral("ｴｷｽﾎﾟｰﾄ出力"));
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setNameFilters({QStringLiteral("*.CSV *.csv"), QStringLiteral("*.TXT *.txt"), QStringLiteral("*.*")});
        dialog.setDefaultSuffix(QStringLiteral("CSV"));
        // An existing output file is taken without a confirmation question.
        dialog.setOption(QFileDialog::DontConfirmOverwrite);
        // An empty string means cancel, and ExportButtonClick then does nothing.
        return dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty() ? dialog.selectedFiles().first() : QString();
    };

    connect(m_tableButton, &QPushButton::clicked, this, guarded([this] { TableButtonClick(); }));
    connect(m_exportButton, &QPushButton::clicked, this, guarded([this] { ExportButtonClick(); }));
    // Close only accepts the dialog, which ends the exec in GoDexcol.
    connect(m_closeButton, &QPushButton::clicked, this, &QDialog::accept);
}

DexcolForm::~DexcolForm() = default;

void DexcolForm::TableButtonClick()
{
    const QString path = m_chooseTable(m_startFolder);
    // A cancelled chooser leaves the shown path, name and open table as they were.
    if (path.isEmpty())
        return;
    m_pathEdit->setText(QDir::toNativeSeparators(path));
    const QFileInfo info(path);
    m_tableNameEdit->setText(info.fileName());
    openTable(info.path(), info.fileName());
    // Export is enabled only once openTable has returned without throwing.
    m_exportButton->setEnabled(true);
}

void DexcolForm::openTable(const QString &folder, const QString &fileName)
{
    // The old table was built on the old connection, so it is closed and released before that
    // connection is closed and replaced.
    if (m_table)
        m_table->close();
    m_table.reset();
    if (m_database)
        m_database->close();
    m_database = std::make_unique<db::Database>();
    m_database->setFolder(folder);
    m_database->open();
    m_table = std::make_unique<db::Table>(m_database.get());
    m_table->setObjectName(QStringLiteral("Table1"));
    m_table->setTableName(fileName);
    m_table->setReadOnly(true);
    m_table->open();
    // Kept for exportTable and for the summary; the path and name edits are only for display.
    m_tableFileName = fileName;
}

void DexcolForm::ExportButtonClick()
{
    // Nothing to export without an open table that has fields.
    if (!m_table || m_table->fieldCount() == 0)
        return;
    const QString output = m_chooseOutput();
    if (output.isEmpty())
        return;
    m_progressLabel->setText(QStringLiteral("0 件"));
    m_progressLabel->show();
    // At least 1, so an empty table gives the range 0..1 rather than 0..0, which Qt shows as a
    // busy bar.
    m_progress->setRange(0, std::max(1, m_table->recordCount()));
    m_progress->setValue(0);
    m_progress->show();
    int records = 0;
    try {
        // Scoped to the try block, so the cursor is restored also when the export throws.
        msg::BusyCursor busy;
        records = dexcol::exportTable(*m_database, m_tableFileName, output, [this](int written) {
            m_progressLabel->setText(QStringLiteral("%1 件").arg(written));
            m_progress->setValue(written);
            // Repaints the count and bar during the export without letting clicks run other
            // handlers before it ends.
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        });
    } catch (...) {
        m_progressLabel->hide();
        m_progress->hide();
        throw;
    }
    m_progressLabel->hide();
    m_progress->hide();
    m_result->setPlainText(dexcol::summary(m_tableFileName, records, output));
}

QString chooseExportTable(QWidget *parent, const QString &startFolder)
{
    QDialog dialog(parent);
    dialog.setObjectName(QStringLiteral("TableDialog"));
    dialog.setWindowTitle(QStringLiteral("ｴｷｽﾎﾟｰﾄﾃｰﾌﾞﾙ選択"));
    dialog.resize(480, 420);
    auto *folderEdit = new QLineEdit(QDir::toNativeSeparators(startFolder));
    folderEdit->setReadOnly(true);
    auto *folderButton = new QPushButton(QStringLiteral("フォルダ(&F)..."));
    auto *filter = new QComboBox;
    filter->addItems({QStringLiteral("*.DB"), QStringLiteral("*.DBF"), QStringLiteral("*.*")});
    auto *list = new QListWidget;
    list->setObjectName(QStringLiteral("TableList"));
    auto *box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    QString folder = startFolder;

    // Captures folder, filter and list by reference; it is only called while the dialog is still
    // alive.
    const auto fill = [&] {
        list->clear();
        // A folder without the database file shows an empty list instead of opening a connection
        // there.
        if (!QFileInfo::exists(QDir(folder).filePath(db::Database::fileNameInFolder())))
            return;
        // A short-lived connection just for the name list, closed when fill returns.
        db::Database database;
        database.setFolder(folder);
        database.open();
        const QString pattern = filter->currentText();
        for (const QString &name : database.tableNames()) {
            if (QDir::match(pattern, name))
                list->addItem(name);
        }
    };
    auto *folderRow = new QHBoxLayout;
    folderRow->addWidget(folderEdit, 1);
    folderRow->addWidget(folderButton);
    auto *layout = new QVBoxLayout(&dialog);
    layout->addLayout(folderRow);
    layout->addWidget(list, 1);
    layout->addWidget(filter);
    layout->addWidget(box);
    QObject::connect(folderButton, &QPushButton::clicked, &dialog, guarded([&] {
        const QString chosen = QFileDialog::getExistingDirectory(&dialog, QStringLiteral("ｴｷｽﾎﾟｰﾄﾃｰﾌﾞﾙ選択"), folder);
        // A cancelled folder dialog keeps the current folder and list.
        if (chosen.isEmpty())
            return;
        folder = chosen;
        folderEdit->setText(QDir::toNativeSeparators(folder));
        fill();
    }));
    QObject::connect(filter, &QComboBox::currentIndexChanged, &dialog, guarded([&] { fill(); }));
    QObject::connect(list, &QListWidget::itemDoubleClicked, &dialog, &QDialog::accept);
    QObject::connect(box, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(box, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    // Fills the list for the start folder before the dialog is shown.
    runGuarded(fill);
    // Both Cancel and Ok with no table selected give an empty string.
    if (dialog.exec() != QDialog::Accepted || !list->currentItem())
        return {};
    // Folder and table name joined, e.g. the VOVA folder and "KOKYAKU.DB"; TableButtonClick splits
    // this path again with QFileInfo.
    return QDir(folder).filePath(list->currentItem()->text());
}
