#include "shopcarddata.h"

#include "registry.h"

ShopCardData ShopCardData::read()
{
    const Registry registry;
    const QString section = QStringLiteral("OwnerData");
    return {registry.readString(section, QStringLiteral("COMPANY")), registry.readString(section, QStringLiteral("ADDRESS")),
            registry.readString(section, QStringLiteral("SEIRI_NO")),
            registry.readString(section, QStringLiteral("SYASEKI_AREA"))};
}
