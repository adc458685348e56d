/*
 * Checks that useJapanese makes Qt speak Japanese even when the system locale is C. The fixture
 * remembers the default locale, lets each test install the translator, and then removes and
 * deletes the translator and restores the locale, so the tests do not leak into each other. One
 * test checks dialog button texts and the short date format; the other opens a DatePicker's
 * calendar and reads its month button and day header.
 */
#include "datepicker.h"
#include "japanese.h"

#include <QCalendarWidget>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QLocale>
#include <QMenu>
#include <QPushButton>
#include <QTableView>
#include <QToolButton>
#include <QTranslator>

#include <gtest/gtest.h>

namespace {

// ctest runs these tests with LC_ALL=C.UTF-8: the program must not depend on the system's locale to
// speak Japanese.
class JapaneseLocale : public ::testing::Test {
protected:
    JapaneseLocale()
        : m_before(QLocale())
    {
    }
    ~JapaneseLocale() override
    {
        // install may leave this null when Qt's translations are missing, so it is only removed
        // when present.
        if (m_translator) {
            QCoreApplication::removeTranslator(m_translator);
            delete m_translator;
        }
        QLocale::setDefault(m_before);
    }
    // Sets the translator and the Japanese default locale.
    void install() { m_translator = useJapanese(); }

    QTranslator *m_translator = nullptr;

private:
    QLocale m_before;
};

TEST_F(JapaneseLocale, EveryWidgetAndQtsOwnTextsAreJapanese)
{
    if (qgetenv("LC_ALL") == "C.UTF-8") {
        // Proves that the Japanese seen below does not come from the environment.
        EXPECT_EQ(QLocale::system().language(), QLocale::C);
    }
    install();
    ASSERT_NE(m_translator, nullptr) << "Qt's Japanese translations (qt6-translations-l10n) are missing";
    EXPECT_EQ(QLocale().language(), QLocale::Japanese);
    // The Japanese short date format is year/month/day with two-digit month and day.
    EXPECT_EQ(QLocale().toString(QDate(2026, 12, 13), QLocale::ShortFormat), QStringLiteral("2026/12/13"));

    QDialogButtonBox buttons(QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Save);
    EXPECT_EQ(buttons.locale().language(), QLocale::Japanese);
    EXPECT_EQ(buttons.button(QDialogButtonBox::Cancel)->text(), QStringLiteral("キャンセル"));
    EXPECT_EQ(buttons.button(QDialogButtonBox::Save)->text(), QStringLiteral("保存"));
}

TEST_F(JapaneseLocale, CalendarShowsJapaneseMonthAndDayNamesOnItsDate)
{
    install();
    DatePicker picker;
    picker.setDate(QDate(2020, 1, 15));
    // Popping the menu up makes the calendar live, so its internal widgets can be found.
    picker.menu()->popup(QPoint(0, 0));
    QCalendarWidget *calendar = picker.calendar();
    EXPECT_EQ(calendar->yearShown(), 2020);
    EXPECT_EQ(calendar->monthShown(), 1);
    // Finds the month button through Qt's internal object name for it.
    auto *month = calendar->findChild<QToolButton *>(QStringLiteral("qt_calendar_monthbutton"));
    ASSERT_NE(month, nullptr);
    EXPECT_EQ(month->text(), QStringLiteral("1月"));

    // The header row of the day grid: 日 月 火 水 木 金 土 (the week starts on Sunday in Japan).
    auto *days = calendar->findChild<QTableView *>(QStringLiteral("qt_calendar_calendarview"));
    ASSERT_NE(days, nullptr);
    QStringList header;
    // Row 0 of the calendar model is the row of weekday names.
    for (int column = 0; column < days->model()->columnCount(); ++column)
        header << days->model()->index(0, column).data().toString();
    EXPECT_EQ(header.join(QLatin1Char(' ')), QStringLiteral("日 月 火 水 木 金 土"));
    // Hides the popup so that it does not outlive the test.
    picker.menu()->hide();
}

} // namespace
