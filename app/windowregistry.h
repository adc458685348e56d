#pragma once

#include <QString>

#include <functional>

// The one way the program opens its browsers, cards and dialogs. Each window's code adds how it is
// opened when the program starts (application.cpp); every caller, the main window as well as a form,
// opens it through here and never includes another window's class. A window that is not in the
// registry tells the user that it is not available in this version.
//
//   windows::add(windows::Window::VehicleCard, [&card](const windows::Request &r) { return card.showPage(r.page); });
//   windows::open(windows::Window::VehicleCard, {windows::VehiclePage::Jiten});
//   windows::close(windows::Window::FlagSelection);   // a modeless window whose owner hides
//   windows::close(windows::Window::PredefinedSelection, request);   // the one of the request's browser
namespace windows {

enum class Window {
    CustomerEntry,        // 顧客入力, for a new customer
    CustomerBrowser,      // 顧客情報
    CustomerSearch,       // the customer search dialog: true when a customer was chosen
    VehicleCard,          // 登録カード on a page
    Insurance,            // 自賠責保険 on the HokenTable record its caller prepared: true when registered or deleted
    VehicleBrowser,       // 車籍情報
    InterestFlags,        // 情報 (the interest flags) for the customer named in the request
    Picture,              // 顧客画像 for the customer named in the request
    OwnerCard,            // 自社登録カード
    TradingPartners,      // 取引先登録カード
    AutomaticSettings,    // 自動処理設定項目
    PredefinedSelection,  // 選択 of the customer or the vehicle browser (modeless)
    FlagSelection,        // 情報選択 of the customer browser (modeless)
};

// The page of the vehicle registration card: moped, bicycle, light and inspected motorcycles; Current
// keeps the page (and record) the card showed last.
enum class VehiclePage { Gen, Jiten, Kentuki, Current };

// Whose predefined selections the selection window offers: the browser that opens it.
enum class SelectionFor { Customers, Vehicles };

struct Request {
    VehiclePage page = VehiclePage::Current;
    QString customerName;
    qint32 customerId = 0; // the customer whose vehicles the vehicle browser shows; 0: none
    SelectionFor selectionFor = SelectionFor::Customers;
};

// Shows the window; returns what the window reports (a search: a customer was chosen), else true.
using Opener = std::function<bool(const Request &request)>;
// Closes the window when it is open (a modeless window whose owner goes); nothing otherwise. The
// request says whose window goes (the selection window closes only for the browser of its mode).
using Closer = std::function<void(const Request &request)>;

// Adds (or replaces) how a window is opened and, for a window that others may close, how it is closed;
// an empty opener removes both.
void add(Window window, Opener opener, Closer closer = {});
bool has(Window window);
// Opens the window; false when it is not registered (after telling the user) or when it reports so.
bool open(Window window, const Request &request = {});
// Closes the window if it is open (for the owner the request names); a window that is not registered
// or cannot be closed is left alone.
void close(Window window, const Request &request = {});
// The window's name in the not-available message.
QString caption(Window window);

// Adds a window for the lifetime of the object and removes it afterwards, so that no opener outlives
// the window it shows.
class Registration {
public:
    Registration(Window window, Opener opener, Closer closer = {});
    ~Registration();
    Registration(const Registration &) = delete;
    Registration &operator=(const Registration &) = delete;

private:
    Window m_window;
};

} // namespace windows
