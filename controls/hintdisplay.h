#pragma once

#include <QObject>

class QWidget;

// The program's hint display: whenever the hint under the mouse changes, its long part is written into
// panel 0 of the status bar named "StatusBar1" of that control's window, if the window has one.
// A hint is "short|long"; without "|" both parts are the whole text.
class HintDisplay : public QObject {
    Q_OBJECT
public:
    // Installs the display for the whole application (once; later calls do nothing).
    static void install();

    static QString shortHint(const QString &hint);
    static QString longHint(const QString &hint);

    // Gives the control a hint: the short part as its tooltip when showTooltip is set, the long part
    // as the status text that the display shows.
    static void setHint(QWidget *control, const QString &hint, bool showTooltip = false);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    using QObject::QObject;
};
