#pragma once

#include "predefinedselection.h"

#include <QMainWindow>
#include <QPointer>

class BikeModule;
class QAction;
class QTreeWidget;
class SelectionHost;
class StatusBar;

namespace db {
class Query;
}

// The predefined selections "選択": the named statements of the shop's KokyakuSQL.ini (customer mode,
// beside the customer browser) or DoduRUR.INI (vehicle mode, beside the vehicle browser). The user picks
// one, answers its parameter dialog, and the result is shown in the browser that opened the window:
// in the customer browser's selection grid or on the vehicle browser's selection page, under the
// selection's title. The mode is the opener's and never changes; the window is modeless, closes itself
// (and is freed) on "ｷｬﾝｾﾙ", Escape and the close box, and tells its browser.
class SelectViewForm : public QMainWindow {
    Q_OBJECT
public:
    SelectViewForm(BikeModule &module, SelectionHost &host, selection::Mode mode, QWidget *parent);
    ~SelectViewForm() override;

    // Shows the window for a browser: the open one when it has the browser's mode, otherwise a new one
    // beside the browser (its child, so the browser's modality does not block it), after a window of
    // the other mode has been closed. Returns true when the window was created.
    static bool showFor(QPointer<SelectViewForm> &window, BikeModule &module, SelectionHost &host,
                        selection::Mode mode, QWidget *browser);

    // The browser of the mode is going away: closes the window, without the question about the shown
    // result, when it is of that mode; a window beside the other browser stays.
    static void closeFor(QPointer<SelectViewForm> &window, selection::Mode browser);

    selection::Mode mode() const { return m_mode; }
    // The browser is going away: close without the question about the shown result.
    void closeWithBrowser();

protected:
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void fillList();
    void RunButtonClick();
    void ReleaseButtonClick();
    void InfoButtonClick();
    db::Query *query() const;
    // The parameter dialog of the section; false when cancelled.
    bool ask(const selection::Section &section, selection::Answer &answer);
    // A run that failed: the browser's normal view, then the message.
    void runFailed();
    void savePlacement();

    BikeModule &m_module;
    SelectionHost &m_host;
    const selection::Mode m_mode;
    QString m_iniPath;
    QTreeWidget *m_list;
    StatusBar *m_statusBar;
    QAction *m_release;
    QAction *m_info;
    QAction *m_run;
    bool m_quiet = false;
};
