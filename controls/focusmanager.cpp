#include "focusmanager.h"

#include "dbgrid.h"

#include <QApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QWidget>

namespace {

// QWidget::focusNextPrevChild is protected; its member pointer reached through a derived class is
// an ordinary QWidget member pointer, so the window's own tab-order walk can be used.
struct FocusAccess : QWidget {
    using QWidget::focusNextPrevChild;
};

DBGrid *gridOf(QWidget *widget)
{
    for (QWidget *w = widget; w; w = w->parentWidget()) {
        if (auto *grid = qobject_cast<DBGrid *>(w))
            return grid;
        if (w->isWindow())
            break;
    }
    return nullptr;
}

bool isEnter(const QKeyEvent *event)
{
    return event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
}

} // namespace

FocusManager::FocusManager(QWidget *window)
    : QObject(window)
    , m_window(window)
{
    qApp->installEventFilter(this);
}

FocusManager::~FocusManager()
{
    qApp->removeEventFilter(this);
}

void FocusManager::skip(QWidget *control)
{
    control->setFocusPolicy(Qt::ClickFocus);
}

void FocusManager::moveFocus(bool forward)
{
    if (!m_window)
        return;
    bool (QWidget::*walk)(bool) = &FocusAccess::focusNextPrevChild;
    (m_window->*walk)(forward);
}

void FocusManager::turnIntoEscape(QWidget *target)
{
    // An Escape that the control ignores must not travel on to its window, where it would close a dialog.
    sendKey(target, Qt::Key_Escape, QString());
}

void FocusManager::sendKey(QWidget *target, int key, const QString &text, Qt::KeyboardModifiers modifiers)
{
    if (!target)
        return;
    // Straight to the control's own handler: past the event filters (this one included) and without
    // the propagation to the parents that an ignored key would get.
    QKeyEvent event(QEvent::KeyPress, key, modifiers, text);
    static_cast<QObject *>(target)->event(&event);
}

bool FocusManager::eventFilter(QObject *watched, QEvent *event)
{
    const bool commit = event->type() == QEvent::InputMethod && m_commitHandler;
    if ((event->type() != QEvent::KeyPress && !commit) || !m_window || !watched->isWidgetType())
        return false;
    auto *target = static_cast<QWidget *>(watched);
    // A key is offered to the focus widget first and then to its parents; preview it only once.
    if (target != QApplication::focusWidget() || target->window() != m_window)
        return false;
    if (commit) {
        auto *input = static_cast<QInputMethodEvent *>(event);
        if (!input->commitString().isEmpty())
            m_commitHandler(input, target);
        return false;
    }
    auto *key = static_cast<QKeyEvent *>(event);
    if (m_keyHandler && m_keyHandler(key, target))
        return true;
    if (isEnter(key) && m_enterMoves)
        return handleEnter(key, target);
    return false;
}

bool FocusManager::handleEnter(QKeyEvent *event, QWidget *target)
{
    const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
    if (DBGrid *grid = gridOf(target)) {
        if (mods != Qt::NoModifier || !grid->isEditorOpen())
            return false;
        grid->moveToNextCell();
        return true;
    }
    if (mods == Qt::NoModifier)
        moveFocus(true);
    else if (mods == Qt::ShiftModifier)
        moveFocus(!m_shiftEnterBack);
    return true;
}
