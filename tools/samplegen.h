#pragma once

#include "shopdatabase.h"

#include <QDate>
#include <QList>
#include <QString>

// The sample shop behind the alias "DadaVira": a believable customer base of a motorcycle and bicycle
// shop in Hamamatsu, generated deterministically: the same options give the same records.
namespace sample {

struct Options {
    QDate today = QDate::currentDate(); // expiry dates are spread over the months after this day
    int customers = 300;
    quint64 seed = 0x5EED2000ULL;
};

struct Summary {
    int customers = 0;
    int familyMembers = 0;
    int mopeds = 0;
    int bicycles = 0;
    int motorcycles = 0;
    int policies = 0;
    int makers = 0;
    int insurers = 0;
    int flags = 0;
};

// Writes the sample shop as a new database into the folder (replacing one that is there). Addresses and
// postal codes come from the dictionary records (those of Hamamatsu when there are enough), or from a
// short built-in list when the dictionary is empty.
Summary generate(const QString &folder, const QList<shopdata::ZipRecord> &dictionary, const Options &options = {});

} // namespace sample
