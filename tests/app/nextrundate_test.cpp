/*
 * Tests the scheduling of a periodic run of 7, 14 or 30 days, which falls on fixed days of the
 * calendar rather than a count of days. A 7-day run goes to the next of the 1st, 8th, 15th and
 * 22nd, and after the 22nd to the next month's 1st. A 14-day run goes to the 1st or the 15th, and
 * a 30-day run to a later month's 20th. `listPeriod` gives the window a run lists and
 * `nextRunAfterList` the run after it. Each table row carries a name that is printed when it
 * fails.
 */
#include "nextrundate.h"

#include <gtest/gtest.h>

// `reference` is the date the run was chosen or last made, and `today` is the date it is
// processed.
struct NextRunCase {
    const char *name;
    int days;
    QDate reference;
    QDate today;
    QDate expected;
};

TEST(NextRunDate, FollowsThePeriodsCalendar)
{
    // Even a first start on 2000/03/10 goes to 04/20, not to the 20th of the same month. A run due
    // on 04/20 but processed on 05/03 still gets 05/20.
    const NextRunCase cases[] = {
        {"7 days chosen on the 3rd", 7, {2000, 3, 3}, {2000, 3, 3}, {2000, 3, 8}},
        {"7 days run on the 8th", 7, {2000, 3, 8}, {2000, 3, 8}, {2000, 3, 15}},
        {"7 days on the 14th", 7, {2000, 3, 14}, {2000, 3, 14}, {2000, 3, 15}},
        {"7 days on the 21st", 7, {2000, 3, 21}, {2000, 3, 21}, {2000, 3, 22}},
        {"7 days on the 22nd", 7, {2000, 3, 22}, {2000, 3, 22}, {2000, 4, 1}},
        {"7 days late December", 7, {2000, 12, 28}, {2000, 12, 28}, {2001, 1, 1}},
        {"14 days on the 1st", 14, {2000, 5, 1}, {2000, 5, 1}, {2000, 5, 15}},
        {"14 days on the 15th", 14, {2000, 5, 15}, {2000, 5, 15}, {2000, 6, 1}},
        {"14 days late December", 14, {1999, 12, 20}, {1999, 12, 20}, {2000, 1, 1}},
        {"30 days first start 2000/03/10", 30, {2000, 3, 10}, {2000, 3, 10}, {2000, 4, 20}},
        {"30 days run on 2000/04/20", 30, {2000, 4, 20}, {2000, 4, 20}, {2000, 5, 20}},
        {"30 days late December", 30, {2000, 12, 25}, {2000, 12, 25}, {2001, 1, 20}},
        // A run that is processed late (the run date lies in an earlier month) keeps this month's 20th.
        {"30 days processed a month late", 30, {2000, 4, 20}, {2000, 5, 3}, {2000, 5, 20}},
    };
    for (const NextRunCase &c : cases)
        EXPECT_EQ(nextRunDate(c.days, c.reference, c.today), c.expected) << c.name;
}

struct ListRunCase {
    const char *name;
    int days;
    QDate runDate;
    QDate today;
    QDate first;
    QDate last;
    QDate nextRun;
};

// An on-time run lists the window that follows it. A 30-day run on 04/20 lists May 1 to 31 and
// runs next on 05/20. The last 7-day window runs to the month's end, so a leap February's window
// is the 22nd to the 29th. Any period other than 7 or 14 is treated as 30. A late run lists from
// the window it was due for up to the next run's window. Processed on 07/25, after July's 20th,
// that reaches August 31, with the next run on 08/20.
TEST(ListPeriod, OnTimeRunsListTheFollowingWindowAndLateRunsEveryWindowSkipped)
{
    const ListRunCase cases[] = {
        {"30 days on 2000/04/20", 30, {2000, 4, 20}, {2000, 4, 20}, {2000, 5, 1}, {2000, 5, 31}, {2000, 5, 20}},
        {"30 days in late December", 30, {2000, 12, 20}, {2000, 12, 27}, {2001, 1, 1}, {2001, 1, 31}, {2001, 1, 20}},
        {"7 days on the 1st", 7, {2000, 3, 1}, {2000, 3, 1}, {2000, 3, 8}, {2000, 3, 14}, {2000, 3, 8}},
        {"7 days on the 8th", 7, {2000, 3, 8}, {2000, 3, 8}, {2000, 3, 15}, {2000, 3, 21}, {2000, 3, 15}},
        {"7 days on the 15th of a leap February", 7, {2000, 2, 15}, {2000, 2, 15}, {2000, 2, 22}, {2000, 2, 29}, {2000, 2, 22}},
        {"7 days on 22 December", 7, {2000, 12, 22}, {2000, 12, 22}, {2001, 1, 1}, {2001, 1, 7}, {2001, 1, 1}},
        {"14 days on the 1st", 14, {2000, 4, 1}, {2000, 4, 1}, {2000, 4, 15}, {2000, 4, 30}, {2000, 4, 15}},
        {"14 days on 15 December", 14, {2000, 12, 15}, {2000, 12, 15}, {2001, 1, 1}, {2001, 1, 14}, {2001, 1, 1}},
        {"a hand-edited period counts as 30", 45, {2000, 4, 20}, {2000, 4, 20}, {2000, 5, 1}, {2000, 5, 31}, {2000, 5, 20}},
        // Late runs: from the window the run date was due for up to the one the next run lists.
        {"30 days, two months late", 30, {2000, 4, 20}, {2000, 7, 5}, {2000, 5, 1}, {2000, 7, 31}, {2000, 7, 20}},
        {"30 days, after this month's 20th", 30, {2000, 4, 20}, {2000, 7, 25}, {2000, 5, 1}, {2000, 8, 31}, {2000, 8, 20}},
        {"30 days, a few days late", 30, {2000, 4, 20}, {2000, 5, 3}, {2000, 5, 1}, {2000, 5, 31}, {2000, 5, 20}},
        {"7 days, eight days late", 7, {2000, 3, 8}, {2000, 3, 16}, {2000, 3, 15}, {2000, 3, 31}, {2000, 3, 22}},
        {"14 days, a month late", 14, {2000, 3, 1}, {2000, 4, 2}, {2000, 3, 15}, {2000, 4, 30}, {2000, 4, 15}},
    };
    for (const ListRunCase &c : cases) {
        // Both functions take the same three inputs, so each case checks the window and the next
        // run together.
        const ListPeriod period = listPeriod(c.days, c.runDate, c.today);
        EXPECT_EQ(period.first, c.first) << c.name;
        EXPECT_EQ(period.last, c.last) << c.name;
        EXPECT_EQ(nextRunAfterList(c.days, c.runDate, c.today), c.nextRun) << c.name;
    }
}
