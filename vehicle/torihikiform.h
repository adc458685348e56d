#pragma once

#include "dbnavigator.h"
#include "recordformkit.h"

#include <QDialog>

#include <memory>

class BikeModule;
class DBGrid;
class FormRegistration;
class QAction;
class QKeyEvent;
class QMenu;
class QTabWidget;
class StatusBar;

namespace db {
class Table;
}

// The trading-partner form "取引先登録": the vehicle makers (MAKER.DB) and the liability insurance
// companies (HOKEN_CONP.DB), one grid page each, edited in place in edit mode (F9). The data module
// numbers new records, checks the required names and fills addresses from postal codes (and back);
// the form searches a column (Ctrl+Z, F3) through the search dialog and copies the value above
// (Ctrl+D). The main window creates it for one use and shows it modally.
class TorihikiForm : public QDialog {
    Q_OBJECT
public:
    static constexpr int helpContext = 96;
    static constexpr int makerHelpContext = 97;
    static constexpr int insurerHelpContext = 98;
    // Shift+F11 / Shift+F12 move by this many records, whatever the grid's height.
    static constexpr int pageSize = 19;

    enum class Page { Makers, Insurers };

    explicit TorihikiForm(BikeModule &module, QWidget *parent = nullptr);
    ~TorihikiForm() override; // closes HOKEN_CONP.DB when this form opened it

    Page currentPage() const { return m_page; }
    db::Table *currentTable() const;
    DBGrid *currentGrid() const;
    // Shows the page; false when the user chose to stay on the current one (save question).
    bool showPage(Page page);

public Q_SLOTS:
    void reject() override; // the close box (through closeEvent) and Escape: the save question first

protected:
    void showEvent(QShowEvent *event) override;

private:
    void setUpGrids();
    void setUpMenu();
    void updateEditItems();
    bool closeQuery();

    // Handlers named after component and event.
    void FormActivate();
    bool FormKeyDown(QKeyEvent *event, QWidget *target);
    void PageControl1Change(int index);
    void GridColEnter(DBGrid *grid, int column);
    void DBNavigator1Click(DBNavigator::Button button);
    void EditItemClick();
    void ViewItemClick();
    void CopyItemClick();
    void SearchItemClick();
    void FindNextItemClick();

    BikeModule &m_module;
    RecordFormKit *m_kit;
    std::unique_ptr<FormRegistration> m_registration;
    QTabWidget *m_pages;
    DBGrid *m_makerGrid;
    DBGrid *m_insurerGrid;
    DBNavigator *m_navigator;
    StatusBar *m_statusBar;
    QMenu *m_popup;
    QAction *m_editItem;
    QAction *m_viewItem;
    QAction *m_copyItem;
    QAction *m_searchItem;
    QAction *m_findNextItem;
    Page m_page = Page::Makers;
    bool m_changingPage = false;
    bool m_openedInsurers = false;
};
