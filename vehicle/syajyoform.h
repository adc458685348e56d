#pragma once

#include "dbnavigator.h"
#include "modulelauncher.h"
#include "recordformkit.h"
#include "selectionhost.h"
#include "windowregistry.h"

#include <QMainWindow>
#include <QPointer>

#include <memory>

class BikeModule;
class BrowserCommands;
class DBGrid;
class FormRegistration;
class QMenu;
class RegistryPlacement;

namespace db {
class Dataset;
class Table;
} // namespace db

namespace Ui {
class SyaJyoForm;
}

// The vehicle information browser "車籍情報": one grid page for each vehicle kind (mopeds, bicycles,
// light and inspected motorcycles) and a page for the result of a vehicle selection. The vehicles are
// edited in place in edit mode (F9), searched and filtered, sorted by owner; from the current row the
// user opens the registration card and the owner's customer card.
//
// The program creates it on first use and keeps it. showAll() shows every vehicle modally (the main
// window); showCustomer() shows one customer's vehicles modelessly (the customer browser).
class SyaJyoForm : public QMainWindow, public SelectionHost {
    Q_OBJECT
public:
    static constexpr int helpContext = 40;
    static QString caption() { return QStringLiteral("車籍情報"); }

    // The page kinds: moped, bicycle, motorcycle, selection.
    enum class Page { Gen = 1, Jiten = 2, Kentuki = 3, Query = 4 };

    explicit SyaJyoForm(BikeModule &module, QWidget *parent = nullptr);
    ~SyaJyoForm() override; // keeps the window's placement

    // Every vehicle, every vehicle page; returns when the window is closed.
    void showAll();
    // The vehicles of one customer on the given page, modeless. False (after "車両の登録はありません",
    // every vehicle table unfiltered) when the customer has no vehicle.
    bool showCustomer(qint32 customerId, windows::VehiclePage page);
    // SelectionHost, for the predefined selections of vehicles. The selection page shows SyasekiQuery's
    // result under the selection's name; releasing it moves on to the next page and hides its tab.
    void showSelection(const QString &title) override;
    void releaseSelection() override;
    bool isSelectionShown() const override;
    DBGrid *selectionGrid() const override;
    void selectionWindowClosed(SelectionWindow window) override;
    void openSelectionWindow(SelectionWindow) override {}
    // An automatic expiry list: the selection page alone, on SyasekiQuery (open), its columns titled as
    // given, under the caption "自動処理の実行"; modal, returns when the window is closed.
    void showExpiryList(const QString &pageCaption, const QStringList &columnTitles);

    Page page() const { return m_page; }
    db::Table *currentTable() const { return m_currentTable; }
    // SyasekiQuery on the selection page, else the current vehicle table.
    db::Dataset *workingDataset() const;
    DBGrid *currentGrid() const;
    // The remembered filter condition: field and value.
    QString filterField() const { return m_filterField; }
    QString filterValue() const { return m_filterValue; }

    // The report module's call of the print command (the module itself unless a test records it).
    void setReportCall(ReportModuleCall call) { m_reportCall = std::move(call); }
    // The report kind of the page on show: 1 to 3 the vehicle pages, 4 the selection, 5 a selection
    // whose caption holds "ランキング".
    int reportKind() const;

Q_SIGNALS:
    void hidden();

protected:
    void changeEvent(QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void setUpGrids();
    void setUpMenus();
    void wireHandlers();

    RecordFormKit::Table kitTable() const;
    bool checkRequired(Page page) const;
    db::Table *table(Page page) const;
    DBGrid *grid(Page page) const;
    db::DataSource *dataSource(Page page) const;

    void FormActivate();
    bool FormKeyDown(QKeyEvent *event, QWidget *target);
    void PageChanging(int index);
    void setUpPage(Page page);
    bool leavePage();
    void showPage(Page page);
    void DBNavigator1Click(DBNavigator::Button button);
    void EditItemClick();
    void ViewItemClick();
    void SortItemClick();
    void SyasekiButtonClick();
    void KokyakuButtonClick();
    void HokenButtonClick();
    void PrnButtonClick();
    void CopyPreviousValue();
    void PopupOpening();
    void ColumnEnter(DBGrid *grid, int column);
    void nextPage();
    void SelectButtonClick();

    void refreshModeAndMenus();
    void setInsuranceEnabled(bool enabled);
    void clearVehicleFilters();
    bool closeQuery();

    std::unique_ptr<Ui::SyaJyoForm> ui;
    BikeModule &m_module;
    RecordFormKit *m_kit;
    BrowserCommands *m_commands;
    std::unique_ptr<FormRegistration> m_registration;
    std::unique_ptr<RegistryPlacement> m_placement;
    QMenu *m_popup;
    Page m_page = Page::Gen;
    db::Table *m_currentTable;
    bool m_sorted[3] = {false, false, false};
    bool m_changingPage = false;
    QString m_filterField;
    QString m_filterValue;
    QPointer<QWidget> m_home; // the owner given at creation
    ReportModuleCall m_reportCall;
};
