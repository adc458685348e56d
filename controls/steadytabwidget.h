#pragma once

#include <QTabWidget>

// A tab widget for a window that is hidden and shown again many times with the same pages (a card
// created once and shown modally). QTabWidget lays its tab bar and pages out again at every showing
// and asks its parent's layout again, which lays the whole window out anew; this one does that only
// when its pages, size, font or style changed since it was last shown.
//
// Tab texts and icons are meant to be fixed once the pages are added: QTabWidget does not report their
// change to a subclass, so a text changed while the widget is hidden is laid out at its next resize.
class SteadyTabWidget : public QTabWidget {
    Q_OBJECT
public:
    explicit SteadyTabWidget(QWidget *parent = nullptr);

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;
    void tabInserted(int index) override;
    void tabRemoved(int index) override;

private:
    bool m_laidOut = false; // the layout made at the last showing still holds
};
