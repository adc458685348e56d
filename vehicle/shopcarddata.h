#pragma once

#include <QString>

// The shop's own data that the vehicle card prints in its seller and reference boxes, from the
// registry section OwnerData (written by the own-company card). A missing value reads as an empty text.
struct ShopCardData {
    QString company;     // COMPANY: seller box, first line
    QString address;     // ADDRESS: seller box, second line
    QString seiriNo;     // SEIRI_NO: reference number box
    QString syasekiArea; // SYASEKI_AREA: printed in front of the register number

    static ShopCardData read();
};
