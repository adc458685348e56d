#pragma once

#include <QDialog>
#include <QString>

class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

// The one-line input dialog (default caption "項目ﾌｨﾙﾀ"): one text, optionally the last day of a period,
// and exact or fuzzy match. The caller creates it for one use, picks a layout, shows it modally and
// reads text(), lastDay() and fuzzy() when exec() returned Accepted.
//
//   FilterForm dialog(this);
//   dialog.useFieldFilter(QStringLiteral("郵便番号"), /*textField*/ true);
//   if (dialog.exec() == QDialog::Accepted) filter on dialog.text() (+ "*" when dialog.fuzzy())
//
// OK checks the input and keeps the dialog open, with the focus on the empty edit, until it is filled.
// Like the search dialog it lives in the controls library: it needs nothing but widgets, and the
// browsers, the interest flags and the selections all use it.
class FilterForm : public QDialog {
    Q_OBJECT
public:
    explicit FilterForm(QWidget *parent = nullptr);

    // --- the callers' layouts
    // A browser's field filter on a column: exact or fuzzy; fuzzy is offered for text fields only.
    void useFieldFilter(const QString &columnTitle, bool textField);
    // A new interest item ("情報項目の追加") or a new name for one ("情報項目の変更").
    void useAddInterestItem();
    void useRenameInterestItem();
    // A predefined selection asking for a number of years (exact) or months (fuzzy).
    void useYearsOrMonths(const QString &message);
    // A predefined selection asking for a text, exact or fuzzy.
    void useText(const QString &message);
    // A predefined selection asking for a period: the first and the last day.
    void usePeriod(const QString &message);

    // --- the parts, for a layout of the caller's own
    void setLabel(const QString &text);
    // The condition group; while it is shown the last-day line is hidden behind it.
    void setConditionVisible(bool visible);
    void setLastDayVisible(bool visible);
    void setConditionCaptions(const QString &exact, const QString &fuzzy);
    void setFuzzyEnabled(bool enabled); // disabled: exact is selected

    // --- the answer
    QString text() const;
    QString lastDay() const;
    bool fuzzy() const;

public Q_SLOTS:
    void accept() override; // "OK", after the checks

protected:
    void showEvent(QShowEvent *event) override;

private:
    void updateLines();
    // False after the message, with the focus on the edit to fill.
    bool checkInput();

    QLabel *m_label;
    QLineEdit *m_text;
    QLabel *m_lastDayLabel;
    QLineEdit *m_lastDay;
    QGroupBox *m_group;
    QRadioButton *m_exact;
    QRadioButton *m_fuzzy;
    bool m_conditionVisible = true;
    bool m_lastDayVisible = false;
};
