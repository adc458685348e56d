#include "datepicker.h"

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
    connect(m_menu, &QMenu::aboutToShow, this, [this] { m_calendar->setSelectedDate(m_date); });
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
