#pragma once

#include <QDialog>

#include <memory>

class BikeModule;
class FocusManager;
class FormRegistration;

namespace Ui {
class HokenForm;
}

// The compulsory liability insurance form "自賠責保険", laid out like the certificate. It edits the one
// HokenTable record its caller prepared: an existing certificate of the vehicle put into edit state
// (deleting allowed), or a new one inserted with the vehicle's number, body number and customer code
// (deleting not allowed). HokenTable is a detail of the vehicle's data source by SYARYOU_NO while the
// form is up. Register posts and closes, Cancel and the close box cancel and close, Delete asks twice.
// The form is created for one showing; its result is Accepted when the record was registered or deleted.
class HokenForm : public QDialog {
    Q_OBJECT
public:
    explicit HokenForm(BikeModule &module, QWidget *parent = nullptr);
    ~HokenForm() override;

    static constexpr int helpContext = 70;

    // Activation: the policy holder of the vehicle the record belongs to, the focus on the certificate
    // number.
    void FormActivate();

protected:
    void showEvent(QShowEvent *event) override;
    void reject() override; // Cancel, the close box and Escape
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void setUpControls();
    void setUpHints();
    void wireHandlers();
    // The certificate number, the contract date and the period, in the form's order; false after the
    // first missing one's message, with the focus on its edit.
    bool checkRequired() const;

    void OKButtonClick();
    void DeleteButtonClick();
    void CancelButtonClick();

    std::unique_ptr<Ui::HokenForm> ui;
    BikeModule &m_module;
    FocusManager *m_focus;
    std::unique_ptr<FormRegistration> m_registration;
};
