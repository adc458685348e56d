/*
 * Holds ActiveFormName in one function-local static that the getter, the setter and every
 * ActiveFormScope read and write.
 */
#include "formsite.h"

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

// Nested scopes unwind in reverse, each restoring the name it found.
ActiveFormScope::~ActiveFormScope()
{
    activeName() = m_previous;
}

} // namespace forms
