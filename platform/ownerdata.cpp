/*
 * Reads and writes the shop's values in the OwnerData section through Registry, walking one table
 * of value names and member pointers in both directions.
 */
#include "ownerdata.h"

#include "registry.h"

namespace {
const QString kSection = QStringLiteral("OwnerData");
}

const QList<OwnerData::Value> &OwnerData::values()
{
    static const QList<Value> list = {
        {"COMPANY", &OwnerData::company},   {"OWNER", &OwnerData::owner},
        {"POAT_CODE", &OwnerData::postCode}, {"ADDRESS", &OwnerData::address},
        {"TEL", &OwnerData::tel},           {"FAX", &OwnerData::fax},
        {"SEIRI_NO", &OwnerData::seiriNo},  {"SYASEKI_AREA", &OwnerData::syasekiArea},
        {"START_DATE", &OwnerData::startDate},
    };
    return list;
}

QString OwnerData::defaultArea() { return QStringLiteral("西遠"); }

OwnerData OwnerData::read(Defaults defaults)
{
    const Registry registry;
    OwnerData data;
    for (const Value &value : values())
        data.*value.member = registry.readString(kSection, QString::fromLatin1(value.name));
    const QString start = QStringLiteral("START_DATE");
    // This tests existence, not emptiness: a START_DATE saved empty stays empty, and only a
    // missing one becomes today's date.
    if (!registry.valueExists(kSection, start))
        data.startDate = Registry::dateText(QDate::currentDate());
    if (defaults == Defaults::Card && !registry.valueExists(kSection, QStringLiteral("SYASEKI_AREA")))
        data.syasekiArea = defaultArea();
    return data;
}

void OwnerData::write() const
{
    QList<std::pair<QString, QString>> pairs;
    for (const Value &value : values())
        pairs.append({QString::fromLatin1(value.name), this->*value.member});
    // Settled goes in the same batch, so it is set only when the nine values are saved with it.
    pairs.append({QStringLiteral("Settled"), QStringLiteral("1")});
    Registry registry;
    registry.writeStrings(kSection, pairs);
}

bool OwnerData::settled()
{
    // Any non-zero number reads true; a missing value reads false.
    return Registry().readBool(kSection, QStringLiteral("Settled"), false);
}
