#pragma once

#include <QString>

// The maker's web page: the address is the key URL of section GOURL of Vova.INI (the maker's address
// when missing). It opens in the desktop's browser, or else in the browser registered with the system
// (x-www-browser); the address is written back to Vova.INI, so the key exists from then on.
void openWebPage();

QString defaultWebPageAddress();
