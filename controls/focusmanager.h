#pragma once

#include <QObject>
#include <QPointer>

#include <functional>

class QInputMethodEvent;
class QKeyEvent;
class QWidget;

// Sees every key of a window before its controls do and moves the focus by Enter.
//
// The window's own key handler (setKeyHandler) runs first and may consume the key or turn it into
// Escape. Then Enter moves to the next control in tab order; in a data grid with an open cell editor
// it acts as Tab (next cell); in a grid without an editor it is left to the grid. Shift+Enter moves back
// where the window asks for it (setShiftEnterMovesBack), otherwise it acts like Enter; Enter with Ctrl or
// Alt does nothing. The Enter character never reaches a control outside grids. Keys of an open
// drop-down list belong to the list, so Enter there only closes it.
class FocusManager : public QObject {
    Q_OBJECT
public:
    // Returns true when the key is consumed.
    using KeyHandler = std::function<bool(QKeyEvent *event, QWidget *target)>;
    // Sees text that the input method commits into a control of the window before the control does, and
    // may change it (QInputMethodEvent::setCommitString; an empty text commits nothing).
    using CommitHandler = std::function<void(QInputMethodEvent *event, QWidget *target)>;

    explicit FocusManager(QWidget *window);
    ~FocusManager() override;

    void setKeyHandler(KeyHandler handler) { m_keyHandler = std::move(handler); }
    void setCommitHandler(CommitHandler handler) { m_commitHandler = std::move(handler); }
    void setShiftEnterMovesBack(bool on) { m_shiftEnterBack = on; }
    // Enter moves the focus (the default); off leaves Enter to the controls after the key handler.
    void setEnterMovesFocus(bool on) { m_enterMoves = on; }

    // The control is passed over by Tab and Enter; a click still focuses it.
    static void skip(QWidget *control);

    // Moves to the next (or previous) control in the window's tab order.
    void moveFocus(bool forward);

    // Drops the key the control was about to receive: the control gets Escape instead, so that it
    // discards the keystroke and shows its stored value again.
    static void turnIntoEscape(QWidget *target);
    // Gives the control another key in place of the one the window consumed (an upper-case letter for
    // a lower-case one, say). The key goes to the control alone, never on to its window.
    static void sendKey(QWidget *target, int key, const QString &text, Qt::KeyboardModifiers modifiers = Qt::NoModifier);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool handleEnter(QKeyEvent *event, QWidget *target);

    QPointer<QWidget> m_window;
    KeyHandler m_keyHandler;
    CommitHandler m_commitHandler;
    bool m_shiftEnterBack = false;
    bool m_enterMoves = true;
};
