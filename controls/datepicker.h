#pragma once

#include <QDate>
#include <QToolButton>

class QCalendarWidget;
class QMenu;

// A calendar drop-down button: the calendar opens below it on the date the button holds, and choosing
// a day reports it (dateChosen). Getting the focus sets the date to today.
class DatePicker : public QToolButton {
    Q_OBJECT
public:
    explicit DatePicker(QWidget *parent = nullptr);

    QDate date() const { return m_date; }
    void setDate(const QDate &date);
    QCalendarWidget *calendar() const { return m_calendar; }

    // Reports the date as a choice in the calendar does.
    void choose(const QDate &date);

Q_SIGNALS:
    void dateChosen(const QDate &date);

protected:
    void focusInEvent(QFocusEvent *event) override;

private:
    QDate m_date;
    QMenu *m_menu;
    QCalendarWidget *m_calendar;
};
