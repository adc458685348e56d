/*
 * A tool window that lists a mode's named selections and runs the chosen one on a browser's query
 * through SelectionHost. A run reads the section, prepares the statement, asks the section's
 * dialog, applies the answer and runs it. The host then shows the rows, or the query is reset and
 * the host released on failure. The window deletes itself on close, and showFor()/closeFor() keep
 * one instance per QPointer. m_quiet skips the release question when the close comes from the
 * browser or from the switch to the flag window.
 */
#include "selectviewform.h"

#include "bikemodule.h"
#include "commandguard.h"
#include "dbgrid.h"
#include "errors.h"
#include "filterform.h"
#include "hintdisplay.h"
#include "home.h"
#include "inifile.h"
#include "interestflags.h"
#include "messages.h"
#include "selectionhost.h"
#include "statusbar.h"
#include "windowplacement.h"

#include "field.h"
#include "query.h"
#include "table.h"

#include <QAction>
#include <QCloseEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>

namespace {

// Shared with the flag selection window.
const QString kRegistryPlacement = QStringLiteral("SelectFormWinPlace1");
const QString kBrowserCaption = QStringLiteral("顧客情報");

// The key is shared with the flag window, so both open where either was last left.
RegistryPlacement placement() { return RegistryPlacement(kRegistryPlacement, RegistryPlacement::Values::TopLeft); }

} // namespace

SelectViewForm::SelectViewForm(BikeModule &module, SelectionHost &host, selection::Mode mode, QWidget *parent)
    : QMainWindow(parent, Qt::Window)
    , m_module(module)
    , m_host(host)
    , m_mode(mode)
    , m_iniPath(home::filePath(mode == selection::Mode::Customers ? QStringLiteral("KokyakuSQL.ini")
                                                                  : QStringLiteral("DoduRUR.INI")))
{
    setObjectName(QStringLiteral("SelectViewForm"));
    setWindowTitle(QStringLiteral("選択"));
    setAttribute(Qt::WA_DeleteOnClose);
    HintDisplay::install();

    auto *toolBar = new QToolBar(this);
    toolBar->setObjectName(QStringLiteral("ToolBar1"));
    toolBar->setMovable(false);
    toolBar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    addToolBar(toolBar);
    // Each button is named after its action plus "Button", and it gets the action's hint.
    auto action = [&](const char *name, const QString &text, const QString &hint) {
        QAction *a = toolBar->addAction(text);
        a->setObjectName(QString::fromLatin1(name));
        QWidget *button = toolBar->widgetForAction(a);
        button->setObjectName(QString::fromLatin1(name) + QStringLiteral("Button"));
        HintDisplay::setHint(button, hint, true);
        return a;
    };
    m_release = action("ReleaseAction", QStringLiteral("解除 "),
                       QStringLiteral("問い合わせの解除|選択した項目の問い合わせを解除します"));
    m_info = action("InfoAction", QStringLiteral("情報"),
                    QStringLiteral("顧客情報フォームの表示|顧客情報を表示して必要なﾃﾞｰﾀを取り出します"));
    m_run = action("RunAction", QStringLiteral("実行"), QStringLiteral("問い合わせの実行|選択した項目の問い合わせを実行します"));
    QAction *cancel = action("CancelAction", QStringLiteral("ｷｬﾝｾﾙ"), QStringLiteral("閉じる|選択フォームを閉じる"));
    const bool customers = m_mode == selection::Mode::Customers;
    // Release and info act on the customer browser only; in vehicle mode they stay visible but
    // disabled.
    m_release->setEnabled(customers);
    m_info->setEnabled(customers);

    m_list = new QTreeWidget(this);
    m_list->setObjectName(QStringLiteral("ListView1"));
    m_list->setColumnCount(1);
    m_list->setHeaderLabels({QStringLiteral("選択例：")});
    m_list->setRootIsDecorated(false);
    m_list->setUniformRowHeights(true);
    // The filter gives Esc and Enter on the list their own meaning.
    m_list->installEventFilter(this);
    setCentralWidget(m_list);

    m_statusBar = new StatusBar(this);
    m_statusBar->setObjectName(QStringLiteral("StatusBar1"));
    m_statusBar->setPanelWidths({-1});
    setStatusBar(m_statusBar);

    connect(m_release, &QAction::triggered, this, guarded([this] { ReleaseButtonClick(); }));
    connect(m_info, &QAction::triggered, this, guarded([this] { InfoButtonClick(); }));
    connect(m_run, &QAction::triggered, this, guarded([this] { RunButtonClick(); }));
    connect(cancel, &QAction::triggered, this, &QWidget::close);
    connect(m_list, &QTreeWidget::itemClicked, this, [this] { m_run->setEnabled(true); });
    connect(m_list, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem *current) {
        m_run->setEnabled(current != nullptr);
    });
    connect(m_list, &QTreeWidget::itemDoubleClicked, this, guarded([this] { RunButtonClick(); }));

    // A default size for a first run. The restored placement overrides it, and fillList() then
    // sets the width to fit the titles, keeping the height.
    resize(240, 300);
    placement().restore(this);
    fillList();
}

SelectViewForm::~SelectViewForm() = default;

bool SelectViewForm::showFor(QPointer<SelectViewForm> &window, BikeModule &module, SelectionHost &host,
                             selection::Mode mode, QWidget *browser)
{
    // A window opened for the other browser is closed quietly before the new one is made.
    if (window && window->mode() != mode) {
        window->closeWithBrowser();
        window = nullptr; // freed by its close
    }
    const bool created = !window;
    if (created)
        window = new SelectViewForm(module, host, mode, browser);
    window->show();
    window->raise();
    window->activateWindow();
    return created;
}

void SelectViewForm::closeFor(QPointer<SelectViewForm> &window, selection::Mode browser)
{
    if (window && window->mode() == browser)
        window->closeWithBrowser();
}

void SelectViewForm::fillList()
{
    // The ini file is read again each time the window opens, so edits to it appear on the next
    // open.
    const QStringList titles = selection::titles(IniFile(m_iniPath));
    for (const QString &title : titles)
        new QTreeWidgetItem(m_list, {title});
    m_list->resizeColumnToContents(0);
    // The column is at least as wide as its header, and the window is sized so that the column
    // fits without scrolling.
    const int column = std::max(m_list->columnWidth(0), m_list->header()->sectionSizeHint(0));
    m_list->setColumnWidth(0, column);
    resize(column + 10 + 2 * m_list->frameWidth(), height());
    // No item is chosen at first, so Run stays off until the user picks one.
    m_list->setCurrentItem(nullptr);
    m_run->setEnabled(false);
}

db::Query *SelectViewForm::query() const
{
    return m_mode == selection::Mode::Customers ? m_module.KokJyoQuery() : m_module.SyasekiQuery();
}

bool SelectViewForm::ask(const selection::Section &section, selection::Answer &answer)
{
    FilterForm dialog(this);
    switch (section.dialog) {
    // A section without a dialog needs no answer and shows nothing.
    case selection::Dialog::None: return true;
    case selection::Dialog::YearsOrMonths: dialog.useYearsOrMonths(section.dialogCaption); break;
    case selection::Dialog::Text: dialog.useText(section.dialogCaption); break;
    case selection::Dialog::Period: dialog.usePeriod(section.dialogCaption); break;
    }
    // A cancelled dialog returns false, and RunButtonClick treats that like a failed run.
    if (dialog.exec() != QDialog::Accepted)
        return false;
    answer = {dialog.text(), dialog.lastDay(), dialog.fuzzy()};
    return true;
}

void SelectViewForm::RunButtonClick()
{
    QTreeWidgetItem *item = m_list->currentItem();
    if (!item || !m_run->isEnabled())
        return;
    // The list was filled in section order, so the row index is the section index.
    const int index = m_list->indexOfTopLevelItem(item);
    const QDate today = QDate::currentDate();
    selection::Section section;
    db::Query *rows = query();
    try {
        section = selection::readSection(IniFile(m_iniPath), index);
        // The customers table is passed in both modes; in vehicle mode prepare() does not use it.
        selection::Statement statement = selection::prepare(section, m_mode, *m_module.KokyakuTable(), today);
        selection::Answer answer;
        if (!ask(section, answer)) {
            runFailed();
            return;
        }
        statement.apply(section, answer, today);
        msg::BusyCursor busy;
        selection::run(*rows, statement);
    } catch (const selection::RangeError &) {
        msg::show(msg::Kind::Information, selection::RangeError::message(), msg::Buttons::Ok);
        runFailed();
        return;
    } catch (const AppError &) {
        runFailed();
        return;
    }

    // An empty result releases the host, so the previous selection is no longer on show.
    if (rows->isEmpty()) {
        msg::beep();
        m_host.releaseSelection();
        msg::show(msg::Kind::Information, QStringLiteral("選択の結果 データはありません"), msg::Buttons::Ok);
        return;
    }
    selection::showDatesInEra(*rows);
    // Extra titles beyond the result's field count are dropped; fewer titles leave the remaining
    // columns untouched.
    m_host.selectionGrid()->setColumnTitles(section.columnTitles.mid(0, rows->fieldCount()));
    m_host.showSelection(item->text(0));
}

void SelectViewForm::runFailed()
{
    msg::beep();
    db::Query *rows = query();
    // The reset runs guarded, so an error while reopening still lets the release and the warning
    // follow.
    runGuarded([this, rows] {
        rows->close();
        if (m_mode == selection::Mode::Customers) {
            // The browser's query holds every customer again, as when it opened.
            rows->setSql(interest::allCustomersStatement());
            rows->open();
        } else {
            // Vehicle mode leaves its query closed with no statement.
            rows->setSql(QString());
        }
    });
    m_host.releaseSelection();
    msg::show(msg::Kind::Warning, QStringLiteral("問い合わせが正常に実行できません"), msg::Buttons::Ok);
}

void SelectViewForm::ReleaseButtonClick()
{
    if (m_mode != selection::Mode::Customers)
        return;
    m_host.releaseSelection();
    m_host.hideFamily();
}

void SelectViewForm::InfoButtonClick()
{
    if (m_mode != selection::Mode::Customers)
        return;
    // Placement is saved before the close, and m_quiet keeps the selection on show without the
    // release question when the flag window opens.
    savePlacement();
    m_quiet = true;
    close();
    m_host.openSelectionWindow(SelectionHost::SelectionWindow::Flags);
}

void SelectViewForm::closeWithBrowser()
{
    m_quiet = true;
    close();
}

void SelectViewForm::closeEvent(QCloseEvent *event)
{
    // The question is asked only when a customer selection is on show and the close came from the
    // user. Answering No closes the window but keeps the selection shown.
    if (m_mode == selection::Mode::Customers && !m_quiet && m_host.isSelectionShown()
        && msg::ask(QStringLiteral("選択を終了します、よろしいでしょうか."), msg::Buttons::YesNo) == msg::Answer::Yes)
        runGuarded([this] { m_host.releaseSelection(); });
    runGuarded([this] { savePlacement(); });
    // The close is never refused, and the host is told on every path so its menu items are reset.
    event->accept();
    m_host.selectionWindowClosed(SelectionHost::SelectionWindow::Predefined);
}

void SelectViewForm::savePlacement()
{
    placement().save(this);
}

bool SelectViewForm::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_list && event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Escape) {
            close();
            return true;
        }
        // Enter runs only when an item is chosen, as the Run button does.
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && m_run->isEnabled()) {
            runGuarded([this] { RunButtonClick(); });
            return true;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}
