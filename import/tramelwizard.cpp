/*
 * Drives the five-step import wizard. A QStackedWidget holds the pages, and currentPage() and
 * showPage() translate between its 0-based index and page numbers 1 to 5. NextButtonClick moves
 * forward and decides whether Next may be pressed; page 4 leads to buildPreview, which reads the
 * file's first rows into the grid. On page 5 the button calls finishImport, which hands the file,
 * the names and the dragged column order to tramel::Importer. The chosen target, file and preview
 * state are shared between these steps, and reject() and closeEvent() ask before an unfinished
 * wizard ends.
 */
#include "commandguard.h"
#include "tramelwizard.h"

#include "errors.h"
#include "help.h"
#include "home.h"
#include "messages.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

// The question confirmEnd() asks before the wizard is left without a finished import.
const QString kEndQuestion = QStringLiteral("データインポート終了します、よろしいでしょうか。");

// A page heading: the label's own font, bold and four points larger.
QLabel *title(const QString &text)
{
    auto *label = new QLabel(text);
    QFont font = label->font();
    font.setBold(true);
    font.setPointSize(font.pointSize() + 4);
    label->setFont(font);
    return label;
}

// A word-wrapped label; the object name is set only when one is given.
QLabel *text(const QString &text, const QString &name = {})
{
    auto *label = new QLabel(text);
    label->setWordWrap(true);
    if (!name.isEmpty())
        label->setObjectName(name);
    return label;
}

} // namespace

TramelWizard::TramelWizard(db::Database &database, QWidget *parent) : QDialog(parent), m_database(database)
{
    setObjectName(QStringLiteral("TramelForm"));
    setWindowTitle(QStringLiteral("ｲﾝﾎﾟｰﾄｳｨｻﾞｰﾄﾞ"));
    resize(760, 560);
    // Both dialogs are called through these members. The file dialog reads the folder field at the
    // moment it is called, after buildPages has created that field.
    m_chooseFile = [this] {
        return QFileDialog::getOpenFileName(this, QStringLiteral("CSVファイルの選択"), m_folderEdit->text(),
                                            QStringLiteral("*.CSV *.TXT *.csv *.txt;;*.TXT *.txt;;*.*"));
    };
    m_openHelp = [](int context) { help::showContext(context); };
    buildPages();
    // Page 1 opens with Next disabled until the made-data choice is checked.
    showPage(1);
}

TramelWizard::~TramelWizard() = default;

void TramelWizard::buildPages()
{
    // Pages are added in order 1 to 5, so the stack index plus one is the page number used
    // everywhere else.
    m_pages = new QStackedWidget;
    m_pages->setObjectName(QStringLiteral("Notebook1"));

    // Page 1: how to begin.
    auto *page1 = new QWidget;
    page1->setObjectName(QStringLiteral("Page1"));
    auto *l1 = new QVBoxLayout(page1);
    l1->addWidget(title(QStringLiteral("手順 １")));
    l1->addWidget(text(QStringLiteral("ほかのソフトウェアで管理しているデータを、CSV形式（カンマ区切り）のファイルに加工すれば、"
                                      "このシステムに移すことができます。")));
    m_howRadio = new QRadioButton(QStringLiteral("データを加工する方法を知りたい"));
    m_howRadio->setObjectName(QStringLiteral("HowRadio"));
    m_madeRadio = new QRadioButton(QStringLiteral("インポートするデータを作った"));
    m_madeRadio->setObjectName(QStringLiteral("MadeRadio"));
    l1->addWidget(m_howRadio);
    l1->addWidget(m_madeRadio);
    l1->addStretch();

    // Page 2: the kind of data.
    auto *page2 = new QWidget;
    page2->setObjectName(QStringLiteral("Page2"));
    auto *l2 = new QVBoxLayout(page2);
    l2->addWidget(title(QStringLiteral("手順 ２")));
    l2->addWidget(text(QStringLiteral("ｲﾝﾎﾟｰﾄしたいデータ名を指定してください。")));
    m_dataList = new QListWidget;
    m_dataList->setObjectName(QStringLiteral("DataListBox"));
    for (const tramel::Target &t : tramel::targets())
        m_dataList->addItem(t.caption);
    l2->addWidget(m_dataList);

    // Page 3: the file.
    auto *page3 = new QWidget;
    page3->setObjectName(QStringLiteral("Page3"));
    auto *l3 = new QVBoxLayout(page3);
    l3->addWidget(title(QStringLiteral("手順 ３")));
    l3->addWidget(text(QStringLiteral("ｲﾝﾎﾟｰﾄしたい元のﾃﾞｰﾀﾌｧｲﾙを選択してください。")));
    auto *form3 = new QFormLayout;
    m_folderEdit = new QLineEdit;
    m_folderEdit->setObjectName(QStringLiteral("FolderEdit"));
    m_fileNameEdit = new QLineEdit;
    m_fileNameEdit->setObjectName(QStringLiteral("FileNameEdit"));
    form3->addRow(QStringLiteral("ｲﾝﾎﾟｰﾄﾌｧｲﾙの場所 ："), m_folderEdit);
    form3->addRow(QStringLiteral("ﾌｧｲﾙ名(*.CSV；*.TXT)："), m_fileNameEdit);
    l3->addLayout(form3);
    auto *browse = new QPushButton(QStringLiteral("参照(&B)...."));
    browse->setObjectName(QStringLiteral("BrowseButton"));
    auto *browseRow = new QHBoxLayout;
    browseRow->addStretch();
    browseRow->addWidget(browse);
    l3->addLayout(browseRow);
    l3->addStretch();

    // Page 4: the choice, to check.
    auto *page4 = new QWidget;
    page4->setObjectName(QStringLiteral("Page4"));
    auto *l4 = new QVBoxLayout(page4);
    l4->addWidget(title(QStringLiteral("手順 ４")));
    auto *form4 = new QFormLayout;
    m_sourceLabel = text(QString(), QStringLiteral("SourceLabel"));
    m_targetLabel = text(QString(), QStringLiteral("TargetLabel"));
    form4->addRow(QStringLiteral("ｲﾝﾎﾟｰﾄ元ﾌｧｲﾙ名："), m_sourceLabel);
    form4->addRow(QStringLiteral("ｲﾝﾎﾟｰﾄ先ﾃﾞｰﾀ名："), m_targetLabel);
    l4->addLayout(form4);
    l4->addWidget(text(QStringLiteral("設定が正しければ [次へ]、やり直すならば [戻る] を押してください。")));
    l4->addStretch();

    // Page 5: the preview.
    auto *page5 = new QWidget;
    page5->setObjectName(QStringLiteral("Page5"));
    auto *l5 = new QVBoxLayout(page5);
    l5->addWidget(title(QStringLiteral("手順 ５")));
    l5->addWidget(text(QStringLiteral("項目名とデータの内容が一致していますか？違っていればCSVﾌｧｲﾙ名が違うか、\n"
                                      "CSVﾌｧｲﾙの順番を変えて項目名の順番と同一にしてください。")));
    m_grid = new QTableWidget;
    m_grid->setObjectName(QStringLiteral("StringGrid1"));
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectColumns);
    // Dragging header sections is how the file's columns are matched to the names;
    // StringGrid1ColumnMoved and columnOrder() read the result.
    m_grid->horizontalHeader()->setSectionsMovable(true);
    m_grid->horizontalHeader()->setSectionsClickable(true);
    m_grid->verticalHeader()->setVisible(false);
    m_grid->setWordWrap(false);
    m_grid->verticalHeader()->setDefaultSectionSize(m_grid->fontMetrics().height() + 6);
    l5->addWidget(m_grid, 1);
    m_previewNote = text(QString(), QStringLiteral("PreviewNote"));
    l5->addWidget(m_previewNote);
    m_keepNumbers = new QCheckBox(QStringLiteral("顧客ｺｰﾄﾞは自動連番で変換せずに、表示された番号を使う"));
    m_keepNumbers->setObjectName(QStringLiteral("KeepNumbersCheck"));
    l5->addWidget(m_keepNumbers);
    l5->addWidget(text(QStringLiteral("以上のようにデータがｲﾝﾎﾟｰﾄされます、よろしければ [完了] を押してください。")));
    auto *progressRow = new QHBoxLayout;
    m_progressLabel = text(QString(), QStringLiteral("ProgressLabel"));
    m_progress = new QProgressBar;
    m_progress->setObjectName(QStringLiteral("ImportProgress"));
    // The bar counts per mille of the file's bytes read, which the progress callback in
    // finishImport computes.
    m_progress->setRange(0, 1000);
    progressRow->addWidget(m_progressLabel);
    progressRow->addWidget(m_progress, 1);
    l5->addLayout(progressRow);
    m_progressLabel->hide();
    m_progress->hide();

    for (QWidget *page : {page1, page2, page3, page4, page5})
        m_pages->addWidget(page);

    m_helpButton = new QPushButton(QStringLiteral("ﾍﾙﾌﾟ(&H)"));
    m_helpButton->setObjectName(QStringLiteral("HelpButton"));
    m_backButton = new QPushButton(QStringLiteral("< 戻る(&B)"));
    m_backButton->setObjectName(QStringLiteral("BackButton"));
    m_nextButton = new QPushButton(QStringLiteral("次へ(&N) >"));
    m_nextButton->setObjectName(QStringLiteral("NextButton"));
    m_cancelButton = new QPushButton(QStringLiteral("ｷｬﾝｾﾙ"));
    m_cancelButton->setObjectName(QStringLiteral("CancelButton"));
    // With auto-default off, no button becomes the default one, so Enter does not press Next or
    // Cancel.
    for (QPushButton *b : {m_helpButton, m_backButton, m_nextButton, m_cancelButton})
        b->setAutoDefault(false);

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(m_helpButton);
    buttons->addStretch();
    buttons->addWidget(m_backButton);
    buttons->addWidget(m_nextButton);
    buttons->addSpacing(12);
    buttons->addWidget(m_cancelButton);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_pages, 1);
    layout->addLayout(buttons);

    connect(m_helpButton, &QPushButton::clicked, this, guarded([this] { HelpButtonClick(); }));
    connect(m_backButton, &QPushButton::clicked, this, guarded([this] { BackButtonClick(); }));
    connect(m_nextButton, &QPushButton::clicked, this, guarded([this] { NextButtonClick(); }));
    // Cancel goes straight to the reject() override, which asks before closing; the other handlers
    // run through guarded().
    connect(m_cancelButton, &QPushButton::clicked, this, [this] { reject(); });
    connect(m_howRadio, &QRadioButton::clicked, this, guarded([this] { HowRadioClick(); }));
    connect(m_madeRadio, &QRadioButton::clicked, this, guarded([this] { MadeRadioClick(); }));
    // Mouse clicks and keyboard moves both record the chosen target.
    connect(m_dataList, &QListWidget::itemClicked, this, guarded([this] { DataListBoxClick(); }));
    connect(m_dataList, &QListWidget::currentRowChanged, this, guarded([this] { DataListBoxClick(); }));
    connect(browse, &QPushButton::clicked, this, guarded([this] { BrowseButtonClick(); }));
    connect(m_grid->horizontalHeader(), &QHeaderView::sectionMoved, this, guarded([this] { StringGrid1ColumnMoved(); }));
}

int TramelWizard::currentPage() const { return m_pages->currentIndex() + 1; }

void TramelWizard::showPage(int page)
{
    m_pages->setCurrentIndex(page - 1);
    // Back is enabled above page 1. Next is set here only for page 1; callers set it for the other
    // pages.
    m_backButton->setEnabled(page > 1);
    if (page == 1) {
        m_nextButton->setEnabled(m_madeRadio->isChecked());
    }
}

void TramelWizard::HelpButtonClick()
{
    // Help contexts 6 to 10 belong to pages 1 to 5; context 1 is the one opened by the how-to
    // choice.
    m_openHelp(5 + currentPage());
}

void TramelWizard::HowRadioClick()
{
    m_openHelp(1);
    // Asking how to prepare data is not a way forward, so Next stays off until the made-data
    // choice is checked.
    m_nextButton->setEnabled(false);
}

void TramelWizard::MadeRadioClick() { m_nextButton->setEnabled(true); }

void TramelWizard::DataListBoxClick()
{
    // A row of -1 means there is no current item. The target is recorded on any page, but Next is
    // enabled here only on page 2.
    if (m_dataList->currentRow() < 0)
        return;
    m_target = m_dataList->currentRow();
    if (currentPage() == 2)
        m_nextButton->setEnabled(true);
}

void TramelWizard::BrowseButtonClick()
{
    const QString chosen = m_chooseFile();
    // An empty result is a cancelled dialog and keeps the previous file. The folder is shown with
    // native separators and a trailing separator.
    if (chosen.isEmpty())
        return;
    m_file = chosen;
    const QFileInfo info(chosen);
    m_folderEdit->setText(QDir::toNativeSeparators(info.absolutePath() + QLatin1Char('/')));
    m_fileNameEdit->setText(info.fileName());
    m_nextButton->setEnabled(true);
}

void TramelWizard::BackButtonClick()
{
    const int page = currentPage();
    if (page <= 1)
        return;
    // Leaving the preview takes the finish label off the Next button.
    if (page == 5)
        m_nextButton->setText(QStringLiteral("次へ(&N)"));
    showPage(page - 1);
    // The earlier page was already completed in order to leave it, so Next is enabled on it again.
    m_nextButton->setEnabled(true);
}

void TramelWizard::NextButtonClick()
{
    switch (currentPage()) {
    case 1:
        showPage(2);
        // Next needs a chosen target, both recorded and still selected in the list.
        m_nextButton->setEnabled(m_target >= 0 && m_dataList->currentRow() >= 0);
        break;
    case 2:
        showPage(3);
        // Next needs a file chosen through the browse dialog; only BrowseButtonClick sets m_file,
        // so typing in the fields does not.
        m_nextButton->setEnabled(!m_file.isEmpty());
        break;
    case 3:
        m_sourceLabel->setText(QDir::toNativeSeparators(m_file));
        m_targetLabel->setText(tramel::targets().at(m_target).caption);
        showPage(4);
        m_nextButton->setEnabled(true);
        break;
    case 4:
        showPage(5);
        // Page 5 is shown before the preview is built. buildPreview disables Next and enables it
        // again only once the file has been read.
        m_nextButton->setText(QStringLiteral("完了(&F)"));
        buildPreview();
        break;
    case 5:
        finishImport();
        break;
    }
}

void TramelWizard::buildPreview()
{
    const tramel::Target &target = tramel::targets().at(m_target);
    // Every preview starts from a clean state, so a second visit after Back reflects only the
    // current file and target.
    m_previewOk = false;
    m_grid->clear();
    m_rows.clear();
    m_filledCells.clear();
    m_reading = {};
    m_grid->setRowCount(0);
    m_grid->setColumnCount(1);
    // Columns dragged in an earlier preview go back to the file's order.
    QHeaderView *header = m_grid->horizontalHeader();
    // Moving each logical section back to its own visual index undoes earlier drags; without this,
    // a new preview would inherit the old column order.
    for (int v = 0; v < header->count(); ++v)
        header->moveSection(header->visualIndex(v), v);
    m_names = tramel::columnNames(home::programIniPath(), target.iniKey);
    m_keepNumbers->hide();
    m_keepNumbers->setChecked(false);
    m_previewNote->clear();
    m_progressLabel->hide();
    m_progress->hide();
    m_nextButton->setEnabled(false);

    tramel::Preview preview;
    {
        msg::BusyCursor busy;
        try {
            preview = tramel::readPreview(m_file, kPreviewRows);
        } catch (const AppError &e) {
            m_grid->setColumnCount(int(m_names.size()));
            m_grid->setHorizontalHeaderLabels(m_names);
            msg::error(e.message());
            return;
        }
    }
    // The grid is as wide as the names or the widest row, whichever is larger; columns beyond the
    // names get blank headers.
    qsizetype columns = m_names.size();
    for (const QStringList &row : std::as_const(preview.rows))
        columns = std::max(columns, row.size());
    m_grid->setUpdatesEnabled(false);
    m_grid->setColumnCount(int(columns));
    m_grid->setRowCount(int(preview.rows.size()));
    for (int r = 0; r < preview.rows.size(); ++r) {
        const QStringList &row = preview.rows.at(r);
        for (int c = 0; c < row.size(); ++c)
            m_grid->setItem(r, c, new QTableWidgetItem(row.at(c)));
    }
    QStringList labels = m_names;
    while (labels.size() < columns)
        labels.append(QString());
    m_grid->setHorizontalHeaderLabels(labels);
    // The file's text is kept apart from the grid so that cells overwritten with generated
    // readings can be restored.
    m_rows = preview.rows;
    m_filledCells.clear();
    try {
        m_reading = tramel::readingColumns(m_database, target.tableName);
    } catch (const AppError &) {
        m_reading = {}; // a table the database lacks fails at the import with its message
    }
    {
        msg::BusyCursor busy;
        showReadings();
    }
    m_grid->setUpdatesEnabled(true);
    // The note appears only when the file has more rows than the preview read.
    if (!preview.complete)
        m_previewNote->setText(QStringLiteral("先頭の %1 行を表示しています。ファイルのすべての行がインポートされます。").arg(kPreviewRows));
    m_previewOk = true;
    m_nextButton->setEnabled(true);
    updateKeepNumbersCheck();
}

// order[v] is the file column shown at position v, which is the column under name v. For example,
// dragging file column 2 to the front gives 2, 0, 1, and so on; this list becomes ImportJob's
// columnOrder.
QList<int> TramelWizard::columnOrder() const
{
    QList<int> order;
    const QHeaderView *header = m_grid->horizontalHeader();
    for (int v = 0; v < header->count(); ++v)
        order.append(header->logicalIndex(v));
    return order;
}

void TramelWizard::StringGrid1ColumnMoved()
{
    // The names stay in their places; only the data moves under them.
    const QHeaderView *header = m_grid->horizontalHeader();
    // Header items belong to logical sections, which move with their data. Giving each section the
    // name of its new visual position keeps the names fixed; for example, after file column 2 is
    // dragged to the front, section 2 is labelled with the first name.
    for (int v = 0; v < header->count(); ++v) {
        const int logical = header->logicalIndex(v);
        m_grid->setHorizontalHeaderItem(logical, new QTableWidgetItem(v < m_names.size() ? m_names.at(v) : QString()));
    }
    // The readings and the numbers check depend on which file columns now sit under NAME, KANA and
    // the first name, so both are recomputed.
    showReadings();
    updateKeepNumbersCheck();
}

void TramelWizard::showReadings()
{
    // Cells filled before show the file's text again: the columns under the names may have moved.
    for (const QPoint &cell : std::as_const(m_filledCells)) {
        if (QTableWidgetItem *item = m_grid->item(cell.y(), cell.x())) {
            const QStringList &row = m_rows.at(cell.y());
            item->setText(cell.x() < row.size() ? row.at(cell.x()) : QString());
            item->setData(Qt::ForegroundRole, QVariant());
            item->setToolTip(QString());
        }
    }
    m_filledCells.clear();
    const QHeaderView *header = m_grid->horizontalHeader();
    // m_reading holds target positions, which are visual positions here. Both must exist in the
    // grid before they are mapped to the file columns under them.
    if (!m_reading.valid() || std::max(m_reading.name, m_reading.kana) >= header->count())
        return;
    const int nameColumn = header->logicalIndex(m_reading.name);
    const int kanaColumn = header->logicalIndex(m_reading.kana);
    for (int r = 0; r < m_rows.size(); ++r) {
        const QStringList &row = m_rows.at(r);
        const QString given = kanaColumn < row.size() ? row.at(kanaColumn) : QString();
        const QString kana = tramel::readingFor(nameColumn < row.size() ? row.at(nameColumn) : QString(), given, m_reading);
        // Rows whose reading would not change keep the file's text. Filled cells are greyed out
        // and listed so the next call can restore them.
        if (kana == given)
            continue;
        QTableWidgetItem *item = m_grid->item(r, kanaColumn);
        if (!item) {
            item = new QTableWidgetItem;
            m_grid->setItem(r, kanaColumn, item);
        }
        item->setText(kana);
        item->setForeground(palette().color(QPalette::Disabled, QPalette::Text));
        item->setToolTip(QStringLiteral("氏名から補うフリガナです"));
        m_filledCells.append(QPoint(kanaColumn, r));
    }
}

void TramelWizard::updateKeepNumbersCheck()
{
    // Only customers are offered their own numbers; family members always keep their owner's code.
    bool show = false;
    // The check is offered only for a target that renumbers, and only when the first row has a
    // value in the cell under the first name; a row shorter than that has no item.
    if (m_target >= 0 && tramel::targets().at(m_target).offersRenumbering && m_grid->rowCount() > 0) {
        const QTableWidgetItem *first = m_grid->item(0, m_grid->horizontalHeader()->logicalIndex(0));
        show = first && !first->text().isEmpty();
    }
    m_keepNumbers->setVisible(show);
}

void TramelWizard::finishImport()
{
    if (!m_previewOk)
        return;
    const tramel::Target &target = tramel::targets().at(m_target);
    tramel::ImportJob job;
    job.path = m_file;
    job.tableName = target.tableName;
    job.columnNames = m_names;
    job.columnOrder = columnOrder();
    // Renumbering is the default for customers. buildPreview unchecks the hidden check, so a
    // customer file with an empty first value is renumbered.
    job.renumber = target.offersRenumbering && !m_keepNumbers->isChecked();

    // At least 1, so the per-mille division below never divides by zero for an empty file.
    const qint64 size = std::max<qint64>(1, QFileInfo(m_file).size());
    m_progressLabel->setText(QStringLiteral("0 件"));
    m_progressLabel->show();
    m_progress->setValue(0);
    m_progress->show();
    m_nextButton->setEnabled(false);
    m_backButton->setEnabled(false);
    tramel::Importer importer(m_database);
    importer.setProgress([this, size](int rows, qint64 bytes) {
        m_progressLabel->setText(QStringLiteral("%1 件").arg(rows));
        m_progress->setValue(int(std::min<qint64>(1000, bytes * 1000 / size)));
        // Processing events without user input repaints the label and bar during the import, while
        // clicks wait.
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    });
    int rows = 0;
    try {
        msg::BusyCursor busy;
        rows = importer.run(job);
    } catch (...) {
        m_progressLabel->setText(QStringLiteral("インポートできませんでした"));
        m_progress->hide();
        m_nextButton->setEnabled(true);
        m_backButton->setEnabled(true);
        throw;
    }
    m_progressLabel->setText(QStringLiteral("%1 件").arg(rows));
    // Set before accept() so that the close which follows does not ask the end question.
    m_finished = true;
    accept();
}

bool TramelWizard::confirmEnd()
{
    if (m_finished)
        return true;
    return msg::ask(kEndQuestion, msg::Buttons::YesNo) == msg::Answer::Yes;
}

void TramelWizard::reject()
{
    // m_closing stops a second question once closing has begun.
    if (m_closing || !confirmEnd())
        return;
    m_closing = true;
    QDialog::reject();
}

void TramelWizard::closeEvent(QCloseEvent *event)
{
    // A close already confirmed through reject(), or one after a finished import, goes through
    // without asking; otherwise the same question decides.
    if (m_closing || m_finished) {
        event->accept();
        return;
    }
    if (!confirmEnd()) {
        event->ignore();
        return;
    }
    m_closing = true;
    event->accept();
    QDialog::closeEvent(event);
}
