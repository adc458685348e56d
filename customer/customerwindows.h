#pragma once

#include <QString>

#include <functional>

// The windows the customer entry form leads to: the vehicle registration card, the interest flags and
// the customer picture. Each of them registers how it is shown when it exists; until then the form
// tells the user that the window is not available yet.
namespace customerwindows {

// The page of the vehicle registration card: moped, bicycle, light and inspected motorcycles.
enum class VehiclePage { Gen, Jiten, Kentuki };

// Selects the page (GenTabSheet, JitenTabSheet, KentukiTabSheet) and shows BikeRegistForm modally.
using VehicleCard = std::function<void(VehiclePage page)>;
// Creates the window, sets its name label to the customer's name, shows it modally and releases it.
using NamedWindow = std::function<void(const QString &customerName)>;

void setVehicleCard(VehicleCard show);
void setInterestFlags(NamedWindow show);
void setPicture(NamedWindow show);

bool hasVehicleCard();
bool hasInterestFlags();
bool hasPicture();

// Show the window; false (after telling the user) when it does not exist yet.
bool showVehicleCard(VehiclePage page);
bool showInterestFlags(const QString &customerName);
bool showPicture(const QString &customerName);

} // namespace customerwindows
