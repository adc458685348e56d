/*
 * Registers itself with the data module for its whole lifetime and forwards status, focus, column
 * and maker-list calls to the form and its status bar. The form and bar are held in QPointer, so
 * status calls become no-ops once the bar is destroyed.
 */
#include "formregistration.h"

#include "bikemodule.h"
#include "recordformkit.h"
#include "statusbar.h"

FormRegistration::FormRegistration(BikeModule &module, QString formName, QWidget *form, StatusBar *statusBar)
    : m_module(module)
    , m_name(std::move(formName))
    , m_form(form)
    , m_statusBar(statusBar)
{
    // Registering in the constructor and unregistering in the destructor keeps the module from
    // reaching a registration that no longer exists.
    m_module.registerForm(this);
}

FormRegistration::~FormRegistration()
{
    m_module.unregisterForm(this);
}

bool FormRegistration::isShown() const
{
    return m_form && m_form->isVisible();
}

void FormRegistration::showStatus(int panel, const QString &text)
{
    if (m_statusBar)
        m_statusBar->setPanelText(panel, text);
}

void FormRegistration::showProgress(int panel, const QString &text)
{
    if (m_statusBar)
        m_statusBar->showProgress(panel, text);
}

QString FormRegistration::statusText(int panel) const
{
    // Without a status bar the text is empty.
    return m_statusBar ? m_statusBar->panelText(panel) : QString();
}

bool FormRegistration::focusField(const db::Dataset &dataset, const QString &fieldName)
{
    return RecordFormKit::focusField(m_form, dataset, fieldName);
}

void FormRegistration::moveToColumn(const db::Dataset &dataset, int column)
{
    RecordFormKit::moveToColumn(m_form, dataset, column);
}

void FormRegistration::refreshMakerList()
{
    // Does nothing until a refresh has been set.
    if (m_makerListRefresh)
        m_makerListRefresh();
}
