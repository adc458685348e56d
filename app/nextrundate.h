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
