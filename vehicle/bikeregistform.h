#pragma once

#include "dbnavigator.h"
#include "recordformkit.h"
#include "windowregistry.h"

#include <QDialog>
#include <QList>

#include <memory>

class BikeModule;
class DBComboBox;
class FormRegistration;
class QInputMethodEvent;
class QKeyEvent;
class QLabel;

namespace db {
class DataSource;
class Table;
} // namespace db

namespace Ui {
class BikeRegistForm;
}

// The vehicle registration card "登録カード", laid out like the shop's own copy of the paper card. One
// page per kind of vehicle, each bound to one vehicle table of BikeModule and to the owner view that
// follows it: mopeds (GenTabSheet, VOVA.db), bicycles (JitenTabSheet, BICYCLE.DB) and light and
// inspected motorcycles (KentukiTabSheet, BIGBIKE.db). The card is created once at program start and
// always shown modally; callers select a page (and position or append a record) before showing it.
class BikeRegistForm : public QDialog {
    Q_OBJECT
public:
    explicit BikeRegistForm(BikeModule &module, QWidget *parent = nullptr);
    ~BikeRegistForm() override;

    // Selects the requested page (Current keeps the last one) and shows the card modally. ActiveFormName
    // is what it was before when the card closes.
    bool showPage(const windows::Request &request);
    // Selects a page without the leave-page check or the page set-up; showing the card sets it up.
    void selectPage(windows::VehiclePage page);
    windows::VehiclePage currentPage() const;

    // Help contexts: the card, and each page for the controls on it.
    static constexpr int helpContext = 39;
    static constexpr int genHelpContext = 2;
    static constexpr int jitenHelpContext = 44;
    static constexpr int kentukiHelpContext = 45;

    // The table of the page on show: the keys, F9, the navigator and the save question act on it.
    db::Table *currentTable() const;

    // Activation: ActiveFormName, the shop's data, and the set-up of the page on show.
    void FormActivate();

    void setVisible(bool visible) override;

protected:
    void showEvent(QShowEvent *event) override;
    void reject() override; // the close box, Escape is ignored, "閉じる(&C)"
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct Required {
        QWidget *edit;
        QString caption; // the printed caption of the field, which names it in the message
    };
    struct Page {
        QWidget *sheet;
        db::Table *table;
        db::DataSource *source;
        QWidget *firstField;
        DBComboBox *makers;
        QString makerFilter;
        bool otherMaker;   // the maker list ends with "その他"
        bool insurance;    // the insurance panel is shown
        int helpContext;
        QList<Required> required;
    };

    void setUpPages();
    void setUpControls();
    void drawCaptions();
    void setUpHints();
    void wireHandlers();

    const Page &page(int index) const { return m_pages.at(index); }
    const Page &current() const { return m_pages.at(m_pageIndex); }
    // The current table for the kit: F9 posts it with the data module's checks only.
    RecordFormKit::Table kitTable() const;
    // The page's table with its required-field checks, for the save question and the navigator.
    RecordFormKit::Table checkedTable(int index) const;
    // The page's required fields in order; false after the first missing one's message, with the focus
    // on its edit.
    bool checkRequired(int index) const;

    // Page set-up: the insurance link, the navigator, the count, the insurance panel, the focus and the
    // editing mark.
    void setUpPage(bool activation);
    // True when the page (or the card) may be left: the save question answered and carried out.
    bool leavePage();
    void showShopData();
    void fillMakerList(const Page &page);
    void clearMakerLists();

    // Handlers named after component and event.
    void PageControl1Change(int index);
    void CloseButtonClick();
    void HokenButtonClick();
    bool DBNavigator1BeforeAction(DBNavigator::Button button);
    void DBNavigator1Click(DBNavigator::Button button);
    void MakerComboBoxEnter(DBComboBox *combo);
    bool FormKeyPress(QKeyEvent *event, QWidget *target);
    void FormInputCommit(QInputMethodEvent *event);
    // The help context of the control: its page's, or the card's outside the pages.
    int helpContextOf(const QWidget *control) const;

    std::unique_ptr<Ui::BikeRegistForm> ui;
    BikeModule &m_module;
    RecordFormKit *m_kit;
    std::unique_ptr<FormRegistration> m_registration;
    QList<Page> m_pages;
    int m_pageIndex = 0;
    bool m_changingPage = false;
};
