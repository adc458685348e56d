#pragma once

#include "customerchooser.h"

#include <QDialog>

class BikeModule;
class DBEdit;
class DBGrid;
class FocusManager;
class QKeyEvent;
class QLineEdit;
class QRadioButton;

// The customer search dialog "顧客検索": finds a customer by name, reading, telephone or address in
// KokyakuTable itself (the result grid shows the table, not a copy) and lets the user confirm one. The
// new-vehicle rule asks for a vehicle's owner through it; when a customer was chosen, KokyakuTable
// stands on that customer. It is created on first use and kept; every showing starts in telephone mode
// with no customer chosen.
class FindKForm : public QDialog, public CustomerChooser {
    Q_OBJECT
public:
    enum class Mode { Name = 1, Kana = 2, Tel = 3, Address = 4 };

    explicit FindKForm(BikeModule &module, QWidget *parent = nullptr);
    ~FindKForm() override;

    // Shows the dialog modally; true when a customer was chosen.
    bool chooseCustomer() override;
    bool customerChosen() const { return m_chosen; }
    Mode mode() const { return m_mode; }

    void reject() override; // the cancel button, Escape and the close box: no customer chosen

protected:
    void showEvent(QShowEvent *event) override;

private:
    struct Item {
        QRadioButton *radio;
        QLineEdit *edit;
        const char *field; // KOKYAKU.DB
        QString caption;   // in the messages: 氏名, フリガナ, ＴＥＬ, 住所1
    };

    void setMode(Mode mode);
    const Item &item(Mode mode) const { return m_items[int(mode) - 1]; }
    bool gridKey(QKeyEvent *event, QWidget *target);

    // Handlers named after component and event.
    void FindButtonClick();
    void OKButtonClick();
    void DBGrid1DblClick();
    void NewCustomer();
    // Asks whether the current customer is the one; Yes closes the dialog with that customer chosen.
    void confirm(const QString &lead);

    BikeModule &m_module;
    Item m_items[4];
    DBGrid *m_grid;
    DBEdit *m_customerNumber;
    FocusManager *m_focus;
    Mode m_mode = Mode::Tel;
    bool m_chosen = false;
};
