#pragma once

#include <QDialog>

#include <memory>

namespace Ui {
class VersionForm;
}

// The version window "ﾊﾞｰｼﾞｮﾝ情報": the product's name, "B-Zendra", "ﾊﾞｰｼﾞｮﾝ 1.0", the folder of the
// shop's data and, on activation, the program file's version as four numbers.
class VersionForm : public QDialog {
    Q_OBJECT
public:
    explicit VersionForm(QWidget *parent = nullptr);
    ~VersionForm() override;

    // Creates the window, shows it modally and frees it; "フォームが開きません." when that fails.
    static void showModal(QWidget *parent);

protected:
    void changeEvent(QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void FormActivate();

    std::unique_ptr<Ui::VersionForm> ui;
};
