#include "application.h"

#include "automatic.h"
#include "automaticform.h"
#include "bikemodule.h"
#include "bikeregistform.h"
#include "bikeprogramparts.h"
#include "commandguard.h"
#include "customerchooser.h"
#include "errors.h"
#include "eventloop.h"
#include "findkform.h"
#include "homestart.h"
#include "hokenform.h"
#include "imageform.h"
#include "formregistration.h"
#include "japanese.h"
#include "jselectform.h"
#include "jyouhouform.h"
#include "kokjyoform.h"
#include "syajyoform.h"
#include "kokyakuform.h"
#include "mainform.h"
#include "messages.h"
#include "ownerform.h"
#include "reading.h"
#include "registry.h"
#include "selectviewform.h"
#include "singleinstance.h"
#include "splashwindow.h"
#include "statusbar.h"
#include "torihikiform.h"
#include "windowregistry.h"

#include <QApplication>
#include <QFileInfo>
#include <QPointer>

#include <memory>

namespace {

// Brings the program's foremost window to the front: the modal window in use, or else the main window.
void bringToFront(QWidget *mainWindow)
{
    QWidget *window = QApplication::activeModalWidget();
    if (!window)
        window = mainWindow;
    if (window->isMinimized())
        window->showNormal();
    window->raise();
    window->activateWindow();
}

// The new-vehicle rule asks for the owner through the customer search window.
class SearchWindowChooser final : public CustomerChooser {
public:
    bool chooseCustomer() override { return windows::open(windows::Window::CustomerSearch); }
};

} // namespace

int runBike(int argc, char *argv[])
{
    useQtEventLoop();
    QApplication app(argc, argv);
    // The title names the message boxes; it is not set as the display name, which the platform would add
    // to every window's caption.
    msg::setDefaultCaption(applicationTitle());
    useJapanese();

    // One instance only: a second start brings the running one to the front and ends.
    SingleInstance instance(QFileInfo(QCoreApplication::applicationFilePath()).fileName());
    if (!instance.acquire()) {
        if (instance.failed())
            msg::error(QStringLiteral("プログラムを起動できません"));
        return 0;
    }

    QPointer<SplashWindow> splash = new SplashWindow;
    splash->showNow();

    HomeStart::standard().run();

    // The long-lived parts: the main window, the customer entry form, the data module and the vehicle
    // card. The data module is constructed first so the others can refer to it; it opens its database
    // and tables after the main window and the entry form exist.
    SearchWindowChooser customerChooser;
    const ModuleReadings moduleReadings; // the import fills empty readings through it
    BikeModule module;
    BikeProgramParts parts(module);
    MainForm mainForm(parts);
    KokyakuForm kokyakuForm(module, &mainForm);
    FormRegistration mainFormSite(module, QStringLiteral("MainForm"), &mainForm,
                                  mainForm.findChild<StatusBar *>(QStringLiteral("StatusBar1")));
    module.setCustomerChooser(&customerChooser);
    BikeRegistForm bikeRegistForm(module, &mainForm);

    // How each window is opened; the windows that are not listed here tell the user they are not
    // available yet.
    const windows::Registration customerEntry(windows::Window::CustomerEntry, [&kokyakuForm](const windows::Request &) {
        kokyakuForm.showCard();
        return true;
    });
    // The customer browser is created on first use and kept until the program ends.
    std::unique_ptr<KokJyoForm> kokJyoForm;
    const windows::Registration customerBrowser(windows::Window::CustomerBrowser, [&](const windows::Request &) {
        if (!kokJyoForm)
            kokJyoForm = std::make_unique<KokJyoForm>(module, &mainForm);
        kokJyoForm->setWindowTitle(KokJyoForm::caption());
        kokJyoForm->showModal();
        return true;
    });
    // The vehicle browser is created on first use and kept. From the main window it shows every
    // vehicle modally; from the customer browser one customer's vehicles, modelessly.
    std::unique_ptr<SyaJyoForm> syaJyoForm;
    const windows::Registration vehicleBrowser(windows::Window::VehicleBrowser, [&](const windows::Request &request) {
        if (!syaJyoForm)
            syaJyoForm = std::make_unique<SyaJyoForm>(module, &mainForm);
        if (request.customerId != 0)
            return syaJyoForm->showCustomer(request.customerId, request.page);
        syaJyoForm->showAll();
        return true;
    });
    // The automatic expiry processing shows its lists in the vehicle browser, which it frees afterwards
    // (it is created again on next use).
    Registry automaticRegistry;
    AutomaticProcessing automatic(module, automaticRegistry, [&](const AutomaticProcessing::ExpiryList &list) {
        if (!syaJyoForm)
            syaJyoForm = std::make_unique<SyaJyoForm>(module, &mainForm);
        syaJyoForm->showExpiryList(list.pageCaption, list.columnTitles);
        syaJyoForm.reset();
    });
    mainForm.setAutomaticProcessing([&automatic] { automatic.run(QDate::currentDate()); });
    // The settings of the automatic processing: a window for one use.
    const windows::Registration automaticSettings(windows::Window::AutomaticSettings, [&mainForm](const windows::Request &) {
        AutomaticForm form(QDate::currentDate(), &mainForm);
        form.exec();
        return true;
    });
    // The customer search: created on first use and kept; it answers whether a customer was chosen.
    std::unique_ptr<FindKForm> findKForm;
    const windows::Registration customerSearch(windows::Window::CustomerSearch, [&](const windows::Request &) {
        if (!findKForm)
            findKForm = std::make_unique<FindKForm>(module, &mainForm);
        return findKForm->chooseCustomer();
    });
    // The trading partners: a window for one use.
    const windows::Registration tradingPartners(windows::Window::TradingPartners, [&](const windows::Request &) {
        TorihikiForm form(module, &mainForm);
        form.exec();
        return true;
    });
    const windows::Registration vehicleCard(windows::Window::VehicleCard, [&bikeRegistForm](const windows::Request &request) {
        return bikeRegistForm.showPage(request);
    });
    // The insurance form lives for one showing, over whichever window opened it.
    const windows::Registration insurance(windows::Window::Insurance, [&module](const windows::Request &) {
        HokenForm form(module, QApplication::activeModalWidget());
        return form.exec() == QDialog::Accepted;
    });
    // The customer card has put IDImageTable on the customer's record; it closes the table afterwards.
    const windows::Registration picture(windows::Window::Picture, [&module, &kokyakuForm](const windows::Request &request) {
        ImageForm form(module, &kokyakuForm);
        form.setCustomerName(request.customerName);
        form.exec();
        return true;
    });
    const windows::Registration ownerCard(windows::Window::OwnerCard, [&module, &mainForm](const windows::Request &) {
        OwnerForm::showModal(module, &mainForm);
        return true;
    });

    // The selection by interest flags: modeless beside the customer browser (its child, so the browser's
    // modality does not block it), freed when it closes; the browser closes it when it hides.
    QPointer<JSelectForm> jSelectForm;
    const windows::Registration flagSelection(
        windows::Window::FlagSelection,
        [&](const windows::Request &) {
            if (!kokJyoForm)
                return false;
            if (!jSelectForm)
                jSelectForm = new JSelectForm(module, *kokJyoForm, kokJyoForm.get());
            jSelectForm->show();
            jSelectForm->raise();
            jSelectForm->activateWindow();
            return true;
        },
        [&](const windows::Request &) {
            if (jSelectForm)
                jSelectForm->close();
        });
    // The predefined selections: modeless beside the browser that opens it (its child, so the browser's
    // modality does not block it), of that browser's mode; a window of the other mode is closed first.
    // Freed when it closes; a browser that hides closes the window of its own mode only.
    QPointer<SelectViewForm> selectViewForm;
    auto selectionMode = [](const windows::Request &request) {
        return request.selectionFor == windows::SelectionFor::Vehicles ? selection::Mode::Vehicles : selection::Mode::Customers;
    };
    const windows::Registration predefinedSelection(
        windows::Window::PredefinedSelection,
        [&](const windows::Request &request) {
            const bool vehicles = selectionMode(request) == selection::Mode::Vehicles;
            if (vehicles ? !syaJyoForm : !kokJyoForm)
                return false;
            SelectionHost &host = vehicles ? static_cast<SelectionHost &>(*syaJyoForm) : *kokJyoForm;
            QWidget *browser = vehicles ? static_cast<QWidget *>(syaJyoForm.get()) : kokJyoForm.get();
            SelectViewForm::showFor(selectViewForm, module, host, selectionMode(request), browser);
            return true;
        },
        [&](const windows::Request &request) { SelectViewForm::closeFor(selectViewForm, selectionMode(request)); });
    // The interest flags of the customer the caller has put into InfoTable: created for each use.
    const windows::Registration interestFlags(windows::Window::InterestFlags, [&](const windows::Request &request) {
        JyouHouForm form(module, QApplication::activeWindow());
        form.setCustomerName(request.customerName);
        form.exec();
        return true;
    });

    const bool sample = startsOnSampleData(QCoreApplication::arguments());
    const bool onSample = runGuarded([&] { module.start(sample); }) && sample;
    if (sample && !onSample) {
        // The sample data is missing or damaged (already reported): carry on with the shop's data.
        runGuarded([&] { module.switchDataSet(QStringLiteral("Vova")); });
    }
    mainForm.showDataSet(onSample);

    QObject::connect(&instance, &SingleInstance::activationRequested, &mainForm, [&] { bringToFront(&mainForm); });
    QObject::connect(&mainForm, &MainForm::closed, &app, &QCoreApplication::quit, Qt::QueuedConnection);

    mainForm.show();
    mainForm.activateWindow();
    if (splash)
        splash->finish();
    return app.exec();
}
