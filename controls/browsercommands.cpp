/*
 * Wires the commands that the record browsers share. The constructor gives the menu items their
 * displayed shortcuts. It also connects the search, find-next, filter and move items, each through
 * guarded, to the methods below. The working dataset and the grid are fetched through their
 * callbacks on every command, so either can change between calls. handleKey lets the browser's key
 * handler claim F1, Ctrl+D, Ctrl+Z and F3. The find-next state is held only in the enabled flag of
 * the two find-next items.
 */
#include "browsercommands.h"

#include "commandguard.h"
#include "dbgrid.h"
#include "help.h"
#include "recordformkit.h"

#include "dataset.h"

#include <QAction>
#include <QKeyEvent>
#include <QWidget>

BrowserCommands::BrowserCommands(QWidget *form, RecordFormKit *kit, Items items, std::function<db::Dataset *()> working,
                                 std::function<DBGrid *()> grid)
    : QObject(form)
    , m_form(form)
    , m_kit(kit)
    , m_items(std::move(items))
    , m_working(std::move(working))
    , m_grid(std::move(grid))
{
    const Items &i = m_items;
    // The key table handles these keys; the menus only show them.
    const struct {
        QAction *action;
        QKeySequence keys;
    } shown[] = {
        {i.edit, QKeySequence(Qt::Key_F9)},
        {i.search, QKeySequence(Qt::CTRL | Qt::Key_Z)},        {i.popSearch, QKeySequence(Qt::CTRL | Qt::Key_Z)},
        {i.findNext, QKeySequence(Qt::Key_F3)},                {i.popFindNext, QKeySequence(Qt::Key_F3)},
        {i.prior, QKeySequence(Qt::Key_F11)},                  {i.next, QKeySequence(Qt::Key_F12)},
        {i.priorSet, QKeySequence(Qt::SHIFT | Qt::Key_F11)},   {i.nextSet, QKeySequence(Qt::SHIFT | Qt::Key_F12)},
        {i.first, QKeySequence(Qt::CTRL | Qt::Key_F11)},       {i.last, QKeySequence(Qt::CTRL | Qt::Key_F12)},
        {i.popCopy, QKeySequence(Qt::CTRL | Qt::Key_D)},
    };
    for (const auto &s : shown) {
        // The edit member of Items defaults to nullptr, so any item left null is skipped here
        // instead of being dereferenced.
        if (!s.action)
            continue;
        s.action->setShortcut(s.keys);
        s.action->setShortcutContext(Qt::WidgetShortcut); // active only inside the menu itself
    }

    // Each handler is wrapped by guarded before it is connected, so a menu trigger goes through
    // the same guard that handleKey applies with runGuarded.
    auto on = [this](QAction *action, auto handler) { connect(action, &QAction::triggered, this, guarded(handler)); };
    for (QAction *item : {i.search, i.popSearch})
        on(item, [this] { search(); });
    for (QAction *item : {i.findNext, i.popFindNext})
        on(item, [this] { findNext(); });
    for (QAction *item : {i.filter, i.popFilter})
        on(item, [this] { toggleFilter(); });
    for (QAction *item : {i.fieldFilter, i.popFieldFilter})
        on(item, [this] { fieldFilter(); });
    const struct {
        QAction *action;
        int key;
        Qt::KeyboardModifiers modifiers;
    } moves[] = {
        {i.prior, Qt::Key_F11, Qt::NoModifier},      {i.next, Qt::Key_F12, Qt::NoModifier},
        {i.priorSet, Qt::Key_F11, Qt::ShiftModifier}, {i.nextSet, Qt::Key_F12, Qt::ShiftModifier},
        {i.first, Qt::Key_F11, Qt::ControlModifier},  {i.last, Qt::Key_F12, Qt::ControlModifier},
    };
    // Each move item captures its own key and modifiers by value. For example, the nextSet item
    // calls moveRecord(Qt::Key_F12, Qt::ShiftModifier), exactly as the key would.
    for (const auto &m : moves)
        on(m.action, [this, key = m.key, modifiers = m.modifiers] { moveRecord(key, modifiers); });
}

void BrowserCommands::moveRecord(int key, Qt::KeyboardModifiers modifiers)
{
    db::Dataset *dataset = m_working();
    // Nothing moves while there is no working dataset or it is closed.
    if (!dataset || !dataset->isOpen())
        return;
    const int set = m_grid()->visibleRowCount(); // a screenful: the rows the grid shows
    // F11 moves back and every other key moves forward. Ctrl goes to an end, and Shift moves by a
    // screenful: with 20 visible rows, Shift+F11 calls moveBy(-20). Any other modifier combination
    // falls through to a single step.
    if (key == Qt::Key_F11) {
        if (modifiers == Qt::ControlModifier)
            dataset->first();
        else if (modifiers == Qt::ShiftModifier)
            dataset->moveBy(-set);
        else
            dataset->prior();
    } else {
        if (modifiers == Qt::ControlModifier)
            dataset->last();
        else if (modifiers == Qt::ShiftModifier)
            dataset->moveBy(set);
        else
            dataset->next();
    }
}

void BrowserCommands::setFilterRedirect(gridsearch::FieldRedirect redirect, QString *field, QString *value)
{
    m_redirect = std::move(redirect);
    m_filterField = field;
    m_filterValue = value;
}

bool BrowserCommands::handleKey(QKeyEvent *event, int helpContext, const std::function<void()> &copy)
{
    const int key = event->key();
    // The keypad flag is masked off so that keys from the numeric keypad compare equal to the main
    // ones.
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    if (key == Qt::Key_F1 && modifiers == Qt::NoModifier) {
        runGuarded([helpContext] { help::showContext(helpContext); });
        return true;
    }
    if (key == Qt::Key_D && modifiers == Qt::ControlModifier) {
        runGuarded(copy);
        return true;
    }
    if (key == Qt::Key_Z && modifiers == Qt::ControlModifier) {
        runGuarded([this] { search(); });
        return true;
    }
    // F3 ignores the modifiers and is claimed only while find next is enabled. Otherwise the call
    // falls through and returns false, leaving the key to the caller.
    if (key == Qt::Key_F3 && findNextEnabled()) {
        runGuarded([this] { findNext(); });
        return true;
    }
    return false;
}

void BrowserCommands::search()
{
    // The working dataset is dereferenced without a null test, so search needs one to be present.
    // Cancelled leaves the find-next state as it was, and NotFound disables it.
    switch (gridsearch::search(m_form, m_grid(), *m_working())) {
    case gridsearch::Outcome::Cancelled: return;
    case gridsearch::Outcome::NotFound: setFindNextEnabled(false); return;
    case gridsearch::Outcome::Found: break;
    }
    setFindNextEnabled(true);
    // Tells the user that F3 continues the search.
    m_kit->showStatus(0, QStringLiteral("次を検索なら[Ｆ３]を押して下さい"));
}

void BrowserCommands::findNext()
{
    // When findNext reports no further match, both find-next items are disabled, and handleKey
    // then stops claiming F3.
    if (findNextEnabled() && !gridsearch::findNext(*m_working()))
        setFindNextEnabled(false);
}

void BrowserCommands::toggleFilter()
{
    // The result says whether a filter is now in effect, and it sets the captions and check
    // states. The redirect and the field and value pointers come from setFilterRedirect; they are
    // null if it was never called.
    setFilterItems(gridsearch::toggleCellFilter(m_grid(), *m_working(), m_redirect, m_filterField, m_filterValue));
    if (m_afterFilter)
        m_afterFilter();
}

void BrowserCommands::fieldFilter()
{
    setFilterItems(gridsearch::fieldFilter(m_form, m_grid(), *m_working(), m_redirect, m_filterField, m_filterValue));
    if (m_afterFilter)
        m_afterFilter();
}

void BrowserCommands::setFindNextEnabled(bool enabled)
{
    for (QAction *item : {m_items.findNext, m_items.popFindNext})
        item->setEnabled(enabled);
}

bool BrowserCommands::findNextEnabled() const
{
    // Only the pop-up item is read, because setFindNextEnabled always sets both items together.
    return m_items.popFindNext->isEnabled();
}

void BrowserCommands::setFilterItems(bool filtered)
{
    const QString off = QStringLiteral("ﾌｨﾙﾀ解除(&F)");
    // While filtered, both items show the release caption; otherwise each gets back its own
    // caption from Items.
    m_items.filter->setText(filtered ? off : m_items.filterText);
    m_items.popFilter->setText(filtered ? off : m_items.popFilterText);
    for (QAction *item : {m_items.filter, m_items.popFilter})
        item->setChecked(filtered);
    // The field filter stays disabled while a filter is on, so the filter must be released first.
    for (QAction *item : {m_items.fieldFilter, m_items.popFieldFilter})
        item->setEnabled(!filtered);
}

bool BrowserCommands::isTypedCharacter(const QKeyEvent *event)
{
    // A Ctrl, Alt or Meta chord is not typing even when it carries text; Shift alone still counts.
    if (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
        return false;
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        return false;
    if (event->key() == Qt::Key_Backspace)
        return true;
    // Otherwise the key types only if its text starts with a printable character, so arrows and
    // function keys, whose text is empty, return false.
    return !event->text().isEmpty() && event->text().at(0).isPrint();
}

bool BrowserCommands::within(const QWidget *widget, const QWidget *container)
{
    // A null widget is never within a container, and a container counts as within itself.
    return widget && (widget == container || container->isAncestorOf(widget));
}
