/*
 * Keeps one registered std::function for each window in a function-local static. Each show
 * function calls its function when one is set. Otherwise it tells the user the window is not
 * available and returns false.
 */
#include "customerwindows.h"

#include "messages.h"

namespace customerwindows {

namespace {

struct Windows {
    VehicleCard vehicleCard;
    NamedWindow interestFlags;
    NamedWindow picture;
};

Windows &windows()
{
    // Built on first use; the functions stay empty until a window registers itself.
    static Windows registered;
    return registered;
}

void tellNotAvailable(const QString &windowName)
{
    msg::info(QStringLiteral("「%1」の画面は、このバージョンではまだ使用できません。").arg(windowName));
}

} // namespace

void setVehicleCard(VehicleCard show) { windows().vehicleCard = std::move(show); }
void setInterestFlags(NamedWindow show) { windows().interestFlags = std::move(show); }
void setPicture(NamedWindow show) { windows().picture = std::move(show); }

bool hasVehicleCard() { return bool(windows().vehicleCard); }
bool hasInterestFlags() { return bool(windows().interestFlags); }
bool hasPicture() { return bool(windows().picture); }

bool showVehicleCard(VehiclePage page)
{
    // An empty std::function converts to false, the same test the has functions make.
    if (!windows().vehicleCard) {
        tellNotAvailable(QStringLiteral("登録カード"));
        return false;
    }
    windows().vehicleCard(page);
    return true;
}

bool showInterestFlags(const QString &customerName)
{
    if (!windows().interestFlags) {
        tellNotAvailable(QStringLiteral("顧客情報入力"));
        return false;
    }
    windows().interestFlags(customerName);
    return true;
}

bool showPicture(const QString &customerName)
{
    if (!windows().picture) {
        tellNotAvailable(QStringLiteral("顧客画像"));
        return false;
    }
    windows().picture(customerName);
    return true;
}

} // namespace customerwindows
