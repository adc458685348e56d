/*
 * Tests the certificate dialog that the vehicle card's insurance button opens, against a fixture
 * holding two customers, a moped, a motorcycle and two insurers. Each test first registers a
 * callback with whenShown and then clicks the button. The callback drives the dialog while it is
 * on screen: it checks prefilled fields and focus, types values, and presses OK, Delete or Cancel.
 * Once the dialog has gone and clickInsurance returns, the test checks the stored HOKEN rows, the
 * table states, the insurer table and which form is active.
 */
#include "vehicletest.h"

#include "dbcontrols.h"
#include "query.h"

#include <QComboBox>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

// Builds the exact text shown when a required field is empty, with the field's label placed inside
// it. It is used for the dialog's own labels and for the card's vehicle number field.
QString requiredMessage(const QString &label)
{
    return QStringLiteral("項目名 ") + label + QStringLiteral(" が未入力です。登録には必要な項目です、必ずご記入ください。");
}

// A moped "P-1" of customer 1 and a motorcycle "浜松あ12" of customer 2, two insurers.
class HokenFormTest : public VehicleTest {
protected:
    // Seeds the rows every test starts from: customer 1 owns moped P-1 and customer 2 owns the
    // motorcycle. Both vehicle tables are refreshed so that they show the rows inserted directly
    // with SQL.
    HokenFormTest()
    {
        addCustomers(2);
        sql(QStringLiteral("INSERT INTO VOVA (SYARYOU_NO, SYASEKI_NO, SYATAI_NO, ID, TOUROKU_DATE) "
                           "VALUES ('P-1', 'S1', 'AF1', 1, '2020-01-01')"));
        sql(QStringLiteral("INSERT INTO BIGBIKE (SYATAI_NO, SYARYOU_NO, ID, TOUROKU_DATE) "
                           "VALUES ('JH1', '浜松あ12', 2, '2020-01-01')"));
        // Two insurers make the company combo hold exactly two entries, and picking index 1 later
        // is expected to store HC_CODE 2.
        sql(QStringLiteral("INSERT INTO HOKEN_CONP (HC_CODE, H_CONPANY) VALUES (1, '東京海上'), (2, '損保ジャパン')"));
        for (db::Table *t : {module().BikeTable(), module().BigBikeTable()})
            t->refresh();
    }

    // Stores one certificate, JB1, for moped P-1 of customer 1 with insurer 1 and cover ending
    // 2021-04-01. It refreshes the HOKEN table so the dialog opens on that certificate.
    void addPolicy()
    {
        sql(QStringLiteral("INSERT INTO HOKEN (SHOUMEI_NO, SYARYOU_NO, SYATAI_NO, ID, HC_CODE, HOKEN_START, HOKEN_END, CONT_DATE) "
                           "VALUES ('JB1', 'P-1', 'AF1', 1, 1, '2020-04-01', '2021-04-01', '2020-03-25')"));
        module().HokenTable()->refresh();
    }
    // Counts the certificates with a separate query, so the result does not depend on the HOKEN
    // table's cursor or on its link to a vehicle table.
    int policies()
    {
        db::Query count(module().Database1());
        count.setSql(QStringLiteral("SELECT COUNT(*) FROM HOKEN"));
        count.open();
        return count.field(0)->asInteger();
    }
    // Looks a dialog child up by object name and returns null when no child has that name or type.
    template <typename T = QWidget>
    static T *in(QDialog &form, const char *name) { return form.findChild<T *>(QString::fromLatin1(name)); }
    // Clicks the card's insurance button; each test registers its whenShown callback before
    // calling this.
    void clickInsurance() { QTest::mouseClick(child<QPushButton>("HokenButton"), Qt::LeftButton); }
};

// On an empty dialog, each OK press reports only the first required field still empty and keeps
// the dialog open. Filling the fields one at a time therefore walks the four messages in order,
// and the certificate is saved once the company is chosen.
TEST_F(HokenFormTest, ACertificateIsRegisteredOnlyWithItsNumberContractDateAndPeriod)
{
    showCard(windows::VehiclePage::Gen);
    // These checks run while the dialog is shown: the vehicle and owner are copied from the card,
    // and Delete is disabled because there is nothing to delete yet.
    whenShown(QStringLiteral("HokenForm"), [&](QDialog &form) {
        EXPECT_EQ(forms::activeFormName(), QStringLiteral("HokenForm"));
        EXPECT_TRUE(module().HoKenConpTable()->isOpen());
        EXPECT_EQ(in<QLineEdit>(form, "SYARYOU_NO")->text(), QStringLiteral("P-1"));
        EXPECT_EQ(in<QLineEdit>(form, "SYATAI_NO")->text(), QStringLiteral("AF1"));
        EXPECT_EQ(in<QLabel>(form, "NameText")->text(), QStringLiteral("顧客1"));
        EXPECT_FALSE(in(form, "DeleteButton")->isEnabled());
        EXPECT_EQ(focused(), in(form, "SHOUMEI_NO"));
        const struct {
            QString label;
            const char *edit;
            QString typed;
        } required[] = {
            {QStringLiteral("証明書番号　第："), "SHOUMEI_NO", QStringLiteral("JB123")},
            {QStringLiteral("日付："), "CONT_DATE", QStringLiteral("H30/3/25")},
            {QStringLiteral("保 険 期 間 自"), "HOKEN_START", QStringLiteral("H30/4/1")},
            {QStringLiteral("保 険 期 間 至"), "HOKEN_END", QStringLiteral("H31/4/1")},
        };
        // Each pass presses OK with the current field still empty, expects its message and focus
        // on its edit, then types into that edit. After the fourth pass every required field is
        // filled.
        for (const auto &r : required) {
            QTest::mouseClick(in<QPushButton>(form, "OKButton"), Qt::LeftButton);
            EXPECT_EQ(messages.lastText(), requiredMessage(r.label));
            EXPECT_TRUE(form.isVisible());
            EXPECT_EQ(focused(), in(form, r.edit));
            type(r.typed);
        }
        auto *company = in<QComboBox>(form, "HC_CODE");
        ASSERT_EQ(company->count(), 2);
        company->setCurrentIndex(1);
        // setCurrentIndex alone does not emit activated, so the signal is emitted by hand to stand
        // in for a user's choice.
        Q_EMIT company->activated(1);
        QTest::mouseClick(in<QPushButton>(form, "OKButton"), Qt::LeftButton);
    });
    clickInsurance();
    EXPECT_EQ(forms::activeFormName(), QStringLiteral("BikeRegistForm"));
    // After the dialog closes the insurer table is closed again, and HOKEN is back in Browse with
    // the new row as current.
    EXPECT_FALSE(module().HoKenConpTable()->isOpen());
    db::Table *hoken = module().HokenTable();
    EXPECT_EQ(hoken->state(), db::DatasetState::Browse);
    ASSERT_EQ(policies(), 1);
    EXPECT_EQ(hoken->fieldValue("SHOUMEI_NO").toString(), QStringLiteral("JB123"));
    EXPECT_EQ(hoken->fieldValue("SYARYOU_NO").toString(), QStringLiteral("P-1"));
    EXPECT_EQ(hoken->fieldValue("SYATAI_NO").toString(), QStringLiteral("AF1"));
    EXPECT_EQ(hoken->fieldValue("ID").toInt(), 1);
    EXPECT_EQ(hoken->fieldValue("HC_CODE").toInt(), 2);
    // The typed era dates are read back as Gregorian dates: H31/4/1 becomes 2019-04-01 and
    // H30/3/25 becomes 2018-03-25.
    EXPECT_EQ(hoken->fieldValue("HOKEN_END").toDate(), QDate(2019, 4, 1));
    EXPECT_EQ(hoken->fieldValue("CONT_DATE").toDate(), QDate(2018, 3, 25));
    // The card's insurance panel shows the end of cover.
    EXPECT_EQ(child<QLabel>("HokenEndText")->text(), QStringLiteral("平成31/04/01"));
}

// Delete asks up to two questions, and the certificate goes only when both are answered Yes. A No
// at the first question stops before the second, so that case sees one question and one beep.
TEST_F(HokenFormTest, DeletingAsksTwiceAndNoToEitherKeepsTheCertificate)
{
    addPolicy();
    showCard(windows::VehiclePage::Gen);
    const struct {
        QList<msg::Answer> answers;
        bool deleted;
    } cases[] = {
        {{msg::Answer::No}, false},
        {{msg::Answer::Yes, msg::Answer::No}, false},
        {{msg::Answer::Yes, msg::Answer::Yes}, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.answers.size());
        // Clearing the messages makes the texts, beeps and kinds checked below belong only to this
        // case.
        messages.clear();
        whenShown(QStringLiteral("HokenForm"), [&](QDialog &form) {
            EXPECT_TRUE(in(form, "DeleteButton")->isEnabled());
            EXPECT_EQ(in<QLineEdit>(form, "SHOUMEI_NO")->text(), QStringLiteral("JB1"));
            // The answers are queued before Delete is clicked, because the questions appear during
            // the click.
            for (msg::Answer a : c.answers)
                messages.queue(a);
            QTest::mouseClick(in<QPushButton>(form, "DeleteButton"), Qt::LeftButton);
            EXPECT_EQ(form.isVisible(), !c.deleted);
            // When the certificate is kept, the dialog is still open, and Cancel closes it so
            // clickInsurance can return.
            if (form.isVisible())
                QTest::mouseClick(in<QPushButton>(form, "CancelButton"), Qt::LeftButton);
        });
        clickInsurance();
        const QStringList questions = {QStringLiteral("表示しているレコードを削除します、よろしいでしょうか。"),
                                       QStringLiteral("「確認」 レコードを削除します。")};
        // With n answers exactly the first n questions were asked: for one answer only the first
        // question, for two both.
        EXPECT_EQ(messages.texts(), questions.mid(0, c.answers.size()));
        for (const auto &m : messages.messages())
            EXPECT_EQ(m.kind, msg::Kind::Warning);
        EXPECT_EQ(messages.beeps(), QList<msg::Beep>(c.answers.size(), msg::Beep::Error));
        EXPECT_EQ(policies(), c.deleted ? 0 : 1);
    }
    // Every queued answer was used, so no case asked fewer questions than expected.
    EXPECT_EQ(messages.unanswered(), 0);
}

TEST_F(HokenFormTest, CancelAndTheCloseBoxLeaveTheCertificatesAsTheyWere)
{
    // Each combination of new or existing certificate and Cancel button or window close box is
    // tried. The cases without a certificate come first, because the certificate added for the
    // later cases stays.
    const struct {
        bool existing;
        bool closeBox;
    } cases[] = {{false, false}, {false, true}, {true, false}, {true, true}};
    showCard(windows::VehiclePage::Gen);
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << "existing " << c.existing << " close box " << c.closeBox);
        // The certificate is added only once: Cancel keeps it, so the second existing case already
        // counts 1.
        if (c.existing && policies() == 0)
            addPolicy();
        whenShown(QStringLiteral("HokenForm"), [&](QDialog &form) {
            // Text typed into the first field and a new end date are left unsaved. Focus then
            // moves on so the end-date edit has been left before the dialog is closed.
            type(QStringLiteral("X9"));
            focusOn(in(form, "HOKEN_END"));
            in<QLineEdit>(form, "HOKEN_END")->selectAll();
            type(QStringLiteral("H9/9/9"));
            focusOn(in(form, "CONT_DATE"));
            if (c.closeBox)
                form.close();
            else
                QTest::mouseClick(in<QPushButton>(form, "CancelButton"), Qt::LeftButton);
            EXPECT_FALSE(form.isVisible());
        });
        clickInsurance();
        db::Table *hoken = module().HokenTable();
        // Neither the close box nor Cancel leaves HOKEN in an edit state.
        EXPECT_FALSE(hoken->isEditing());
        // Moving the table afterwards posts nothing either.
        hoken->first();
        // The count and, for an existing certificate, its number and end date 2021-04-01 show that
        // the typed X9 and H9/9/9 were not saved.
        EXPECT_EQ(policies(), c.existing ? 1 : 0);
        if (c.existing) {
            EXPECT_EQ(hoken->fieldValue("SHOUMEI_NO").toString(), QStringLiteral("JB1"));
            EXPECT_EQ(hoken->fieldValue("HOKEN_END").toDate(), QDate(2021, 4, 1));
        }
    }
}

// Opened from the motorcycle page, the dialog takes its vehicle and owner from the motorcycle's
// row and customer 2.
TEST_F(HokenFormTest, AMotorcyclesCertificateShowsTheMotorcyclesOwner)
{
    showCard(windows::VehiclePage::Kentuki);
    whenShown(QStringLiteral("HokenForm"), [&](QDialog &form) {
        EXPECT_EQ(in<QLineEdit>(form, "SYARYOU_NO")->text(), QStringLiteral("浜松あ12"));
        EXPECT_EQ(in<QLineEdit>(form, "SYATAI_NO")->text(), QStringLiteral("JH1"));
        EXPECT_EQ(in<QLabel>(form, "NameText")->text(), QStringLiteral("顧客2"));
        EXPECT_EQ(in<QLabel>(form, "Address1Text")->text(), QStringLiteral("浜松市中区元城町2"));
        QTest::mouseClick(in<QPushButton>(form, "CancelButton"), Qt::LeftButton);
    });
    clickInsurance();
    // After the dialog closes, HOKEN stays linked to the motorcycle data source.
    EXPECT_EQ(module().HokenTable()->masterSource(), module().BigBikeDataSource());
}

TEST_F(HokenFormTest, AMotorcycleNumberLongerThanTheCertificatesFieldGetsNoCertificate)
{
    // The certificate keeps 16 bytes of code page 932 and a full-width character takes two: the numbers
    // below have at most 12 characters, well within 16, yet only the first fits.
    const QString refused = QStringLiteral("車両番号が長すぎるため、自賠責保険を登録できません。"
                                           "保険証明書の車両番号は半角16文字（全角8文字）までです。");
    const struct {
        QString number;
        bool fits;
    } cases[] = {
        {QStringLiteral("浜松市中区あ1234"), true},    // 16 bytes
        {QStringLiteral("浜松市中区あ12345"), false},  // 17 bytes
        {QStringLiteral("浜松あ１２３４５６"), false}, // 18 bytes, full-width digits
    };
    showCard(windows::VehiclePage::Kentuki);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.number.toStdString());
        messages.clear();
        // The card is reactivated on each pass, because a dialog or message from the previous pass
        // may have taken activation.
        card().activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&card()));
        focusOn(child("BIG_SYARYOU_NO"));
        // F9 puts the card in edit mode, Ctrl+A selects the field's text, the commit replaces it,
        // and the second F9 stores the number.
        key(Qt::Key_F9);
        key(Qt::Key_A, Qt::ControlModifier);
        // Japanese text arrives from the input method.
        QInputMethodEvent commit;
        commit.setCommitString(c.number);
        QApplication::sendEvent(focused(), &commit);
        key(Qt::Key_F9);
        ASSERT_EQ(module().BigBikeTable()->fieldValue("SYARYOU_NO").toString(), c.number);
        // Only a number that fits reaches the dialog, which then registers a certificate with
        // dates typed into each required field.
        if (c.fits) {
            whenShown(QStringLiteral("HokenForm"), [&](QDialog &form) {
                EXPECT_EQ(in<QLineEdit>(form, "SYARYOU_NO")->text(), c.number);
                const std::pair<const char *, QString> typed[] = {{"SHOUMEI_NO", QStringLiteral("JB9")},
                                                                  {"CONT_DATE", QStringLiteral("H30/3/25")},
                                                                  {"HOKEN_START", QStringLiteral("H29/4/1")},
                                                                  {"HOKEN_END", QStringLiteral("H30/4/1")}};
                for (const auto &[edit, text] : typed) {
                    focusOn(in(form, edit));
                    type(text);
                }
                QTest::mouseClick(in<QPushButton>(form, "OKButton"), Qt::LeftButton);
            });
        } else {
            // A number that is too long must be refused before any dialog appears; the callback
            // records a failure if one does.
            whenShown(QStringLiteral("HokenForm"), [&](QDialog &) { ADD_FAILURE() << "the insurance form was shown"; });
        }
        clickInsurance();
        // A registered certificate is found again by its vehicle: the card shows its end of cover.
        EXPECT_EQ(child<QLabel>("HokenEndText")->text(), c.fits ? QStringLiteral("平成30/04/01") : QString());
        EXPECT_EQ(messages.texts(), c.fits ? QStringList() : QStringList{refused});
        // The count stays 1 on every pass: the first number registers one certificate, and the two
        // longer numbers each add none.
        EXPECT_EQ(policies(), 1);
        EXPECT_FALSE(module().HokenTable()->isEditing());
        EXPECT_FALSE(module().HoKenConpTable()->isOpen());
        EXPECT_EQ(forms::activeFormName(), QStringLiteral("BikeRegistForm"));
    }
}

// Both ways the insurance command can fail leave the card as it was: no dialog, insurers closed,
// no certificate, and the card still active.
TEST_F(HokenFormTest, AFailedInsuranceCommandLeavesEverythingAsItWas)
{
    showCard(windows::VehiclePage::Gen);
    db::Table *hoken = module().HokenTable();
    // The form must not appear in either case; if it does, the test says so and closes it.
    whenShown(QStringLiteral("HokenForm"), [&](QDialog &) { ADD_FAILURE() << "the insurance form was shown"; });

    // A new moped without its register number: posting it first is refused by the data module.
    appendVehicle(module().BikeTable(), 1);
    // A new moped gets a vehicle number but no register number, so the post made before opening
    // insurance is refused.
    focusOn(child("SYARYOU_NO"));
    type(QStringLiteral("P-2"));
    clickInsurance();
    EXPECT_EQ(messages.lastText(), QStringLiteral("車籍番号が未入力です"));
    // The refused moped stays in Insert, and HOKEN keeps its link to the moped data source without
    // starting an edit.
    EXPECT_EQ(module().BikeTable()->state(), db::DatasetState::Insert);
    EXPECT_EQ(forms::activeFormName(), QStringLiteral("BikeRegistForm"));
    EXPECT_FALSE(module().HoKenConpTable()->isOpen());
    EXPECT_EQ(hoken->masterSource(), module().BikeDataSource());
    EXPECT_FALSE(hoken->isEditing());

    // A stored moped without a number has nothing to link a certificate to.
    module().BikeTable()->cancel();
    // Every moped loses its vehicle number, so the stored moped has nothing to link a certificate
    // to.
    sql(QStringLiteral("UPDATE VOVA SET SYARYOU_NO = NULL"));
    module().BikeTable()->refresh();
    messages.clear();
    clickInsurance();
    EXPECT_EQ(messages.lastText(), requiredMessage(QStringLiteral("車両番号")));
    // The required-field message moves focus to the card's vehicle number field.
    EXPECT_EQ(focused(), child("SYARYOU_NO"));
    EXPECT_EQ(policies(), 0);
    EXPECT_FALSE(module().HoKenConpTable()->isOpen());
    EXPECT_EQ(forms::activeFormName(), QStringLiteral("BikeRegistForm"));
}

} // namespace
