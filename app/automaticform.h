#pragma once

#include <QDate>
#include <QDialog>

#include <memory>

class QCheckBox;
class QComboBox;
class QLineEdit;

namespace Ui {
class AutomaticForm;
}

// The settings window "自動処理設定項目" of the three automatic jobs: for each a check box (the switch),
// a list of periods and the stored next run date, read from and written to the registry section
// Automatic. OK stays disabled until the user changes something; it writes every row and closes,
// "ｷｬﾝｾﾙ" closes without writing. Created for one use.
class AutomaticForm : public QDialog {
    Q_OBJECT
public:
    // `today` is the date the written next run dates are computed from.
    explicit AutomaticForm(const QDate &today, QWidget *parent = nullptr);
    ~AutomaticForm() override;

private:
    struct Row {
        QCheckBox *check;
        QComboBox *period;
        QLineEdit *date;
        QString switchName;
        QString daysName;
        QString dateName;
        bool removal;
        bool wasOn = false;
        int storedDays = 0;
    };

    void readRow(Row &row);
    void OKButtonClick();

    std::unique_ptr<Ui::AutomaticForm> ui;
    QDate m_today;
    Row m_rows[3];
};
