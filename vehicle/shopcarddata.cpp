#include "shopcarddata.h"

#include "ownerdata.h"

ShopCardData ShopCardData::read()
{
    const OwnerData shop = OwnerData::read();
    return {shop.company, shop.address, shop.seiriNo, shop.syasekiArea};
}
