/*
 * Builds the panels as sunken plain-text labels kept in index order in m_panels and serves reads
 * and writes by index; showProgress adds a throttled immediate repaint timed by m_lastRepaint.
 */
#include "statusbar.h"

#include <QLabel>

StatusBar::StatusBar(QWidget *parent)
    : QStatusBar(parent)
{
    setSizeGripEnabled(false);
}

void StatusBar::setPanelWidths(const QList<int> &widths)
{
    // Old labels are deleted first, so panel numbers restart at 0 in the order of the widths.
    qDeleteAll(m_panels);
    m_panels.clear();
    for (int width : widths) {
        auto *label = new QLabel(this);
        label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        label->setTextFormat(Qt::PlainText);
        // A negative width gets stretch 1 and a 40-pixel minimum, so it takes the room the fixed
        // panels leave.
        if (width >= 0) {
            label->setFixedWidth(width);
            addPermanentWidget(label, 0);
        } else {
            label->setMinimumWidth(40);
            addPermanentWidget(label, 1);
        }
        m_panels.append(label);
    }
}

void StatusBar::setPanelText(int panel, const QString &text)
{
    if (panel < 0 || panel >= m_panels.size())
        return;
    QLabel *label = m_panels[panel];
    if (label->text() != text)
        label->setText(text); // schedules the label's own update
}

void StatusBar::showProgress(int panel, const QString &text)
{
    setPanelText(panel, text);
    if (panel < 0 || panel >= m_panels.size())
        return;
    QLabel *label = m_panels[panel];
    // Paints only a visible panel and only 100 ms or more after the last immediate paint; an
    // invalid timer means none has happened yet.
    if (label->isVisible() && (!m_lastRepaint.isValid() || m_lastRepaint.elapsed() >= 100)) {
        label->repaint();
        m_lastRepaint.start();
    }
}

QString StatusBar::panelText(int panel) const
{
    return panel >= 0 && panel < m_panels.size() ? m_panels[panel]->text() : QString();
}
