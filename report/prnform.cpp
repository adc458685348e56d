/*
 * Lists the formats of the caller's catalogue section and opens the report window of the chosen
 * row, either to preview it or to print every record. The section name is fixed at construction
 * from the caller and kind. fill adds rows in catalogue order, so a row's position from 1 is the
 * entry number that dispatch maps to a report. Preview and print stay disabled until a row is
 * selected and are disabled again after each use, so every action needs a fresh choice. All report
 * windows read the one PrintTable the dialog was given, and runPrnRep builds table and dialog for
 * a single call.
 */
#include "prnform.h"

#include "commandguard.h"
#include "errors.h"
#include "help.h"
#include "home.h"
#include "inifile.h"
#include "labelforms.h"
#include "listforms.h"
#include "messages.h"
#include "printers.h"
#include "printtable.h"
#include "windowplacement.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QStatusBar>
#include <QStyle>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// Key under which the window placement is saved and restored.
const QString kPlacement = QStringLiteral("PrnForm");

} // namespace

// An unknown caller gives an empty section, which readCatalogue reports as an unreadable file.
PrnForm::PrnForm(PrintTable &table, int kind, const QString &callerForm, const QString &caption, QWidget *parent)
    : QDialog(parent)
    , m_table(table)
    , m_kind(kind)
    , m_caller(callerForm)
    , m_caption(caption)
    , m_section(quillet::sectionName(callerForm, kind))
{
    setObjectName(QStringLiteral("PrnForm"));
    setWindowTitle(QStringLiteral("印刷書式"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto *bar = new QToolBar(this);
    bar->setObjectName(QStringLiteral("ToolBar1"));
    bar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_preview = bar->addAction(style()->standardIcon(QStyle::SP_FileDialogContentsView), QStringLiteral("ﾌﾟﾚﾋﾞｭｰ(&R)"));
    m_preview->setObjectName(QStringLiteral("PreviewButton"));
    m_preview->setToolTip(QStringLiteral("レポートプレビュー"));
    m_preview->setShortcut(QKeySequence(Qt::ALT | Qt::Key_R)); // tool buttons take no mnemonic of their own
    m_print = bar->addAction(style()->standardIcon(QStyle::SP_DialogSaveButton), QStringLiteral("印  刷 (&P)"));
    m_print->setObjectName(QStringLiteral("PrintButton"));
    m_print->setToolTip(QStringLiteral("印刷実行"));
    m_print->setShortcut(QKeySequence(Qt::ALT | Qt::Key_P));
    layout->addWidget(bar);

    m_list = new QTreeWidget(this);
    m_list->setObjectName(QStringLiteral("ListView1"));
    m_list->setColumnCount(3);
    m_list->setHeaderLabels({QStringLiteral("名前"), QStringLiteral("会社名・品番"), QStringLiteral("用紙サイズ")});
    m_list->setRootIsDecorated(false);
    m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    // The filter lets Enter and Escape on the list act before the list handles them.
    m_list->installEventFilter(this);
    layout->addWidget(m_list);

    auto *status = new QStatusBar(this);
    status->setObjectName(QStringLiteral("StatusBar1"));
    status->setSizeGripEnabled(false);
    layout->addWidget(status);

    resize(480, 260);
    // The saved placement may replace the default size set above; whichever size results is then
    // fixed.
    IniPlacement(kPlacement).restore(this);
    setFixedSize(size());
    setButtons(false);

    connect(m_preview, &QAction::triggered, this, guarded([this] { PreviewButtonClick(); }));
    connect(m_print, &QAction::triggered, this, guarded([this] { PrintButtonClick(); }));
    // Both signals are needed: clicking the row that is still selected after an action changes no
    // selection, so only itemClicked turns the buttons back on.
    connect(m_list, &QTreeWidget::itemClicked, this, guarded([this] { ListSelectionChange(); }));
    connect(m_list, &QTreeWidget::itemSelectionChanged, this, guarded([this] { ListSelectionChange(); }));
    connect(m_list, &QTreeWidget::itemDoubleClicked, this, guarded([this] { PreviewButtonClick(); }));
}

PrnForm::~PrnForm()
{
    // Saves under the same key the constructor restored from.
    runGuarded([this] { IniPlacement(kPlacement).save(this); });
}

bool PrnForm::fill()
{
    msg::BusyCursor busy;
    const IniFile ini(home::programIniPath());
    const quillet::Catalogue catalogue = quillet::readCatalogue(ini, m_section);
    const QIcon labelIcon = style()->standardIcon(QStyle::SP_FileIcon);
    const QIcon listIcon = style()->standardIcon(QStyle::SP_FileDialogDetailedView);
    m_list->clear();
    for (const quillet::CatalogueEntry &entry : catalogue.entries) {
        auto *item = new QTreeWidgetItem(m_list, {entry.name, entry.paper, entry.size});
        item->setIcon(0, entry.isLabel() ? labelIcon : listIcon);
        // The label flag goes into the first column's user data.
        item->setData(0, Qt::UserRole, entry.isLabel());
    }
    // Each column fits its header and its texts, so that no name is cut.
    for (int c = 0; c < 3; ++c)
        m_list->resizeColumnToContents(c);
    // Nothing is selected after filling, so the buttons stay off until the user picks a row.
    m_list->clearSelection();
    setButtons(false);
    if (!catalogue.error.isEmpty())
        msg::error(catalogue.error);
    // Only an unusable section returns false: with Count 3 and a Title2 of two items, row 1 is
    // listed, the error is shown and the dialog still opens.
    return catalogue.count >= 0;
}

void PrnForm::setButtons(bool enabled)
{
    m_preview->setEnabled(enabled);
    m_print->setEnabled(enabled);
}

int PrnForm::selectedEntry() const
{
    const QList<QTreeWidgetItem *> selected = m_list->selectedItems();
    // The row's position from 1, matching the entry numbers dispatch uses.
    return selected.isEmpty() ? 0 : m_list->indexOfTopLevelItem(selected.first()) + 1;
}

void PrnForm::ListSelectionChange()
{
    // Only enables; the actions disable the buttons again.
    if (selectedEntry() > 0)
        setButtons(true);
}

std::unique_ptr<LRPreviewForm> PrnForm::createReport(int entry)
{
    using quillet::ReportId;
    const ReportId id = quillet::dispatch(m_section, entry);
    switch (id) {
    case ReportId::None:
        return nullptr;
    case ReportId::AoneTag3_6:
    case ReportId::AoneTag3_7:
    case ReportId::AoneTag3_8:
    case ReportId::KokuyoTag2_6:
    case ReportId::KokuyoTag3_8:
        // Label windows index labelSheets by the id's offset from AoneTag3_6, which needs the five
        // label ids to stay consecutive in the enum: KokuyoTag2_6 gives index 3.
        return std::make_unique<LabelForm>(labelSheets()[int(id) - int(ReportId::AoneTag3_6)], m_table);
    case ReportId::KokyaItiran1: return std::make_unique<ItiranMForm>(ListKind::KokyaItiran1, m_table, m_kind, m_caption);
    case ReportId::KokyaItiran2: return std::make_unique<ItiranMForm>(ListKind::KokyaItiran2, m_table, m_kind, m_caption);
    case ReportId::KokyaItiran3: return std::make_unique<ItiranMForm>(ListKind::KokyaItiran3, m_table, m_kind, m_caption);
    case ReportId::SyaItiran1: return std::make_unique<ItiranMForm>(ListKind::SyaItiran1, m_table, m_kind, m_caption);
    case ReportId::SyaItiran2: return std::make_unique<ItiranMForm>(ListKind::SyaItiran2, m_table, m_kind, m_caption);
    case ReportId::Rank: return std::make_unique<ItiranMForm>(ListKind::Rank, m_table, m_kind, m_caption);
    }
    // Reached only for a value outside the listed enumerators.
    return nullptr;
}

void PrnForm::PreviewButtonClick()
{
    // Enter and double-click reach here directly, so the enabled state is checked here and not
    // only by the button.
    if (!m_preview->isEnabled())
        return;
    const int entry = selectedEntry();
    setButtons(false); // on return the user picks an entry again
    if (std::unique_ptr<LRPreviewForm> report = createReport(entry))
        report->execPreview();
}

void PrnForm::PrintButtonClick()
{
    if (!m_print->isEnabled())
        return;
    // The entry is read before the question; declining returns with the buttons still enabled.
    const int entry = selectedEntry();
    if (msg::ask(QStringLiteral("印刷を実行します、よろしいでしょうか？")) != msg::Answer::Yes)
        return;
    setButtons(false);
    if (std::unique_ptr<LRPreviewForm> report = createReport(entry))
        report->printAll();
}

bool PrnForm::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_list && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        // Enter previews only once a selection has enabled the button; otherwise the key goes on
        // to the default handling.
        if ((key == Qt::Key_Return || key == Qt::Key_Enter) && m_preview->isEnabled()) {
            runGuarded([this] { PreviewButtonClick(); });
            return true;
        }
        if (key == Qt::Key_Escape) {
            close();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void PrnForm::keyPressEvent(QKeyEvent *event)
{
    // Plain F1, also from the keypad; any other modifier falls through to the dialog.
    if (event->key() == Qt::Key_F1 && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
        runGuarded([] { help::showContext(helpContext); });
        return;
    }
    QDialog::keyPressEvent(event);
}

namespace quillet {

void runPrnRep(int kind, const QString &alias, const QString &callerForm, const QString &caption, int printerIndex)
{
    runGuarded([&] {
        const int printerCount = int(printers::all().size());
        // Valid indexes run from -1 to the printer count minus 1.
        if (printerIndex < -1 || printerIndex >= printerCount)
            throw AppError(QStringLiteral("ﾌﾟﾘﾝﾀ番号が範囲を超えています"));
        printers::setCurrentIndex(printerIndex);
        // The table is declared before the dialog, so the dialog, which holds a reference to it,
        // is destroyed first; the table's destructor then removes its blanks and closes the
        // database.
        PrintTable table(alias);
        PrnForm form(table, kind, callerForm, caption);
        if (!form.fill())
            return;
        form.exec();
    });
}

} // namespace quillet
