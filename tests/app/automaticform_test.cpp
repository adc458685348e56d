/*
 * Tests the automatic-processing settings dialog against a Registry seeded in the fixture, so
 * every test starts from the same switches, periods and run dates for the Syaken, Hoken and
 * HokenDel rows. Each test builds an AutomaticForm for the fixed day kToday and drives its check
 * boxes, period lists and buttons through their object names. After OK or Cancel, the test reads
 * the Registry back to see what was written.
 */
#include "automaticform.h"
#include "biketest.h"
#include "registry.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace {

const QString kAutomatic = QStringLiteral("Automatic");
// Every form gets this fixed day, so dates the form derives from today can be compared with exact
// values.
const QDate kToday(2000, 3, 3);

class AutomaticFormTest : public BikeTest {
protected:
    AutomaticFormTest()
    {
        registry.writeBool(kAutomatic, "SyakenBoolean", true);
        registry.writeInteger(kAutomatic, "SyakenKikan", 14);
        registry.writeDate(kAutomatic, "SyakenKousin", {2000, 3, 15});
        registry.writeBool(kAutomatic, "HokenBoolean", false);
        registry.writeInteger(kAutomatic, "HokenKikan", 7);
        registry.writeDate(kAutomatic, "HokenKousin", {1999, 12, 1});
        // A period that no list entry stands for; the first test expects it to show as the
        // three-month entry.
        registry.writeInteger(kAutomatic, "HokenDelKikan", 45); // edited by hand
        registry.writeDate(kAutomatic, "HokenDelKousin", {2000, 5, 1});
    }

    // Looks a widget up by object name; it returns null when no child of that type has the name.
    template <typename W>
    W *child(AutomaticForm &form, const char *name)
    {
        return form.findChild<W *>(QString::fromLatin1(name));
    }

    Registry registry;
};

} // namespace

TEST_F(AutomaticFormTest, ShowsTheStoredSettingsAndEnablesOkOnlyAfterAChange)
{
    AutomaticForm form(kToday);
    EXPECT_EQ(form.windowTitle(), "自動処理設定項目");
    const struct {
        const char *row;
        bool ticked;
        QString period;
        QString date;
    } rows[] = {
        {"Syaken", true, "２週間", "2000/03/15"},
        {"Hoken", false, "１週間", ""},       // switched off: list disabled, no date
        {"HokenDel", true, "３ヶ月", "2000/05/01"}, // a hand-edited period shows as three months
    };
    // Each row's widgets share the row name as a prefix: CheckBox, ComboBox and DateEdit.
    for (const auto &r : rows) {
        const QString name = QString::fromLatin1(r.row);
        auto *box = form.findChild<QCheckBox *>(name + "CheckBox");
        auto *list = form.findChild<QComboBox *>(name + "ComboBox");
        EXPECT_EQ(box->isChecked(), r.ticked) << r.row;
        // A row's list is enabled exactly when its switch is on.
        EXPECT_EQ(list->isEnabled(), r.ticked) << r.row;
        EXPECT_EQ(list->currentText(), r.period) << r.row;
        EXPECT_EQ(form.findChild<QLineEdit *>(name + "DateEdit")->text(), r.date) << r.row;
    }
    auto *ok = child<QPushButton>(form, "OKButton");
    // OK starts disabled and only becomes enabled once something is changed.
    EXPECT_FALSE(ok->isEnabled());
    auto *hoken = child<QCheckBox>(form, "HokenCheckBox");
    hoken->click();
    EXPECT_TRUE(child<QComboBox>(form, "HokenComboBox")->isEnabled());
    EXPECT_TRUE(ok->isEnabled());
    // Clicking the switch off again disables the list once more.
    hoken->click();
    EXPECT_FALSE(child<QComboBox>(form, "HokenComboBox")->isEnabled());
}

TEST_F(AutomaticFormTest, OkWritesEveryRowAndCancelNothing)
{
    {
        AutomaticForm form(kToday);
        // The form is destroyed at the end of this block, so the Registry checks below see what OK
        // left behind.
        child<QCheckBox>(form, "HokenCheckBox")->click();             // switched on: 7 days from today
        child<QComboBox>(form, "HokenComboBox")->setCurrentIndex(0);   // "１週間"
        auto *removal = child<QComboBox>(form, "HokenDelComboBox");
        removal->setCurrentIndex(2);                                   // "６ヶ月"
        // setCurrentIndex does not emit activated, which Qt sends only for a user's choice, so the
        // test emits it to run the form's handling of a chosen period.
        Q_EMIT removal->activated(2);
        child<QCheckBox>(form, "SyakenCheckBox")->click();             // switched off
        child<QPushButton>(form, "OKButton")->click();
        EXPECT_EQ(form.result(), QDialog::Accepted);
    }
    EXPECT_FALSE(registry.readBool(kAutomatic, "SyakenBoolean", true));
    // Switching Syaken off leaves its stored period of 14 as it was.
    EXPECT_EQ(registry.readInteger(kAutomatic, "SyakenKikan", 0), 14); // only the switch is written
    EXPECT_TRUE(registry.readBool(kAutomatic, "HokenBoolean", false));
    EXPECT_EQ(registry.readInteger(kAutomatic, "HokenKikan", 0), 7);
    EXPECT_EQ(registry.readDate(kAutomatic, "HokenKousin", {}), QDate(2000, 3, 8));
    EXPECT_EQ(registry.readInteger(kAutomatic, "HokenDelKikan", 0), 180);
    // Index 2 is 180 days; from 2000-03-03 that gives 2000-08-30.
    EXPECT_EQ(registry.readDate(kAutomatic, "HokenDelKousin", {}), kToday.addDays(180));
    EXPECT_TRUE(messages.texts().isEmpty());

    {
        AutomaticForm form(kToday);
        child<QCheckBox>(form, "HokenCheckBox")->click();
        // Cancel is expected to write nothing, so HokenBoolean keeps the true written by the OK
        // above.
        child<QPushButton>(form, "CancelButton")->click();
    }
    EXPECT_TRUE(registry.readBool(kAutomatic, "HokenBoolean", false));
}

TEST_F(AutomaticFormTest, AJobThatStaysOnWithItsPeriodKeepsItsPendingRunDate)
{
    // A run date already before kToday stays as it is when the row is left on with the same
    // period.
    registry.writeDate(kAutomatic, "SyakenKousin", {2000, 2, 15}); // due, not yet processed
    AutomaticForm form(kToday);
    child<QCheckBox>(form, "HokenCheckBox")->click();
    child<QPushButton>(form, "OKButton")->click();
    EXPECT_EQ(registry.readDate(kAutomatic, "SyakenKousin", {}), QDate(2000, 2, 15));
    // HokenDelKousin also keeps its stored date, because that row was not touched.
    EXPECT_EQ(registry.readDate(kAutomatic, "HokenDelKousin", {}), QDate(2000, 5, 1));
}
