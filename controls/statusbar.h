#pragma once

#include <QElapsedTimer>
#include <QStatusBar>

class QLabel;

// A status bar of numbered panels with fixed widths, as the data forms use it: panel 0 hints and
// prompts, panel 1 "編集" while a record is edited, panel 2 the record count or position. A width of
// -1 lets the panel take the remaining room.
class StatusBar : public QStatusBar {
    Q_OBJECT
public:
    explicit StatusBar(QWidget *parent = nullptr);

    // Replaces the panels by ones of the given widths in pixels.
    void setPanelWidths(const QList<int> &widths);
    int panelCount() const { return int(m_panels.size()); }

    // Out-of-range panel numbers are ignored (reading gives an empty text). The panel is painted with the
    // window's next paint, and only when its text changed.
    void setPanelText(int panel, const QString &text);
    // The same for the progress of a long loop that does not return to the event loop: the window is
    // painted at once, at most ten times a second (each such paint also paints whatever else of the
    // window waits to be painted).
    void showProgress(int panel, const QString &text);
    QString panelText(int panel) const;

private:
    QList<QLabel *> m_panels;
    QElapsedTimer m_lastRepaint;
};
