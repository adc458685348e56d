#pragma once

#include <QDialog>

#include <memory>

class BikeModule;
class FocusManager;
class QLineEdit;

namespace Ui {
class OwnerForm;
}

// The own-company card "自社登録カード": the shop's name, representative, address and numbers in the
// registry section OwnerData (see OwnerData). The values are read once each time the card is shown, so
// a message box or a switch to another program never replaces what was typed. Any change marks the card
// changed; "OK" asks to save and checks the required items first, "ｷｬﾝｾﾙ" and Escape close without
// saving, the close box asks like "OK". A postal code of seven digits fills an empty address from the
// postal dictionary when the code field is left.
class OwnerForm : public QDialog {
    Q_OBJECT
public:
    explicit OwnerForm(BikeModule &module, QWidget *parent = nullptr);
    ~OwnerForm() override;

    // Creates the card, shows it modally and frees it.
    static void showModal(BikeModule &module, QWidget *parent);

    bool isModified() const { return m_modified; }

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void FormShow();
    void EditChange();
    void EditEnter(QLineEdit *edit);
    void PostEditExit();
    void OKButtonClick();
    void CancelButtonClick();

    // Asks "内容が変更されました、保存して終了しますか？"; true when the card may close.
    bool settleChanges();
    // The required items in order: beeps, names the first empty one and focuses it.
    bool checkRequired();
    // Writes the nine values; an AppError (the registry cannot be written) is shown and false returned.
    bool save();
    QString postCode() const;

    std::unique_ptr<Ui::OwnerForm> ui;
    BikeModule &m_module;
    FocusManager *m_focus;
    bool m_modified = false;
    bool m_loading = false;
    bool m_loaded = false;
};
