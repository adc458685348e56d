/*
 * A tool button whose instant-popup menu holds a calendar: picking a day, by click or by
 * activation, hides the menu and reports the day through choose. Each time the menu is about to
 * open, showOpeningDate puts the calendar on the bound field's date. When that date is missing, it
 * falls back to the date the button holds, and then to today.
 */
#include "datepicker.h"

#include "dataset.h"
#include "datasource.h"
#include "field.h"

#include <QCalendarWidget>
#include <QMenu>
#include <QWidgetAction>

DatePicker::DatePicker(QWidget *parent)
    : QToolButton(parent)
    , m_date(QDate::currentDate())
    , m_menu(new QMenu(this))
    , m_calendar(new QCalendarWidget(m_menu))
{
    setText(QStringLiteral("▼"));
    setPopupMode(QToolButton::InstantPopup);
    setToolButtonStyle(Qt::ToolButtonTextOnly);
    m_calendar->setGridVisible(true);
    m_calendar->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    auto *action = new QWidgetAction(m_menu);
    action->setDefaultWidget(m_calendar);
    m_menu->addAction(action);
    setMenu(m_menu);
    // Runs before every opening, so the calendar follows the current record rather than the date
    // it showed last time.
    connect(m_menu, &QMenu::aboutToShow, this, &DatePicker::showOpeningDate);
    connect(m_calendar, &QCalendarWidget::clicked, this, [this](QDate date) {
        m_menu->hide();
        choose(date);
    });
    connect(m_calendar, &QCalendarWidget::activated, this, [this](QDate date) {
        m_menu->hide();
        choose(date);
    });
}

void DatePicker::setDate(const QDate &date)
{
    m_date = date;
}

void DatePicker::setField(db::DataSource *source, const QString &fieldName)
{
    m_source = source;
    m_fieldName = fieldName;
}

void DatePicker::choose(const QDate &date)
{
    m_date = date;
    Q_EMIT dateChosen(date);
}

void DatePicker::focusInEvent(QFocusEvent *event)
{
    QToolButton::focusInEvent(event);
    m_date = QDate::currentDate();
}

QDate DatePicker::fieldDate() const
{
    // m_source is a QPointer, so a deleted data source reads as null here and gives an invalid
    // date.
    db::Dataset *ds = m_source ? m_source->dataset() : nullptr;
    if (!ds || !ds->isOpen() || m_fieldName.isEmpty())
        return {};
    const db::Field *field = ds->findField(m_fieldName);
    try {
        return field ? field->asDate() : QDate();
    } catch (...) {
        return {}; // an unreadable value opens the calendar on the button's own date
    }
}

void DatePicker::showOpeningDate()
{
    QDate date = fieldDate();
    // With no field date and an invalid held date (set through setDate), today is used.
    if (!date.isValid())
        date = m_date.isValid() ? m_date : QDate::currentDate();
    m_calendar->setSelectedDate(date);
    m_calendar->setCurrentPage(date.year(), date.month());
}
