#pragma once

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;

// "バックアップ初期設定ウィザード": five pages without tabs that ask for a title, a file name, the data
// folder and the external drive. Finishing creates the "VivoDi" folder in the data folder.
class SetupWizard : public QDialog {
    Q_OBJECT
public:
    explicit SetupWizard(QWidget *parent = nullptr);

    bool isFinished() const { return m_finished; }
    QString title() const;
    QString fileName() const;
    QString dataFolder() const;
    QString externalDrive() const;

    // Cancel and the close box: asks before stopping an unfinished wizard.
    void reject() override;

private:
    void BackButtonClick();
    void NextButtonClick();
    void showPage(int page);
    void updateNext();
    bool askStop();

    QStackedWidget *m_pages;
    QLineEdit *m_fields[5] = {};
    QPushButton *m_back = nullptr;
    QPushButton *m_next = nullptr;
    QPushButton *m_cancel = nullptr;
    bool m_finished = false;
};
