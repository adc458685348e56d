/*
 * Checks the era-date conversions in both directions. parse turns era-prefixed or two-digit-year
 * text into western text, and parseDate turns the same text into a stored QDate or throws
 * ConversionError. display, yearMonthDisplay and format render a QDate as an era name plus a
 * two-digit era year. Parameterised tables pin single inputs, and a day-by-day loop requires every
 * displayed date to parse back to itself. A second loop compares era and year against ICU's
 * Japanese calendar up to today, and isAcceptedKey is checked for the characters allowed while
 * typing a date.
 */
#include "eradate.h"

#include "errors.h"
#include "qtprinters.h"

#include <unicode/calendar.h>
#include <unicode/gregocal.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>

#include <gtest/gtest.h>

#include <memory>

namespace {

// One input with both of its expected results; a null stored QDate means the input is not a date
// notation and the field is cleared, as the empty and unknown-prefix rows show.
struct ParseCase {
    const char *input;
    const char *parsed;  // what the parse gives
    QDate stored;        // what the field stores (null: cleared)
};

class EraParse : public ::testing::TestWithParam<ParseCase> {};

// Both entry points get the same input, so the western text and the stored date are held to agree;
// the input is streamed on failure to name the row.
TEST_P(EraParse, GivesWesternTextAndDate)
{
    const ParseCase &c = GetParam();
    const QString input = QString::fromUtf8(c.input);
    EXPECT_EQ(eradate::parse(input), QString::fromUtf8(c.parsed)) << c.input;
    EXPECT_EQ(eradate::parseDate(input), c.stored) << c.input;
}

// Era letters work in either case, and a single kanji stands for the full era name. The era year
// is added to the year before the era's first, e.g. H12 gives 1988 + 12 = 2000 and S64 gives 1925
// + 64 = 1989. Zero padding in the month and day of the input is kept in the parsed text.
INSTANTIATE_TEST_SUITE_P(Cases, EraParse, ::testing::Values(
    ParseCase{"H12/3/4", "2000/3/4", QDate(2000, 3, 4)},
    ParseCase{"h12/3/4", "2000/3/4", QDate(2000, 3, 4)},
    ParseCase{"平成12/03/04", "2000/03/04", QDate(2000, 3, 4)},
    ParseCase{"平12/03/04", "2000/03/04", QDate(2000, 3, 4)},
    ParseCase{"S64/1/7", "1989/1/7", QDate(1989, 1, 7)},
    ParseCase{"昭和64/01/07", "1989/01/07", QDate(1989, 1, 7)},
    ParseCase{"H1/1/5", "1989/1/5", QDate(1989, 1, 5)},
    ParseCase{"M45/7/29", "1912/7/29", QDate(1912, 7, 29)},
    ParseCase{"t1/7/30", "1912/7/30", QDate(1912, 7, 30)},
    ParseCase{"大正15/12/24", "1926/12/24", QDate(1926, 12, 24)},
    ParseCase{"明6/1/1", "1873/1/1", QDate(1873, 1, 1)},
    // The current era is accepted in every notation the display can produce.
    ParseCase{"R2/5/1", "2020/5/1", QDate(2020, 5, 1)},
    ParseCase{"r1/5/1", "2019/5/1", QDate(2019, 5, 1)},
    ParseCase{"令和01/05/01", "2019/05/01", QDate(2019, 5, 1)},
    ParseCase{"令7/12/31", "2025/12/31", QDate(2025, 12, 31)},
    // A two-digit western year: 0-19 in this century, 20 and above in the last.
    ParseCase{"05/4/1", "2005/4/1", QDate(2005, 4, 1)},
    ParseCase{"19/4/1", "2019/4/1", QDate(2019, 4, 1)},
    ParseCase{"20/4/1", "1920/4/1", QDate(1920, 4, 1)},
    ParseCase{"99/12/31", "1999/12/31", QDate(1999, 12, 31)},
    ParseCase{"0/1/2", "2000/1/2", QDate(2000, 1, 2)},
    // Three or more digits before the first "/" pass through.
    ParseCase{"2001/4/1", "2001/4/1", QDate(2001, 4, 1)},
    ParseCase{"1868/5/1", "1868/5/1", QDate(1868, 5, 1)},
    // The tail after the year is at most six bytes.
    ParseCase{"H12/03/041", "2000/03/04", QDate(2000, 3, 4)},
    // Not a date notation: the field is cleared.
    ParseCase{"", "", QDate()},
    ParseCase{"Ｈ12/3/4", "", QDate()},
    ParseCase{"X2/5/1", "", QDate()},
    ParseCase{"/12/3", "", QDate()}));

struct FailureCase {
    const char *input;
    const char *message;
};

class EraParseFailure : public ::testing::TestWithParam<FailureCase> {};

// Passes only if parseDate throws ConversionError: a normal return records a failure, and any
// other exception type propagates out of the test.
TEST_P(EraParseFailure, ReportsTheConversionError)
{
    const FailureCase &c = GetParam();
    try {
        eradate::parseDate(QString::fromUtf8(c.input));
        ADD_FAILURE() << "no error for " << c.input;
    } catch (const ConversionError &e) {
        EXPECT_EQ(e.message(), QString::fromUtf8(c.message)) << c.input;
    }
}

// The integer error quotes the text taken as a year, which is empty when there is no slash
// (H120304, 20010401), and a kanji year is rejected as not an integer. The date error quotes the
// converted western text, e.g. H11/2/29 becomes 1999/2/29, which is not a leap day; the x in
// H12/3/x comes back upper-cased.
INSTANTIATE_TEST_SUITE_P(Cases, EraParseFailure, ::testing::Values(
    FailureCase{"H120304", "'' は整数ではありません"},
    FailureCase{"HX/1/1", "'X' は整数ではありません"},
    FailureCase{"平成元/1/8", "'元' は整数ではありません"},
    FailureCase{"1X/1/1", "'1X' は整数ではありません"},
    FailureCase{"20010401", "'' は整数ではありません"},
    FailureCase{"H12/13/1", "'2000/13/1' は日付ではありません"},
    FailureCase{"H11/2/29", "'1999/2/29' は日付ではありません"},
    FailureCase{"2001/4", "'2001/4' は日付ではありません"},
    FailureCase{"H12/3/x", "'2000/3/X' は日付ではありません"}));

// 1989-01-07 is still the older era while 1989-01-08 is year 01 of the next, and 2019-05-01 opens
// the current era. 1868 shows western text, the 1899 dates and the null date show empty, and era
// years are always padded to two digits.
TEST(EraDisplay, FollowsTheCalendarsEraStartDates)
{
    const struct {
        QDate date;
        const char *shown;
    } cases[] = {
        {QDate(2000, 3, 4), "平成12/03/04"},
        {QDate(1989, 1, 7), "昭和64/01/07"},
        {QDate(1989, 1, 5), "昭和64/01/05"},
        {QDate(1989, 1, 8), "平成01/01/08"},
        {QDate(2019, 4, 30), "平成31/04/30"},
        {QDate(2019, 5, 1), "令和01/05/01"},
        {QDate(2024, 2, 29), "令和06/02/29"},
        {QDate(1912, 7, 29), "明治45/07/29"},
        {QDate(1912, 7, 30), "大正01/07/30"},
        {QDate(1926, 12, 25), "昭和01/12/25"},
        {QDate(1869, 1, 1), "明治02/01/01"},
        {QDate(1868, 5, 1), "1868/05/01"},
        {QDate(1899, 12, 30), ""},
        {QDate(1899, 6, 1), ""},
        {QDate(), ""},
    };
    // The ISO date is streamed so a failure names the row.
    for (const auto &c : cases)
        EXPECT_EQ(eradate::display(c.date), QString::fromUtf8(c.shown)) << c.date.toString(Qt::ISODate).toStdString();
}

TEST(EraDisplay, YearAndMonthUseTheSecondOfTheMonth)
{
    EXPECT_EQ(eradate::yearMonthDisplay(QStringLiteral("1993/10")), QStringLiteral("平成05/10"));
    // January 1989 gives year 64 of the older era, because the second of the month falls before
    // the era change on the eighth.
    EXPECT_EQ(eradate::yearMonthDisplay(QStringLiteral("1989/01")), QStringLiteral("昭和64/01"));
    EXPECT_EQ(eradate::yearMonthDisplay(QStringLiteral("2019/5")), QStringLiteral("令和01/05"));
    EXPECT_EQ(eradate::yearMonthDisplay(QString()), QString());
    // Entry of the year and month goes through the ordinary parse.
    EXPECT_EQ(eradate::parse(QStringLiteral("H5/10")), QStringLiteral("1993/10"));
    // Each bad input fails because the appended /02 does not make a date: month 13, an era-form
    // year, or a missing month.
    for (const char *bad : {"1993/13", "平成05/10", "1993"}) {
        try {
            eradate::yearMonthDisplay(QString::fromUtf8(bad));
            ADD_FAILURE() << "no error for " << bad;
        } catch (const ConversionError &e) {
            EXPECT_EQ(e.message(), QStringLiteral("'%1/02' は日付ではありません").arg(QString::fromUtf8(bad)));
        }
    }
}

// Editing a displayed date and posting it again must keep the date, in every era including the current
// one.
TEST(EraDisplay, EveryDisplayedDateParsesBackToItself)
{
    // From 1869 to 2040, past today, so later years of the current era are covered too; ASSERT
    // stops at the first mismatch instead of reporting thousands.
    for (QDate d(1869, 1, 1); d <= QDate(2040, 12, 31); d = d.addDays(1)) {
        if (d.year() == 1899)
            continue; // shown empty: the empty date
        const QString shown = eradate::display(d);
        ASSERT_EQ(eradate::parseDate(shown), d) << shown.toStdString();
    }
}

TEST(EraDisplay, NamesTheSameEraAndYearAsIcusJapaneseCalendar)
{
    // ICU's calendar=japanese locale is the reference: its GGGG era name plus its zero-padded
    // two-digit UCAL_YEAR must equal format with the ggee pattern.
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::TimeZone> utc(icu::TimeZone::createTimeZone("UTC"));
    icu::Locale japanese("ja_JP@calendar=japanese");
    // Both calendars use UTC, so the instant built from the Gregorian fields maps back to the same
    // civil day.
    std::unique_ptr<icu::Calendar> calendar(icu::Calendar::createInstance(*utc, japanese, status));
    icu::SimpleDateFormat eraFormat(icu::UnicodeString("GGGG"), japanese, status);
    ASSERT_TRUE(U_SUCCESS(status)) << u_errorName(status);
    eraFormat.setCalendar(*calendar);
    icu::GregorianCalendar gregorian(*utc, status);
    ASSERT_TRUE(U_SUCCESS(status));

    int checked = 0;
    // The range ends today, so it grows over time; the check below for more than 50,000 days holds
    // once today is past roughly 2009 (50,000 / 365.25 ≈ 137 years after 1873).
    for (QDate d(1873, 1, 1); d <= QDate::currentDate(); d = d.addDays(1)) {
        // clear() drops the fields left from the previous day; ICU months start at zero, and noon
        // keeps the instant well inside the day.
        gregorian.clear();
        gregorian.set(d.year(), d.month() - 1, d.day(), 12, 0);
        const UDate instant = gregorian.getTime(status);
        calendar->setTime(instant, status);
        const int icuYear = calendar->get(UCAL_YEAR, status);
        icu::UnicodeString icuEra;
        eraFormat.format(instant, icuEra);
        ASSERT_TRUE(U_SUCCESS(status));
        // The ICU buffer is UTF-16 and is read straight into a QString; the year is zero-padded to
        // two digits to match ee.
        const QString expected = QString::fromUtf16(reinterpret_cast<const char16_t *>(icuEra.getBuffer()), icuEra.length())
            + QStringLiteral("%1").arg(icuYear, 2, 10, QLatin1Char('0'));
        ASSERT_EQ(eradate::format(d, QStringLiteral("ggee")), expected) << d.toString(Qt::ISODate).toStdString();
        ++checked;
    }
    EXPECT_GT(checked, 50000);
}

TEST(EraKeys, AcceptDigitsSlashAndEraLetters)
{
    // Slash, ASCII digits and the era letters H, M, S, T, R in both cases are accepted; other
    // letters, punctuation, space and a kanji are refused.
    for (QChar c : QStringLiteral("/0123456789HMSTRhmstr"))
        EXPECT_TRUE(eradate::isAcceptedKey(c)) << int(c.unicode());
    for (QChar c : QStringLiteral("-. AaXx平"))
        EXPECT_FALSE(eradate::isAcceptedKey(c)) << int(c.unicode());
}

} // namespace
