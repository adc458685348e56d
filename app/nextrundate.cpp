/*
 * Places automatic list runs on fixed calendars: nextRunDate picks a run date, onTimeWindow gives
 * the window that a run on that date lists, and nextRunAfterList and listPeriod use both to move
 * on after a run and to widen a late run's window.
 */
#include "nextrundate.h"

namespace {

QDate firstOfNextMonth(const QDate &date)
{
    // Building the 1st first avoids day clamping: the 31st of January gives the 1st of February.
    return QDate(date.year(), date.month(), 1).addMonths(1);
}

} // namespace

QDate nextRunDate(int days, const QDate &reference, const QDate &today)
{
    const int d = today.day();
    switch (days) {
    case 7:
        if (d <= 7)
            return QDate(today.year(), today.month(), 8);
        if (d <= 14)
            return QDate(today.year(), today.month(), 15);
        if (d <= 21)
            return QDate(today.year(), today.month(), 22);
        return firstOfNextMonth(today);
    case 14:
        if (d <= 14)
            return QDate(today.year(), today.month(), 15);
        return firstOfNextMonth(today);
    case 30: {
        const QDate thisMonth20(today.year(), today.month(), 20);
        // Only the month is compared, not the year.
        return today.month() == reference.month() ? thisMonth20.addMonths(1) : thisMonth20;
    }
    default:
        return today.addDays(days);
    }
}

namespace {

int listDays(int days)
{
    // Any period but 7 or 14 is treated as 30.
    return days == 7 || days == 14 ? days : 30;
}

// The window that a run on the run date lists when it is processed on that day.
ListPeriod onTimeWindow(int days, const QDate &runDate)
{
    const int d = runDate.day();
    QDate first;
    switch (days) {
    case 7:
        if (d == 1)
            first = QDate(runDate.year(), runDate.month(), 8);
        else if (d <= 8)
            first = QDate(runDate.year(), runDate.month(), 15);
        else if (d <= 15)
            first = QDate(runDate.year(), runDate.month(), 22);
        else if (d <= 22)
            first = firstOfNextMonth(runDate);
        else
            first = runDate;
        break;
    case 14:
        first = d < 15 ? QDate(runDate.year(), runDate.month(), 15) : firstOfNextMonth(runDate);
        break;
    default:
        first = firstOfNextMonth(runDate);
        break;
    }
    // A window reaching past the 24th runs to the month's end: 7 days from the 22nd (29 > 24) end
    // on the last day, while 7 days from the 15th (22) end on the 21st.
    const QDate last = days + first.day() > 24 ? QDate(first.year(), first.month(), first.daysInMonth())
                                               : first.addDays(days - 1);
    return {first, last};
}

} // namespace

QDate nextRunAfterList(int days, const QDate &runDate, const QDate &today)
{
    QDate next = nextRunDate(listDays(days), runDate, today);
    while (next <= today) // a run processed in a later month than its run date
        next = next.addMonths(1);
    return next;
}

ListPeriod listPeriod(int days, const QDate &runDate, const QDate &today)
{
    const int k = listDays(days);
    ListPeriod period = onTimeWindow(k, runDate);
    // The day before the next run's window starts; a late run extends its window up to it.
    const QDate coveredUntil = onTimeWindow(k, nextRunAfterList(k, runDate, today)).first.addDays(-1);
    if (coveredUntil > period.last)
        period.last = coveredUntil;
    return period;
}
