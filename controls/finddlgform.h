#pragma once

#include <QDialog>
#include <QPointer>
#include <QString>
#include <QStringList>

class DBGrid;
class QComboBox;
class QLineEdit;
class QRadioButton;

// What the search dialog hands back: the chosen column of the grid, the value and the kind of match.
struct TFindData {
    int columnIndex = -1; // the position of the chosen title among the grid's columns
    QString fieldName;    // the field that column shows (empty when the dialog was given titles only)
    QString value;
    int matchKind = 1;    // 1 partial ("あいまい検索"), 0 exact ("完全一致")
    bool done = false;    // false: cancelled

    bool partial() const { return matchKind == 1; }
};

// The search dialog "検索" of the browsers and the trading-partner form: a column of the caller's grid,
// a value and exact or partial match. The caller creates it for one use, hands it the grid and the
// title of the column to preselect, shows it modally and then reads result().
//
//   FindDlgForm dialog(this);
//   dialog.setGrid(ui->DBGrid3, ui->DBGrid3->columns().at(ui->DBGrid3->selectedIndex()).title);
//   dialog.exec();
//   if (const TFindData &find = dialog.result(); find.done) ... search find.fieldName for find.value
//
// The dialog lives beside the grid in the controls library because it needs only a grid and the
// message service: every form that shows a grid may use it without knowing the form that first did.
class FindDlgForm : public QDialog {
    Q_OBJECT
public:
    explicit FindDlgForm(QWidget *parent = nullptr);

    // The grid whose column titles are offered, in column order, and the title shown first.
    void setGrid(DBGrid *grid, const QString &columnTitle);
    // Titles and fields without a grid (the field names may be empty).
    void setColumns(const QStringList &titles, const QStringList &fieldNames, const QString &columnTitle);

    const TFindData &result() const { return m_result; }
    // The record of the last use of any search dialog of the program, overwritten by each use.
    static const TFindData &lastFind();

protected:
    void showEvent(QShowEvent *event) override;
    void reject() override; // "ｷｬﾝｾﾙ", Escape and the close box

private:
    void FindButtonClick();
    void fillTitles();
    int chosenColumn() const;

    QComboBox *m_titleBox;
    QLineEdit *m_valueEdit;
    QRadioButton *m_exact;
    QRadioButton *m_partial;
    QStringList m_titles;
    QStringList m_fieldNames;
    QString m_preselected;
    TFindData m_result;
};
