#pragma once

#include <QDate>

// The next run date of an automatic list with a period of `days` days (7, 14 or 30), computed from the
// reference date (today when a period is chosen, the run date just processed after a list):
//   7 days:  the 8th, 15th or 22nd after today's day, else the 1st of the next month;
//   14 days: the 15th, else the 1st of the next month;
//   30 days: the 20th of the month after the reference's month when that is today's month, else the
//            20th of today's month.
// Other periods (only a hand-edited registry holds them) give today plus that many days.
QDate nextRunDate(int days, const QDate &reference, const QDate &today);

// The days an automatic list covers, both inclusive.
struct ListPeriod {
    QDate first;
    QDate last;
};

// The period of a list run for the run date `runDate` processed on `today`, with a period of 7, 14 or
// 30 days (any other value counts as 30). On time, a run lists the window that follows it: with 30
// days the whole next month; with 7 days the weeks 1-7, 8-14, 15-21 and 22 to the month's end; with
// 14 days the halves 1-14 and 15 to the month's end. A late run lists from the window its run date was
// due for up to the window the next run will list, so that no window skipped in between is lost.
ListPeriod listPeriod(int days, const QDate &runDate, const QDate &today);

// The next run date after a list run for `runDate` processed on `today`: the first boundary of the
// period's calendar after today (7 days: the 1st, 8th, 15th and 22nd; 14 days: the 1st and 15th; 30
// days: the 20th).
QDate nextRunAfterList(int days, const QDate &runDate, const QDate &today);
