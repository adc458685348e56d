#include "nextrundate.h"

namespace {

QDate firstOfNextMonth(const QDate &date)
{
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
        return today.month() == reference.month() ? thisMonth20.addMonths(1) : thisMonth20;
    }
    default:
        return today.addDays(days);
    }
}
