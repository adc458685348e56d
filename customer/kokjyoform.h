#pragma once

#include "dbnavigator.h"
#include "recordformkit.h"
#include "selectionhost.h"
#include "windowregistry.h"

#include <QMainWindow>

#include <cstdint>
#include <functional>
#include <memory>

class BikeModule;
class BrowserCommands;
class DBGrid;
class TDBGridKana;
class FormRegistration;
class QAction;
class QMenu;
class RegistryPlacement;

namespace db {
class Dataset;
class Table;
} // namespace db

namespace Ui {
class KokJyoForm;
}

// The customer information browser "顧客情報": the customer table as a grid (DBGrid3), or the result of
// a selection window in its place (DBGrid1 on KokJyoQuery), with the current customer's family below a
// splitter (DBGrid2). Both tables are edited in place in edit mode (F9). From here the user opens the
// customer card, the interest flags, the customer's vehicles, the selection windows and the print module.
//
// The program creates it on first use and keeps it; showModal() shows it modally until it is closed,
// which hides it.
class KokJyoForm : public QMainWindow, public SelectionHost {
    Q_OBJECT
public:
    static constexpr int helpContext = 4;
    static constexpr int helpContentsContext = 38;
    static QString caption() { return QStringLiteral("顧客情報"); }

    // The report module's call: kind, alias, caller form, caption, printer index (callReportModule).
    using ReportCall = std::function<void(std::int16_t, const QString &, const QString &, const QString &, int)>;

    explicit KokJyoForm(BikeModule &module, QWidget *parent = nullptr);
    ~KokJyoForm() override; // keeps the window's placement

    // Shows the window modally and returns when it is closed (hidden).
    void showModal();

    // Tests replace the report module's call.
    void setReportCall(ReportCall call) { m_reportCall = std::move(call); }

    enum class Grid { Customer, Selection, Family };
    Grid currentGrid() const { return m_currentGrid; }
    // KokyakuTable or KazokuTable: edit mode and the record menu act on it.
    db::Table *currentTable() const { return m_currentTable; }
    // KokJyoQuery while the selection grid is current, otherwise the current table.
    db::Dataset *workingDataset() const;
    bool isFamilyShown() const;
    bool isSelectionShown() const override;

    // SelectionHost
    void showSelection(const QString &title) override;
    void releaseSelection() override;
    DBGrid *selectionGrid() const override;
    void selectionWindowClosed(SelectionWindow window) override;
    void openSelectionWindow(SelectionWindow window) override;
    void hideFamily() override;

Q_SIGNALS:
    // The window was hidden after closing: selection windows that are open go too.
    void hidden();

protected:
    void changeEvent(QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void setUpGrids();
    void setUpSelectionGrid() const;
    void setUpFamilyGrid() const;
    void setUpMenus();
    void setUpHints();
    void wireHandlers();

    RecordFormKit::Table kitTable() const;
    DBGrid *grid(Grid which) const;
    // The customer of the row the user sees: the selected row while a selection is shown, else the
    // current customer; 0 when there is none.
    qint32 customerIdOnScreen() const;
    QString customerNameOnScreen() const;
    // The customer record the commands act on: KokyakuTable moved to the selected row's customer while
    // a selection is shown. False (after a message) when that customer is not in the table.
    bool positionOnCustomer();

    // Handlers named after component and event.
    void FormActivate();
    void FocusChanged(QWidget *old, QWidget *now);
    void DBGrid3Enter();
    void DBGrid1Enter();
    void DBGrid2Enter();
    bool FormKeyDown(QKeyEvent *event, QWidget *target);
    void DBGrid3ColEnter(int column);
    void DBGrid3ColExit(int column);
    void DBGrid2ColEnter(int column);
    void DBGrid3CompositionStr(const QString &value);
    void DBGrid2CompositionStr(const QString &value);
    void DBNavigator1Click(DBNavigator::Button button);
    void EditItemClick();
    void ViewItemClick();
    void KazokuButtonClick();
    void KokyakuButtonClick();
    void InfoButtonClick();
    void SyasekiButtonClick();
    void SelectButtonClick();
    void InfoSelectItemClick();
    void PrnButtonClick();
    void VersionItemClick();
    void CopyPreviousValue();

    void showFamily(bool show);
    void updateEditItems();
    void setSelectionItems();
    // Switches every filter of the browser off and resets the filter and find-next items.
    void clearFilters();
    // Panel 2 after the working dataset's rows changed: the position in the rows the user sees.
    void showWorkingPosition();
    bool closeQuery();

    std::unique_ptr<Ui::KokJyoForm> ui;
    BikeModule &m_module;
    RecordFormKit *m_kit;
    BrowserCommands *m_commands;
    std::unique_ptr<FormRegistration> m_registration;
    std::unique_ptr<RegistryPlacement> m_placement;
    QMenu *m_popup;
    ReportCall m_reportCall;
    Grid m_currentGrid = Grid::Customer;
    db::Table *m_currentTable;
    bool m_skip = false;
    bool m_predefinedOpen = false;
    bool m_flagsOpen = false;
    // Made when first needed (see setUpSelectionGrid, setUpFamilyGrid).
    mutable DBGrid *m_selectionGrid = nullptr;
    mutable TDBGridKana *m_familyGrid = nullptr;
    QMetaObject::Connection m_focusWatch;
};
