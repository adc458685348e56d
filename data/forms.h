#pragma once

#include <QString>

class QWidget;
class StatusBar;

// The forms that work on the shared tables, as the record rules see them: which one is active, and the
// live windows by name. A form is any window (top-level widget) whose objectName is the form's name
// ("KokyakuForm", "KokJyoForm", "SyaJyoForm", "BikeRegistForm", "TorihikiForm", "MainForm"); its status
// bar is its StatusBar child named "StatusBar1". Rules that write into a form that does not exist at the
// moment do nothing.
namespace forms {

// ActiveFormName: the form that currently works on the shared tables. Forms set it when they become
// active and around the sub-forms they open; the record rules read it.
QString activeFormName();
void setActiveFormName(const QString &name);

// Sets ActiveFormName for its lifetime and puts the previous name back afterwards.
class ActiveFormScope {
public:
    explicit ActiveFormScope(const QString &name);
    ~ActiveFormScope();
    ActiveFormScope(const ActiveFormScope &) = delete;
    ActiveFormScope &operator=(const ActiveFormScope &) = delete;

private:
    QString m_previous;
};

// The live window of that name, or nullptr.
QWidget *find(const QString &formName);
// The window's status bar "StatusBar1", or nullptr when the window or its status bar does not exist.
StatusBar *statusBar(const QString &formName);
// Writes a status panel of the form; does nothing when the form or the panel does not exist.
void setPanelText(const QString &formName, int panel, const QString &text);
QString panelText(const QString &formName, int panel);

// A named child widget of a live form, or nullptr.
QWidget *child(const QString &formName, const QString &childName);

} // namespace forms
