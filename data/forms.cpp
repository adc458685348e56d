/*
 * Keeps the active form's name in one shared static string and finds forms by objectName among the
 * top-level windows, reaching their "StatusBar1" panels and named children. ActiveFormScope sets
 * the name for its lifetime and restores the previous one when destroyed, so nested scopes unwind
 * back to the outer name. Lookups yield nullptr or empty text when no window has the name.
 */
#include "forms.h"

#include "statusbar.h"

#include <QApplication>
#include <QWidget>

namespace forms {

namespace {

QString &activeName()
{
    static QString name;
    return name;
}

} // namespace

QString activeFormName()
{
    return activeName();
}

void setActiveFormName(const QString &name)
{
    activeName() = name;
}

ActiveFormScope::ActiveFormScope(const QString &name)
    : m_previous(activeName())
{
    activeName() = name;
}

ActiveFormScope::~ActiveFormScope()
{
    activeName() = m_previous;
}

QWidget *find(const QString &formName)
{
    // An empty name matches no window, not even one whose objectName is empty.
    if (formName.isEmpty())
        return nullptr;
    // Every window is a top-level widget, also a dialog with a parent; a window being destroyed is no
    // longer listed.
    const QWidgetList windows = QApplication::topLevelWidgets();
    for (QWidget *window : windows) {
        if (window->objectName() == formName)
            return window;
    }
    return nullptr;
}

StatusBar *statusBar(const QString &formName)
{
    QWidget *form = find(formName);
    return form ? form->findChild<StatusBar *>(QStringLiteral("StatusBar1")) : nullptr;
}

void setPanelText(const QString &formName, int panel, const QString &text)
{
    if (StatusBar *bar = statusBar(formName))
        bar->setPanelText(panel, text);
}

QString panelText(const QString &formName, int panel)
{
    const StatusBar *bar = statusBar(formName);
    return bar ? bar->panelText(panel) : QString();
}

QWidget *child(const QString &formName, const QString &childName)
{
    QWidget *form = find(formName);
    return form ? form->findChild<QWidget *>(childName) : nullptr;
}

} // namespace forms
