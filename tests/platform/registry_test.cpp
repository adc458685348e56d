#include "biketest.h"
#include "registry.h"

#include <QFile>

class RegistryTest : public BikeTest {};

TEST_F(RegistryTest, ReadsTypedValuesWithDefaults)
{
    Registry reg;
    reg.writeString("Automatic", "SyakenKikan", "0x1E");
    reg.writeString("Automatic", "Junk", "3O");
    reg.writeString("Automatic", "Neg", "-2");
    EXPECT_EQ(reg.readInteger("Automatic", "SyakenKikan", 0), 30);
    EXPECT_EQ(reg.readInteger("Automatic", "Junk", 14), 14);
    EXPECT_EQ(reg.readInteger("Automatic", "Missing", 7), 7);
    EXPECT_TRUE(reg.readBool("Automatic", "Neg", false));      // any non-zero number is true
    EXPECT_TRUE(reg.readBool("Automatic", "SyakenKikan", false));
    EXPECT_FALSE(reg.readBool("Automatic", "Junk", false));    // junk gives the default
    EXPECT_TRUE(reg.readBool("Automatic", "Junk", true));

    reg.writeBool("Automatic", "HokenBoolean", false);
    EXPECT_EQ(reg.readString("Automatic", "HokenBoolean"), "0");
    EXPECT_FALSE(reg.readBool("Automatic", "HokenBoolean", true));
}

TEST_F(RegistryTest, StoresDatesAsYearMonthDayText)
{
    Registry reg;
    reg.writeDate("Automatic", "SyakenKousin", QDate(2000, 3, 8));
    EXPECT_EQ(reg.readString("Automatic", "SyakenKousin"), "2000/03/08");
    EXPECT_EQ(reg.readDate("Automatic", "SyakenKousin", {}), QDate(2000, 3, 8));
    reg.writeString("Automatic", "Bad", "2000/13/40");
    EXPECT_EQ(reg.readDate("Automatic", "Bad", QDate(2001, 1, 1)), QDate(2001, 1, 1));
}

TEST_F(RegistryTest, SectionsAreSharedByEveryObjectAndLiveInTheUserConfiguration)
{
    Registry held;
    EXPECT_FALSE(held.sectionExists("Automatic"));
    Registry other;
    other.writeInteger("automatic", "HokenKikan", 14);
    EXPECT_TRUE(held.sectionExists("Automatic"));
    EXPECT_EQ(held.readInteger("AUTOMATIC", "hokenkikan", 0), 14);
    EXPECT_TRUE(Registry::storagePath().startsWith(homePath(".config")));
    EXPECT_TRUE(QFile::exists(Registry::storagePath()));
    other.eraseSection("Automatic");
    EXPECT_FALSE(held.sectionExists("Automatic"));
}
