#pragma once

#include <QList>
#include <QString>

// The shop's own data in the registry section OwnerData of \Software\Vova: written by the own-company
// card, read by the vehicle card (name, address, register number, association branch) and the data
// explorer (every value). All values are strings exactly as typed.
//
//   const OwnerData shop = OwnerData::read();
//   sellerLine->setText(shop.company);
struct OwnerData {
    QString company;     // COMPANY
    QString owner;       // OWNER
    QString postCode;    // POAT_CODE, "430-0946"
    QString address;     // ADDRESS
    QString tel;         // TEL
    QString fax;         // FAX
    QString seiriNo;     // SEIRI_NO
    QString syasekiArea; // SYASEKI_AREA
    QString startDate;   // START_DATE, "yyyy/mm/dd" as typed

    // The nine values in the order of the registry, with their value names.
    struct Value {
        const char *name;
        QString OwnerData::*member;
    };
    static const QList<Value> &values();

    // The association branch the own-company card offers while none is registered.
    static QString defaultArea();

    enum class Defaults {
        Readers, // a missing value is empty, a missing START_DATE today
        Card,    // the same, and a missing SYASEKI_AREA is defaultArea()
    };
    // Reads the section; throws AppError when the registry cannot be read (once, see Registry).
    static OwnerData read(Defaults defaults = Defaults::Readers);
    // Writes the nine values and Settled = "1" in one save. Throws AppError when it fails; then nothing
    // was written.
    void write() const;
    // Settled: the card has been saved at least once.
    static bool settled();
};
