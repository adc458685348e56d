/*
 * Tests the vehicle registration card (BikeRegistForm) on its moped (Gen), bicycle (Jiten) and
 * large-bike (Kentuki) pages, using the VehicleTest fixture to show the card, type, press keys and
 * queue message-box answers. Each test sets up customers and rows through sql() or the data
 * module, then opens the card from the customer card, the main window or showCard. It then checks
 * widgets, status panels and the dataset state of the page's table. An answer must be queued
 * before the action that raises its box, and a modal dialog is handled in a whenShown callback
 * registered before whatever opens it.
 */
#include "vehicletest.h"

#include "dbcontrols.h"
#include "dbnavigator.h"
#include "registry.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QFile>
#include <QInputMethodEvent>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QTextBrowser>

namespace {

// Builds the refusal text for an empty required field around the page's caption, so the label
// passed in must match the caption exactly, spacing included, as in "年 月 日".
QString requiredMessage(const QString &label)
{
    return QStringLiteral("項目名 ") + label + QStringLiteral(" が未入力です。登録には必要な項目です、必ずご記入ください。");
}

class BikeRegistFormTest : public VehicleTest {
protected:
    // Any page other than Jiten and Kentuki, Gen included, falls through to BikeTable, so a
    // further page value would be checked against the moped table.
    db::Table *table(windows::VehiclePage page)
    {
        switch (page) {
        case windows::VehiclePage::Jiten: return module().BICYCLETable();
        case windows::VehiclePage::Kentuki: return module().BigBikeTable();
        default: return module().BikeTable();
        }
    }
    // Types the texts into the focused field and the fields after it, moving on with Enter.
    static void typeFields(const QStringList &texts)
    {
        for (int i = 0; i < texts.size(); ++i) {
            // The first text goes into the field that already has the focus, and Return before
            // each later one moves on, so an empty string leaves a field blank, as the Gen case
            // does with its third field.
            if (i > 0)
                key(Qt::Key_Return);
            type(texts[i]);
        }
    }
};

TEST_F(BikeRegistFormTest, EachKindIsRegisteredFromTheCustomerCardForThatCustomer)
{
    // Three customers with ID 2 selected show that the card takes the current customer rather than
    // the first or the last one.
    addCustomers(3);
    // Era dates typed as "h5/10/10" are expected back as QDate(1993, 10, 10), and "h5/10" as the
    // text "1993/10".
    const struct {
        const char *button;
        windows::VehiclePage page;
        const char *sheet;
        const char *firstField;
        const char *ownerName;
        QStringList typed; // lower-case letters: the card stores capitals
        QMap<QString, QVariant> stored;
    } cases[] = {
        {"GenButton", windows::VehiclePage::Gen, "GenTabSheet", "SYARYOU_NO", "GenNameText",
         {"hamamatsu a1", "s-1", "", "h5/10/10"},
         {{"SYARYOU_NO", "HAMAMATSU A1"}, {"SYASEKI_NO", "S-1"}, {"TOUROKU_DATE", QDate(1993, 10, 10)}}},
        {"JitenButton", windows::VehiclePage::Jiten, "JitenTabSheet", "TOUROKU_NO", "JitenNameText",
         {"b-123", "bs1", "h12/3/4"},
         {{"TOUROKU_NO", "B-123"}, {"SYATAI_NO", "BS1"}, {"TOUROKU_DATE", QDate(2000, 3, 4)}}},
        {"KentukiButton", windows::VehiclePage::Kentuki, "KentukiTabSheet", "BIG_SYARYOU_NO", "KentukiNameText",
         {"p45", "h5/10/10", "h5/10", "jh2x"},
         {{"SYARYOU_NO", "P45"}, {"TOUROKU_DATE", QDate(1993, 10, 10)}, {"START_YEAR_MON", "1993/10"}, {"SYATAI_NO", "JH2X"}}},
    };
    customerForm().show();
    module().KokyakuTable()->locate(QStringLiteral("ID"), 2);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.button);
        whenShown(QStringLiteral("BikeRegistForm"), [&](QDialog &) {
            EXPECT_EQ(forms::activeFormName(), QStringLiteral("BikeRegistForm"));
            EXPECT_EQ(child<QTabWidget>("PageControl1")->currentWidget(), child(c.sheet));
            EXPECT_EQ(card().currentTable(), table(c.page));
            EXPECT_EQ(focused(), child(c.firstField));
            EXPECT_EQ(panel(1), QStringLiteral("編集"));
            // The owner box shows the customer while the new record is typed in.
            EXPECT_EQ(child<QLabel>(c.ownerName)->text(), QStringLiteral("顧客2"));
            typeFields(c.typed);
            // F9 posts the new record. The table back in Browse, the edit marker gone from panel 1
            // and "1ﾚｺｰﾄﾞ" in panel 2 together show that the insert went through.
            key(Qt::Key_F9);
            EXPECT_EQ(table(c.page)->state(), db::DatasetState::Browse);
            // The owner box shows the customer the card was opened for.
            EXPECT_EQ(child<QLabel>(c.ownerName)->text(), QStringLiteral("顧客2"));
            EXPECT_EQ(panel(1), QString());
            EXPECT_EQ(panel(2), QStringLiteral("1ﾚｺｰﾄﾞ"));
            QTest::mouseClick(child<QPushButton>("CloseButton"), Qt::LeftButton);
        });
        QTest::mouseClick(customerForm().findChild<QPushButton *>(QString::fromLatin1(c.button)), Qt::LeftButton);
        // Once the card closes it is hidden and the customer form is the active form again.
        EXPECT_FALSE(card().isVisible());
        EXPECT_EQ(forms::activeFormName(), QStringLiteral("KokyakuForm"));
        db::Table *vehicles = table(c.page);
        // ASSERT stops this case before the field reads below if nothing was stored.
        ASSERT_EQ(vehicles->recordCount(), 1);
        // The vehicle's ID field carries the owner's customer key, which is 2 here.
        EXPECT_EQ(vehicles->fieldByName("ID")->asInteger(), 2);
        for (auto it = c.stored.begin(); it != c.stored.end(); ++it)
            EXPECT_EQ(vehicles->fieldValue(it.key()), it.value()) << it.key().toStdString();
    }
    // None of the three registrations raised a message of any kind.
    EXPECT_EQ(messages.texts(), QStringList());
}

TEST_F(BikeRegistFormTest, RequiredFieldsAreRefusedInOrderWithTheFocusOnTheField)
{
    addCustomers(1);
    const struct {
        windows::VehiclePage page;
        QList<std::pair<QString, const char *>> required; // label, edit
    } cases[] = {
        {windows::VehiclePage::Gen, {{"車両番号", "SYARYOU_NO"}, {"年 月 日", "BikeTOUROKU_DATE"}}},
        {windows::VehiclePage::Jiten,
         {{"登録番号", "TOUROKU_NO"}, {"車体番号", "BicycleSYATAI_NO"}, {"年 月 日", "BicycleTOUROKU_DATE"}}},
        {windows::VehiclePage::Kentuki,
         {{"登録番号又は車両番号", "BIG_SYARYOU_NO"}, {"車 台 番 号", "BIG_SYATAI_NO"}, {"登録年月日", "BIG_TOUROKU_DATE"}}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(int(c.page));
        db::Table *vehicles = table(c.page);
        // appendVehicle leaves the page's table in Insert with customer 1 as the owner, so closing
        // the card has an unsaved record to ask about.
        appendVehicle(vehicles, 1);
        showCard(c.page);
        // Closing asks to save; Yes runs the page's checks in order, each refusal keeps the card open.
        for (const auto &[label, edit] : c.required) {
            messages.queue(msg::Answer::Yes);
            // close() runs the same save question as the close button. The queued Yes answers it,
            // and the refusal that follows keeps the record in Insert.
            card().close();
            EXPECT_EQ(messages.lastText(), requiredMessage(label));
            EXPECT_TRUE(card().isVisible());
            EXPECT_EQ(focused(), child(edit));
            EXPECT_EQ(vehicles->state(), db::DatasetState::Insert);
            // Fills the refused field so the next close gets past this check to the next one.
            // Edits whose name contains DATE get an era date and the others get plain text.
            type(QString::fromLatin1(edit).contains(QLatin1String("DATE")) ? QStringLiteral("h5/10/10") : QStringLiteral("x1"));
        }
        if (c.page == windows::VehiclePage::Gen) {
            // The register number is the data module's own requirement: the post is refused with its
            // message and the card stays.
            messages.queue(msg::Answer::Yes);
            card().close();
            EXPECT_EQ(messages.lastText(), QStringLiteral("車籍番号が未入力です"));
            EXPECT_TRUE(card().isVisible());
            EXPECT_EQ(focused(), child("SYASEKI_NO"));
            type(QStringLiteral("s1"));
        }
        // With every field filled, the last Yes posts and closes. A count of 1 shows that the
        // repeated refusals stored nothing extra.
        messages.queue(msg::Answer::Yes);
        card().close();
        EXPECT_FALSE(card().isVisible());
        EXPECT_EQ(vehicles->state(), db::DatasetState::Browse);
        EXPECT_EQ(vehicles->recordCount(), 1);
    }
    // Every queued Yes was used, one per refusal plus the final save.
    EXPECT_EQ(messages.unanswered(), 0);
}

TEST_F(BikeRegistFormTest, AVehicleWithAnEmptyKeyIsNeverPosted)
{
    addCustomers(1);
    // F9 posts with the data module's checks; the key is one of them on every page.
    const struct {
        windows::VehiclePage page;
        const char *keyEdit;
        QString message;
        QList<std::pair<const char *, QString>> filled;
    } cases[] = {
        {windows::VehiclePage::Gen, "SYARYOU_NO", "車両番号が未入力です", {{"SYASEKI_NO", "s1"}, {"BikeTOUROKU_DATE", "h5/1/1"}}},
        {windows::VehiclePage::Jiten, "TOUROKU_NO", "登録番号が未入力です", {{"BicycleSYATAI_NO", "b1"}, {"BicycleTOUROKU_DATE", "h5/1/1"}}},
        {windows::VehiclePage::Kentuki, "BIG_SYARYOU_NO", "車両番号が未入力です",
         {{"BIG_SYATAI_NO", "c1"}, {"BIG_TOUROKU_DATE", "h5/1/1"}}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.keyEdit);
        db::Table *vehicles = table(c.page);
        appendVehicle(vehicles, 1);
        showCard(c.page);
        // Each edit is focused directly rather than reached with Enter, so the key edit is the
        // only one left empty.
        for (const auto &[edit, text] : c.filled) {
            focusOn(child(edit));
            type(text);
        }
        // The refused post returns the focus to the key edit, keeps the table in Insert and stores
        // nothing.
        key(Qt::Key_F9);
        EXPECT_EQ(messages.lastText(), c.message);
        EXPECT_EQ(focused(), child(c.keyEdit));
        EXPECT_EQ(vehicles->state(), db::DatasetState::Insert);
        EXPECT_EQ(vehicles->recordCount(), 0);
        // No to the close question drops the unsaved record, so the count stays at zero.
        messages.queue(msg::Answer::No);
        card().close();
        EXPECT_EQ(vehicles->recordCount(), 0);
    }
}

TEST_F(BikeRegistFormTest, PagesSettleTheirRecordBeforeChangingAndShowTheInsurancePanelForMotorVehicles)
{
    addCustomers(1);
    showCard(windows::VehiclePage::Jiten);
    auto *tabs = child<QTabWidget>("PageControl1");
    // The insurance panel is hidden on the bicycle page and, as the checks below show, visible on
    // both motor pages.
    EXPECT_FALSE(child("HokenPanel")->isVisible());
    EXPECT_EQ(panel(2), QStringLiteral("0ﾚｺｰﾄﾞ"));

    // Outside edit mode a typed key beeps and changes nothing.
    messages.clear();
    type(QStringLiteral("a"));
    EXPECT_EQ(messages.beeps().size(), 1);
    EXPECT_EQ(panel(0), QStringLiteral("編集モードではありません，編集モードにするには Ｆ９を押してください"));
    EXPECT_EQ(child<QLineEdit>("TOUROKU_NO")->text(), QString());

    // In Browse state the page changes without a question, and the card's table, focus and
    // navigator source follow the new page.
    tabs->setCurrentWidget(child("GenTabSheet"));
    EXPECT_TRUE(child("HokenPanel")->isVisible());
    EXPECT_EQ(card().currentTable(), module().BikeTable());
    EXPECT_EQ(focused(), child("SYARYOU_NO"));
    // The navigator follows the page.
    EXPECT_EQ(child<DBNavigator>("DBNavigator1")->dataSource(), module().BikeDataSource());

    // A moped being typed in: leaving asks; Yes with an empty number refuses and stays on the page.
    appendVehicle(module().BikeTable(), 1);
    // The Yes goes through the page's required checks, and the first refusal cancels the tab
    // change.
    messages.queue(msg::Answer::Yes);
    tabs->setCurrentWidget(child("KentukiTabSheet"));
    EXPECT_EQ(messages.lastText(), requiredMessage(QStringLiteral("車両番号")));
    EXPECT_EQ(tabs->currentWidget(), child("GenTabSheet"));
    EXPECT_EQ(focused(), child("SYARYOU_NO"));
    // Cancel stays as well; No drops the record and moves on.
    messages.queue(msg::Answer::Cancel);
    tabs->setCurrentWidget(child("KentukiTabSheet"));
    EXPECT_EQ(tabs->currentWidget(), child("GenTabSheet"));
    EXPECT_EQ(module().BikeTable()->state(), db::DatasetState::Insert);
    messages.queue(msg::Answer::No);
    tabs->setCurrentWidget(child("KentukiTabSheet"));
    // Only No lets the tab change. The dropped record leaves BikeTable in Browse and empty.
    EXPECT_EQ(tabs->currentWidget(), child("KentukiTabSheet"));
    EXPECT_EQ(module().BikeTable()->state(), db::DatasetState::Browse);
    EXPECT_EQ(module().BikeTable()->recordCount(), 0);
    EXPECT_TRUE(child("HokenPanel")->isVisible());
    EXPECT_EQ(focused(), child("BIG_SYARYOU_NO"));
    // The insurance table's master follows the large-bike source once that page is current.
    EXPECT_EQ(module().HokenTable()->masterSource(), module().BigBikeDataSource());
    // Yes, Cancel and No were each used exactly once.
    EXPECT_EQ(messages.unanswered(), 0);
}

TEST_F(BikeRegistFormTest, MakerListsFollowTheGoodsCategoryAndAreRebuiltAfterAMakerChanges)
{
    addCustomers(1);
    // Each row pairs a maker name with its goods category, and M_CODE numbers them 1 to 5 in this
    // order.
    const char *makers[][2] = {{"ホンダ", "バイク"}, {"ブリヂストン", "自転車"}, {"ヤマハ", "バイク"},
                               {"パナソニック", "自転車・電動"}, {"部品屋", "その他"}};
    int code = 0;
    for (const auto &m : makers)
        sql(QStringLiteral("INSERT INTO MAKER (M_CODE, MAKER, AGN_GOODS) VALUES (:C, :M, :G)"),
            {{"C", ++code}, {"M", QString::fromUtf8(m[0])}, {"G", QString::fromUtf8(m[1])}});
    module().MakerTable()->refresh();
    // Another window's view of the makers stays as it was.
    module().MakerTable()->setFilter(QStringLiteral("AGN_GOODS ='その他'"));
    module().MakerTable()->setFiltered(true);

    auto items = [](QComboBox *combo) {
        QStringList list;
        for (int i = 0; i < combo->count(); ++i)
            list.append(combo->itemText(i));
        return list;
    };
    showCard(windows::VehiclePage::Gen);
    auto *bikeMakers = child<QComboBox>("BikeComboBox");
    // The list is empty until the combo gets the focus, which fills it from the maker table.
    EXPECT_EQ(bikeMakers->count(), 0);
    focusOn(bikeMakers);
    // The moped list holds the "バイク" makers in table order plus a final "その他" entry, which is not
    // one of the maker names inserted.
    EXPECT_EQ(items(bikeMakers), (QStringList{"ホンダ", "ヤマハ", "その他"}));
    child<QTabWidget>("PageControl1")->setCurrentWidget(child("JitenTabSheet"));
    auto *bicycleMakers = child<QComboBox>("BicycleComboBox");
    focusOn(bicycleMakers);
    // The bicycle list takes makers whose category is "自転車" or "自転車・電動".
    EXPECT_EQ(items(bicycleMakers), (QStringList{"ブリヂストン", "パナソニック"}));
    // Filling the lists left the maker table's own filter and its one visible record as they were.
    EXPECT_EQ(module().MakerTable()->filter(), QStringLiteral("AGN_GOODS ='その他'"));
    EXPECT_EQ(module().MakerTable()->recordCount(), 1);

    // A posted maker empties every list; the next entry reads the makers again.
    module().MakerTable()->setFiltered(false);
    module().MakerTable()->append();
    module().MakerTable()->fieldByName("MAKER")->setAsString(QStringLiteral("スズキ"));
    module().MakerTable()->fieldByName("AGN_GOODS")->setAsString(QStringLiteral("バイク"));
    module().MakerTable()->post();
    EXPECT_EQ(bikeMakers->count(), 0);
    EXPECT_EQ(bicycleMakers->count(), 0);
    child<QTabWidget>("PageControl1")->setCurrentWidget(child("KentukiTabSheet"));
    auto *bigMakers = child<QComboBox>("BigBikeComboBox");
    focusOn(bigMakers);
    // The new maker is listed after the inserted ones and before "その他", so the list was read again
    // on entry.
    EXPECT_EQ(items(bigMakers), (QStringList{"ホンダ", "ヤマハ", "スズキ", "その他"}));
}

TEST_F(BikeRegistFormTest, TheMakerListDropsOnEntryWhileEditingAndStaysClosedOnceAMakerIsChosen)
{
    addCustomers(1);
    for (const char *maker : {"ホンダ", "ヤマハ"})
        sql(QStringLiteral("INSERT INTO MAKER (MAKER, AGN_GOODS) VALUES (:M, 'バイク')"), {{"M", QString::fromUtf8(maker)}});
    module().MakerTable()->refresh();
    showCard(windows::VehiclePage::Gen);
    appendVehicle(module().BikeTable(), 1);
    auto *makers = child<QComboBox>("BikeComboBox");
    focusOn(makers);
    // The list drops after the focus arrives, not during focusOn, hence the wait of up to 2000 ms.
    ASSERT_TRUE(QTest::qWaitFor([&] { return makers->view()->isVisible(); }, 2000));
    // Down moves from the first maker to the second, and Return picks it and closes the list.
    QTest::keyClick(makers->view(), Qt::Key_Down);
    QTest::keyClick(makers->view(), Qt::Key_Return);
    // The focus coming back from the closed list does not drop it again.
    QTest::qWait(100);
    EXPECT_FALSE(makers->view()->isVisible());
    EXPECT_EQ(makers->currentText(), QStringLiteral("ヤマハ"));
    EXPECT_EQ(focused(), makers);
    // Cancelling leaves BikeTable out of Insert once the test ends.
    module().BikeTable()->cancel();
}

TEST_F(BikeRegistFormTest, TheShopsDataComesFromTheRegistryAndAMissingValueIsEmpty)
{
    Registry registry;
    // Values are written under the OwnerData section, which is where the card reads the shop's
    // data.
    registry.writeString(QStringLiteral("OwnerData"), QStringLiteral("COMPANY"), QStringLiteral("浜松モータース"));
    registry.writeString(QStringLiteral("OwnerData"), QStringLiteral("SYASEKI_AREA"), QStringLiteral("西遠"));
    showCard(windows::VehiclePage::Gen);
    for (const char *name : {"GenCompanyText", "JitenCompanyText"})
        EXPECT_EQ(child<QLabel>(name)->text(), QStringLiteral("浜松モータース"));
    for (const char *name : {"GenSyasekiAreaText", "JitenSyasekiAreaText"})
        EXPECT_EQ(child<QLabel>(name)->text(), QStringLiteral("西遠"));
    // Keys never written, such as SEIRI_NO at this point and the address, show as empty labels.
    EXPECT_EQ(child<QLabel>("GenSeiriNoText")->text(), QString());
    EXPECT_EQ(child<QLabel>("JitenAddressText")->text(), QString());

    // Read again at every activation: the own-company card may have changed them in between.
    card().hide();
    registry.writeString(QStringLiteral("OwnerData"), QStringLiteral("SEIRI_NO"), QStringLiteral("A-17"));
    showCard(windows::VehiclePage::Jiten);
    EXPECT_EQ(child<QLabel>("JitenSeiriNoText")->text(), QStringLiteral("A-17"));

    // Also a change made in the file itself, of the same length.
    card().hide();
    // ReadWrite with seek(0) overwrites the file in place. Because "A-18" has the same byte length
    // as "A-17", the new bytes cover the old content exactly and no truncation is needed.
    QFile file(Registry::storagePath());
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    QByteArray text = file.readAll();
    text.replace("A-17", "A-18");
    ASSERT_TRUE(file.seek(0));
    ASSERT_EQ(file.write(text), text.size());
    file.close();
    showCard(windows::VehiclePage::Jiten);
    EXPECT_EQ(child<QLabel>("JitenSeiriNoText")->text(), QStringLiteral("A-18"));
}

TEST_F(BikeRegistFormTest, AnotherOwnersTextsFillTheCellsWithoutResizingTheCard)
{
    // Owners with a short and the longest address the customer table holds.
    sql(QStringLiteral("INSERT INTO KOKYAKU (ID, NAME, ADDRESS1) VALUES (1, '短', '浜松'), (2, :N, :A)"),
        {{QStringLiteral("N"), QString(16, QChar(0x540D))}, {QStringLiteral("A"), QString(30, QChar(0x4F4F))}});
    // Owner 1 has the short texts and owner 2 the longest ones, so moving between their vehicles
    // swaps short and long texts in the same labels.
    sql(QStringLiteral("INSERT INTO VOVA (SYARYOU_NO, SYASEKI_NO, ID, TOUROKU_DATE) VALUES ('P-1', 'S1', 1, '2020-01-01'), "
                       "('P-2', 'S2', 2, '2020-01-01')"));
    module().KokyakuTable()->refresh();
    module().BikeTable()->refresh();
    showCard(windows::VehiclePage::Gen);
    auto *address = child<QLabel>("GenAddress1Text");
    const QSize cardSize = card().size();
    const QSize hint = address->sizeHint();
    // Going from long to short and back to long checks that the card neither grows nor shrinks.
    for (const char *number : {"P-2", "P-1", "P-2"}) {
        ASSERT_TRUE(module().BikeTable()->locate(QStringLiteral("SYARYOU_NO"), QString::fromLatin1(number)));
        // Processing events lets the label update and any relayout happen before sizes are
        // compared.
        QCoreApplication::processEvents();
        EXPECT_EQ(card().size(), cardSize);
        // An unchanged size hint means the label's requested size does not depend on its text.
        EXPECT_EQ(address->sizeHint(), hint);
    }
    // The cell is wide enough for the whole address.
    EXPECT_EQ(address->text(), QString(30, QChar(0x4F4F)));
    EXPECT_GE(address->contentsRect().width(), address->fontMetrics().horizontalAdvance(address->text()));
}

TEST_F(BikeRegistFormTest, TheCardShownAgainShowsTheVehicleItWasMovedToWhileHidden)
{
    sql(QStringLiteral("INSERT INTO KOKYAKU (ID, NAME, ADDRESS1) VALUES (1, '一郎', '浜松'), (2, '二郎', '磐田市中泉一丁目')"));
    sql(QStringLiteral("INSERT INTO VOVA (SYARYOU_NO, SYASEKI_NO, ID, TOUROKU_DATE) VALUES ('P-1', 'S1', 1, '2020-01-01'), "
                       "('P-2', 'S2', 2, '2020-01-01')"));
    // The two insurance rows differ only in their end date (2025 against 2026), so the end label
    // tells the two vehicles apart.
    sql(QStringLiteral("INSERT INTO HOKEN (SHOUMEI_NO, SYARYOU_NO, ID, HOKEN_START, HOKEN_END, CONT_DATE) VALUES "
                       "('C1', 'P-1', 1, '2024-04-01', '2025-04-01', '2024-03-25'), "
                       "('C2', 'P-2', 2, '2024-04-01', '2026-04-01', '2024-03-25')"));
    module().KokyakuTable()->refresh();
    module().BikeTable()->refresh();
    auto *name = child<QLabel>("GenNameText");
    auto *address = child<QLabel>("GenAddress1Text");
    auto *end = child<QLabel>("HokenEndText");
    auto *number = child<QLineEdit>("SYARYOU_NO");
    QString firstEnd;
    for (const char *vehicle : {"P-1", "P-2", "P-1"}) {
        card().hide();
        QCoreApplication::processEvents();
        // The table moves while the card is hidden, and the next show must display the new current
        // record rather than the one displayed before hiding.
        ASSERT_TRUE(module().BikeTable()->locate(QStringLiteral("SYARYOU_NO"), QString::fromLatin1(vehicle)));
        showCard(windows::VehiclePage::Gen);
        QCoreApplication::processEvents();
        const bool first = QByteArray(vehicle) == "P-1";
        EXPECT_EQ(number->text(), QString::fromLatin1(vehicle));
        EXPECT_EQ(name->text(), first ? QStringLiteral("一郎") : QStringLiteral("二郎"));
        EXPECT_EQ(address->text(), first ? QStringLiteral("浜松") : QStringLiteral("磐田市中泉一丁目"));
        // The end text is captured on the first P-1 pass. The check below then expects the same
        // text on the second P-1 pass and a different one for P-2.
        if (first && firstEnd.isEmpty())
            firstEnd = end->text();
        EXPECT_FALSE(end->text().isEmpty());
        EXPECT_EQ(end->text() == firstEnd, first) << vehicle;
    }
}

TEST_F(BikeRegistFormTest, FirstRegistrationYearMonthIsShownInEraNotationAndAnUnreadableTextAsStored)
{
    addCustomers(1);
    sql(QStringLiteral("INSERT INTO BIGBIKE (SYATAI_NO, SYARYOU_NO, ID, TOUROKU_DATE, START_YEAR_MON) VALUES "
                       "('C1', 'P1', 1, '1993-10-10', '1989/1'), ('C2', 'P2', 1, '1993-10-10', 'H5.10')"));
    module().BigBikeTable()->refresh();
    showCard(windows::VehiclePage::Kentuki);
    auto *yearMonth = child<QLineEdit>("START_YEAR_MON");
    module().BigBikeTable()->first();
    // The stored "1989/1" is shown as era year and month with a zero-padded month, giving
    // "昭和64/01".
    EXPECT_EQ(yearMonth->text(), QStringLiteral("昭和64/01"));
    // F12 brings the second record into view. Its text "H5.10" is not in year/month form, so it is
    // shown as stored and raises no message.
    key(Qt::Key_F12);
    EXPECT_EQ(yearMonth->text(), QStringLiteral("H5.10"));
    EXPECT_EQ(messages.texts(), QStringList());

    // Retyped in era notation it is stored as a year and month.
    key(Qt::Key_F9);
    focusOn(yearMonth);
    yearMonth->selectAll();
    type(QStringLiteral("h5/10"));
    key(Qt::Key_F9);
    // Typing "h5/10" stores "1993/10", which is then displayed again as "平成05/10".
    EXPECT_EQ(module().BigBikeTable()->fieldValue("START_YEAR_MON").toString(), QStringLiteral("1993/10"));
    EXPECT_EQ(yearMonth->text(), QStringLiteral("平成05/10"));
}

TEST_F(BikeRegistFormTest, AVehicleAddedFromTheMainWindowAsksForItsOwnerThroughTheCustomerSearchAndCancelsCleanlyOnNo)
{
    // Without any customer the rule refuses before asking.
    card().selectPage(windows::VehiclePage::Gen);
    whenShown(QStringLiteral("BikeRegistForm"), [&](QDialog &) {
        child<DBNavigator>("DBNavigator1")->click(DBNavigator::Insert);
        // With the customer table empty, Insert is refused with a message, and the table never
        // leaves Browse.
        EXPECT_EQ(messages.lastText(), QStringLiteral("顧客の登録を済ましてから車籍を登録してください"));
        EXPECT_EQ(module().BikeTable()->state(), db::DatasetState::Browse);
        card().close();
    });
    windows::open(windows::Window::VehicleCard);

    addCustomers(3);
    // Customer 3 is made current, and the search form's confirmation names that customer.
    module().KokyakuTable()->locate(QStringLiteral("ID"), 3);
    whenShown(QStringLiteral("BikeRegistForm"), [&](QDialog &) {
        auto *navigator = child<DBNavigator>("DBNavigator1");
        // "No" to the search's confirmation keeps it open; closing it then cancels the new vehicle.
        int searches = 0;
        // The Insert click opens the customer search modally, so this nested callback answers it.
        // After the search is closed, the Insert returns with no record added.
        whenShown(QStringLiteral("FindKForm"), [&](QDialog &search) {
            ++searches;
            messages.queue(msg::Answer::No);
            QTest::mouseClick(search.findChild<QPushButton *>(QStringLiteral("OKButton")), Qt::LeftButton);
            EXPECT_EQ(messages.lastText(), QStringLiteral(" 顧客3 さんで、よろしいでしょうか？。"));
            EXPECT_TRUE(search.isVisible());
            search.close();
        });
        navigator->click(DBNavigator::Insert);
        EXPECT_EQ(searches, 1);
        EXPECT_EQ(module().BikeTable()->state(), db::DatasetState::Browse);
        EXPECT_EQ(module().BikeTable()->recordCount(), 0);
        EXPECT_EQ(panel(1), QString());
        EXPECT_EQ(forms::activeFormName(), QStringLiteral("BikeRegistForm"));

        // "Yes" makes that customer the owner of the new moped.
        whenShown(QStringLiteral("FindKForm"), [&](QDialog &search) {
            ++searches;
            messages.queue(msg::Answer::Yes);
            QTest::mouseClick(search.findChild<QPushButton *>(QStringLiteral("OKButton")), Qt::LeftButton);
        });
        navigator->click(DBNavigator::Insert);
        EXPECT_EQ(searches, 2);
        EXPECT_EQ(module().BikeTable()->state(), db::DatasetState::Insert);
        EXPECT_EQ(module().BikeTable()->fieldByName("ID")->asInteger(), 3);
        // The new moped gets its vehicle type filled in at insert, next to the owner ID taken from
        // the search.
        EXPECT_EQ(module().BikeTable()->fieldByName("SYASYUBETU")->asString(), QStringLiteral("単車型"));
        EXPECT_EQ(child<QLabel>("GenNameText")->text(), QStringLiteral("顧客3"));
        // The card's focus (it is active again once the search has gone).
        EXPECT_EQ(card().focusWidget(), child("SYARYOU_NO"));
        EXPECT_EQ(panel(1), QStringLiteral("編集"));
        // No to the close question drops the new moped, which is why the count below is zero.
        messages.queue(msg::Answer::No);
        card().close();
    });
    // The main window's command keeps the card's last page.
    windows::open(windows::Window::VehicleCard);
    // Reopening from the main window keeps the page from the last visit, here Gen.
    EXPECT_EQ(card().currentPage(), windows::VehiclePage::Gen);
    EXPECT_EQ(module().BikeTable()->recordCount(), 0);
    EXPECT_EQ(messages.unanswered(), 0);
}

TEST_F(BikeRegistFormTest, LettersCommittedByTheInputMethodAreCapitalsAndF1OpensTheHelpOfTheCardAndTheInsurance)
{
    addCustomers(1);
    sql(QStringLiteral("INSERT INTO BIGBIKE (SYATAI_NO, SYARYOU_NO, ID, TOUROKU_DATE) VALUES ('C1', 'P1', 1, '1993-10-10')"));
    module().BigBikeTable()->refresh();
    showCard(windows::VehiclePage::Kentuki);
    key(Qt::Key_F9);
    auto *model = child<QLineEdit>("BIG_SHAMEI");
    focusOn(model);
    // ASCII letters only: full-width ones and kana stay as the input method gave them.
    QInputMethodEvent commit;
    commit.setCommitString(QStringLiteral("cb400 ｓｆ スーパー"));
    // sendEvent delivers the commit synchronously, so the text can be checked at once.
    QApplication::sendEvent(model, &commit);
    EXPECT_EQ(model->text(), QStringLiteral("CB400 ｓｆ スーパー"));
    // Posting shows that the capitalised text is what gets stored, not only what the edit
    // displays.
    key(Qt::Key_F9);
    EXPECT_EQ(module().BigBikeTable()->fieldValue("SHAMEI").toString(), QStringLiteral("CB400 ｓｆ スーパー"));

    // Finds the visible help window, returns the file name of its page and closes it so the next
    // F1 starts fresh. It returns an empty string if no help window is shown.
    auto helpPage = [] {
        for (QWidget *w : QApplication::topLevelWidgets()) {
            if (w->objectName() == QStringLiteral("HelpWindow") && w->isVisible()) {
                const QString page = w->findChild<QTextBrowser *>(QStringLiteral("HelpBrowser"))->source().fileName();
                w->close();
                return page;
            }
        }
        return QString();
    };
    key(Qt::Key_F1);
    EXPECT_EQ(helpPage(), QStringLiteral("bikeregistform.html"));
    // HokenButton opens the insurance form modally, so this callback handles it. F1 there must
    // give the form's own help page, not the card's.
    whenShown(QStringLiteral("HokenForm"), [&](QDialog &form) {
        key(Qt::Key_F1);
        EXPECT_EQ(helpPage(), QStringLiteral("hokenform.html"));
        // After the help window is closed, the form is activated again before its Cancel button is
        // clicked.
        form.activateWindow();
        QTest::mouseClick(form.findChild<QPushButton *>(QStringLiteral("CancelButton")), Qt::LeftButton);
    });
    QTest::mouseClick(child<QPushButton>("HokenButton"), Qt::LeftButton);
    // Neither help window nor the insurance form raised any message.
    EXPECT_EQ(messages.texts(), QStringList());
}

} // namespace
