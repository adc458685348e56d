#pragma once

#include <QDate>
#include <QPointer>
#include <QToolButton>

class QCalendarWidget;
class QMenu;

namespace db {
class DataSource;
}

// A calendar drop-down button: the calendar opens below it and choosing a day reports it (dateChosen).
// The calendar opens on the date of the field it is bound to (setField) when the current record holds
// one, else on the date the button holds; getting the focus sets that date to today.
class DatePicker : public QToolButton {
    Q_OBJECT
public:
    explicit DatePicker(QWidget *parent = nullptr);

    QDate date() const { return m_date; }
    void setDate(const QDate &date);
    QCalendarWidget *calendar() const { return m_calendar; }

    // The field whose date the calendar opens on. The button only reads it: the form writes the
    // chosen date (dateChosen) as its rules say.
    void setField(db::DataSource *source, const QString &fieldName);

    // Reports the date as a choice in the calendar does.
    void choose(const QDate &date);

Q_SIGNALS:
    void dateChosen(const QDate &date);

protected:
    void focusInEvent(QFocusEvent *event) override;

private:
    void showOpeningDate();
    QDate fieldDate() const;

    QDate m_date;
    QMenu *m_menu;
    QCalendarWidget *m_calendar;
    QPointer<db::DataSource> m_source;
    QString m_fieldName;
};
