#pragma once

#include "dbnavigator.h"
#include "recordformkit.h"
#include "windowregistry.h"

#include <QDialog>

#include <memory>

class BikeModule;
class FormRegistration;
class RecordFormKit;
class QKeyEvent;
class QWidget;
class TCompoString;

namespace db {
class Table;
}

namespace Ui {
class KokyakuForm;
}

// The customer entry form "顧客入力": the one-record card of a customer with the customer's family on a
// panel of its own. It is created once at program start and shown modally whenever needed; callers
// prepare KokyakuTable (a new record appended, or positioned on a customer) and show it with
// showCard(). Every data operation goes to BikeModule's shared tables.
class KokyakuForm : public QDialog {
    Q_OBJECT
public:
    explicit KokyakuForm(BikeModule &module, QWidget *parent = nullptr);
    ~KokyakuForm() override;

    // Hides the family panel and shows the form modally.
    void showCard();
    // Hides the family panel (callers do so before showing the form).
    void hideFamilyPanel();
    bool isFamilyPanelShown() const { return m_familyShown; }

    // The table the keys, the edit-mode toggle and the navigator act on: KazokuTable while the family
    // panel is shown, KokyakuTable otherwise.
    db::Table *currentTable() const;

    // Activation: counts and editing state into the status bar, the navigator on the customers, the
    // focus into the name. Runs when the form is shown and when a window it opened closes.
    void FormActivate();

    void setVisible(bool visible) override;

protected:
    void showEvent(QShowEvent *event) override;
    void reject() override; // the close box, Alt+F4, "閉じる(&C)"
    void keyPressEvent(QKeyEvent *event) override;

private:
    void setUpControls();
    void setUpFamilyGrid();
    void setUpHints();
    void wireHandlers();

    // The table the kit's keys, F9 and the save question act on, with its required-field check.
    RecordFormKit::Table kitTable() const;
    RecordFormKit::Table customerTable() const;
    RecordFormKit::Table familyTable() const;
    // The required fields NAME and ADDRESS1; false after the message, with the focus on the field.
    bool checkRequired() const;
    // Settles the customer record before a command leaves the card for another window: the required
    // fields, then the post. False when the command stops.
    bool postCustomerFirst();

    // Handlers named after component and event.
    void CloseButtonClick();
    void GenButtonClick();
    void JitenButtonClick();
    void KentukiButtonClick();
    void KazokuButtonClick();
    void KazokuCloseButtonClick();
    void InfoButtonClick();
    void ImageButtonClick();
    void CalendarButtonDateChosen(const QDate &date);
    bool DBNavigator1BeforeAction(DBNavigator::Button button);
    void CompoString1CompositionStr(QObject *sender, const QString &value);
    void KazokuDBGridCompositionStr(QObject *sender, const QString &value);
    void KazokuDBGridColEnter(int column);

    void registerVehicle(windows::VehiclePage page);
    // True when the form may close (the save question answered and carried out).
    bool closeQuery();

    std::unique_ptr<Ui::KokyakuForm> ui;
    BikeModule &m_module;
    RecordFormKit *m_kit;
    std::unique_ptr<FormRegistration> m_registration;
    TCompoString *m_nameReading;
    bool m_familyShown = false;
};
