/*
 * Turns input-method commits into readings. committedReading looks up the reading of a commit
 * string, and TCompoString filters its control's events to emit OnCompositionStr with that reading
 * while still letting every event through.
 */
#include "compostring.h"

#include "imereading.h"

#include <QInputMethodEvent>
#include <QWidget>

QString committedReading(const QEvent *event)
{
    if (event->type() != QEvent::InputMethod)
        return {};
    const auto *im = static_cast<const QInputMethodEvent *>(event);
    // An input-method event without committed text gives an empty string, and no reading is asked
    // for.
    return im->commitString().isEmpty() ? QString() : ReadingProvider::current().readingOf(im->commitString());
}

TCompoString::TCompoString(QObject *parent)
    : QObject(parent)
{
}

TCompoString::~TCompoString()
{
    // Clearing the control removes the event filter before the component goes away.
    setControl(nullptr);
}

void TCompoString::setControl(QWidget *control)
{
    if (m_control)
        m_control->removeEventFilter(this);
    m_control = control;
    if (m_control)
        m_control->installEventFilter(this);
}

bool TCompoString::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_control) {
        const QString reading = committedReading(event);
        if (!reading.isEmpty())
            Q_EMIT OnCompositionStr(this, reading);
    }
    // Returning false lets the control still receive the committed text.
    return false;
}
