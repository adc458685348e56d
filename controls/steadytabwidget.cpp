/*
 * Skips QTabWidget's show handling after the first showing, until a page is added or removed, the
 * font, style, direction or locale changes, or the widget is resized while hidden, each of which
 * clears m_laidOut.
 */
#include "steadytabwidget.h"

#include <QEvent>

SteadyTabWidget::SteadyTabWidget(QWidget *parent)
    : QTabWidget(parent)
{
}

void SteadyTabWidget::showEvent(QShowEvent *event)
{
    // Returning early skips the base showEvent, where the relayout of each showing happens.
    if (m_laidOut)
        return;
    QTabWidget::showEvent(event);
    m_laidOut = true;
}

void SteadyTabWidget::resizeEvent(QResizeEvent *event)
{
    // A visible tab widget lays itself out at once; a hidden one only marks that it must.
    if (!isVisible())
        m_laidOut = false;
    QTabWidget::resizeEvent(event);
}

void SteadyTabWidget::changeEvent(QEvent *event)
{
    switch (event->type()) {
    case QEvent::FontChange:
    case QEvent::StyleChange:
    case QEvent::LayoutDirectionChange:
    case QEvent::LocaleChange:
        m_laidOut = false;
        break;
    default:
        break;
    }
    QTabWidget::changeEvent(event);
}

void SteadyTabWidget::tabInserted(int index)
{
    m_laidOut = false;
    QTabWidget::tabInserted(index);
}

void SteadyTabWidget::tabRemoved(int index)
{
    m_laidOut = false;
    QTabWidget::tabRemoved(index);
}
