#pragma once

#include "bikemodule.h"
#include "bikeregistform.h"
#include "customerchooser.h"
#include "datatest.h"
#include "findkform.h"
#include "formsite.h"
#include "hokenform.h"
#include "kokyakuform.h"
#include "statusbar.h"
#include "windowregistry.h"

#include "field.h"
#include "table.h"

#include <QApplication>
#include <QDialog>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>
#include <optional>

// The vehicle card and the insurance form on the shop's empty tables, opened the way the program opens
// them: the card through the window registry and shown modally, the insurance form created for one
// showing. Steps that drive a modal window are queued with whenShown() before the command that opens it.
class VehicleTest : public DataTest {
protected:
    VehicleTest()
    {
        module().setCustomerChooser(&m_chooser);
        m_card = std::make_unique<BikeRegistForm>(module());
        m_registrations.push_back(std::make_unique<windows::Registration>(
            windows::Window::VehicleCard, [this](const windows::Request &request) { return m_card->showPage(request); }));
        m_registrations.push_back(std::make_unique<windows::Registration>(
            windows::Window::Insurance, [this](const windows::Request &) {
                HokenForm form(module(), QApplication::activeModalWidget());
                return form.exec() == QDialog::Accepted;
            }));
        // The customer search as the program registers it: created on first use and kept.
        m_registrations.push_back(std::make_unique<windows::Registration>(
            windows::Window::CustomerSearch, [this](const windows::Request &) {
                if (!m_customerSearch)
                    m_customerSearch = std::make_unique<FindKForm>(module());
                return m_customerSearch->chooseCustomer();
            }));
    }
    ~VehicleTest() override
    {
        m_registrations.clear();
        module().setCustomerChooser(nullptr);
        m_customerSearch.reset();
        m_customerForm.reset();
        m_card.reset();
    }

    BikeRegistForm &card() { return *m_card; }
    KokyakuForm &customerForm()
    {
        if (!m_customerForm)
            m_customerForm = std::make_unique<KokyakuForm>(module());
        return *m_customerForm;
    }
    template <typename T = QWidget>
    T *child(const char *name) { return m_card->findChild<T *>(QString::fromLatin1(name)); }
    QString panel(int n) { return child<StatusBar>("StatusBar1")->panelText(n); }

    static QWidget *focused() { return QApplication::focusWidget(); }
    static void key(Qt::Key k, Qt::KeyboardModifiers mods = Qt::NoModifier) { QTest::keyClick(focused(), k, mods); }
    static void type(const QString &text) { QTest::keyClicks(focused(), text); }
    static void focusOn(QWidget *control)
    {
        control->setFocus(Qt::OtherFocusReason);
        QCoreApplication::processEvents();
    }

    // Customers 1..count named 顧客1.. with an address.
    void addCustomers(int count)
    {
        for (int id = 1; id <= count; ++id)
            sql(QStringLiteral("INSERT INTO KOKYAKU (ID, NAME, ADDRESS1, TEL) VALUES (:ID, :N, :A, '053-000-000')"),
                {{QStringLiteral("ID"), id}, {QStringLiteral("N"), QStringLiteral("顧客%1").arg(id)},
                 {QStringLiteral("A"), QStringLiteral("浜松市中区元城町%1").arg(id)}});
        module().KokyakuTable()->refresh();
    }

    // Shows the card without its modal loop (as a caller would after selecting the page), active and set up.
    void showCard(windows::VehiclePage page)
    {
        card().selectPage(page);
        card().show();
        card().activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&card()));
    }

    // A new record on the page's table, as the customer card appends one for its customer.
    void appendVehicle(db::Table *table, int customerId)
    {
        const forms::ActiveFormScope scope(QStringLiteral("KokyakuForm"));
        table->append();
        table->fieldByName(QStringLiteral("ID"))->setAsInteger(customerId);
    }

    // Runs the steps once the top-level window of that name is on screen (inside its modal loop). The
    // window is closed afterwards in any case, so that a failed step never leaves the test waiting.
    void whenShown(const QString &objectName, std::function<void(QDialog &)> steps)
    {
        auto *timer = new QTimer(&m_timers);
        timer->setInterval(10);
        QObject::connect(timer, &QTimer::timeout, timer, [timer, objectName, steps] {
            QDialog *dialog = nullptr;
            for (QWidget *w : QApplication::topLevelWidgets()) {
                if (w->objectName() == objectName && w->isVisible())
                    dialog = qobject_cast<QDialog *>(w);
            }
            if (!dialog)
                return;
            timer->stop();
            timer->deleteLater();
            dialog->activateWindow();
            EXPECT_TRUE(QTest::qWaitForWindowActive(dialog));
            steps(*dialog);
            if (dialog->isVisible()) {
                ADD_FAILURE() << objectName.toStdString() << " was left open";
                dialog->done(QDialog::Rejected);
            }
        });
        timer->start();
    }

private:
    // The new-vehicle rule asks the customer search window, as the program's chooser does.
    class SearchWindowChooser final : public CustomerChooser {
    public:
        bool chooseCustomer() override { return windows::open(windows::Window::CustomerSearch); }
    };

    QObject m_timers; // the pending whenShown() steps end with the test
    SearchWindowChooser m_chooser;
    std::unique_ptr<BikeRegistForm> m_card;
    std::unique_ptr<KokyakuForm> m_customerForm;
    std::unique_ptr<FindKForm> m_customerSearch;
    std::vector<std::unique_ptr<windows::Registration>> m_registrations;
};
