/*
 * An application-wide event filter copies status tips into the status bar. install creates a
 * single filter whose parent is qApp, setHint stores the two halves of a hint on a control, and
 * eventFilter writes the long half of each status-tip event into panel 0.
 */
#include "hintdisplay.h"

#include "statusbar.h"

#include <QApplication>
#include <QStatusTipEvent>
#include <QWidget>

void HintDisplay::install()
{
    // Because qApp is the parent of the display, the display lives until the application object is
    // destroyed.
    static HintDisplay *display = nullptr;
    if (display)
        return;
    display = new HintDisplay(qApp);
    qApp->installEventFilter(display);
}

QString HintDisplay::shortHint(const QString &hint)
{
    // Only the first '|' splits the hint: "Save|Save the record" gives "Save" here and "Save the
    // record" from longHint.
    const qsizetype bar = hint.indexOf(QLatin1Char('|'));
    return bar < 0 ? hint : hint.left(bar);
}

QString HintDisplay::longHint(const QString &hint)
{
    const qsizetype bar = hint.indexOf(QLatin1Char('|'));
    return bar < 0 ? hint : hint.mid(bar + 1);
}

void HintDisplay::setHint(QWidget *control, const QString &hint, bool showTooltip)
{
    control->setStatusTip(longHint(hint));
    control->setToolTip(showTooltip ? shortHint(hint) : QString());
}

bool HintDisplay::eventFilter(QObject *watched, QEvent *event)
{
    // A status tip travels from the control up to its window; every step carries the same text.
    if (event->type() != QEvent::StatusTip || !watched->isWidgetType())
        return false;
    auto *widget = static_cast<QWidget *>(watched);
    if (auto *bar = widget->window()->findChild<StatusBar *>(QStringLiteral("StatusBar1")))
        bar->setPanelText(0, longHint(static_cast<QStatusTipEvent *>(event)->tip()));
    // Returning false lets the event continue on to the control's parents.
    return false;
}
