/*
 * Checks that window placements saved by RegistryPlacement and IniPlacement land under the named
 * key or INI section and come back on restore. A saved normal window stores Maximized as "Nor"
 * together with its Left, Top, Width and Height. A maximised one stores only the flag. Restore
 * keeps the widget's own geometry for any missing value, and the TopLeft variant limits both
 * directions to the position.
 */
#include "biketest.h"
#include "inifile.h"
#include "registry.h"
#include "windowplacement.h"

#include <QWidget>

class PlacementTest : public BikeTest {};

TEST_F(PlacementTest, RegistryKeepsNormalWindowsAndOnlyTheFlagOfMaximisedOnes)
{
    {
        QWidget window;
        window.setGeometry(30, 40, 500, 300);
        RegistryPlacement(QStringLiteral("KokJyoFormWinPlace1")).save(&window);
    }
    const Registry registry;
    EXPECT_EQ(registry.readString("KokJyoFormWinPlace1", "Maximized"), "Nor");
    EXPECT_EQ(registry.readInteger("KokJyoFormWinPlace1", "Width", 0), 500);
    EXPECT_EQ(registry.readInteger("KokJyoFormWinPlace1", "Height", 0), 300);

    QWidget restored;
    restored.resize(100, 100);
    RegistryPlacement(QStringLiteral("KokJyoFormWinPlace1")).restore(&restored);
    EXPECT_EQ(restored.size(), QSize(500, 300));
    // The position is compared with the stored Left and Top, not with 30 and 40. The -1 defaults
    // make a missing value fail the check.
    EXPECT_EQ(restored.pos(), QPoint(registry.readInteger("KokJyoFormWinPlace1", "Left", -1),
                                     registry.readInteger("KokJyoFormWinPlace1", "Top", -1)));

    // A maximised window writes only the flag: the last normal values stay as they were.
    Registry writer;
    // 777 is planted before the maximised save, so the test can see that Width is left alone.
    writer.writeInteger("KokJyoFormWinPlace1", "Width", 777);
    QWidget maximised;
    maximised.setWindowState(Qt::WindowMaximized);
    RegistryPlacement(QStringLiteral("KokJyoFormWinPlace1")).save(&maximised);
    EXPECT_EQ(registry.readString("KokJyoFormWinPlace1", "Maximized"), "Max");
    EXPECT_EQ(registry.readInteger("KokJyoFormWinPlace1", "Width", 0), 777);

    QWidget again;
    RegistryPlacement(QStringLiteral("KokJyoFormWinPlace1")).restore(&again);
    // Restore turns the stored flag back into the maximised state.
    EXPECT_TRUE(again.windowState() & Qt::WindowMaximized);
}

TEST_F(PlacementTest, MissingValuesKeepTheDesignAndTopLeftOnlyLeavesTheSize)
{
    Registry registry;
    // Only Left and Width exist under Pos, so Top and Height must come from the widget.
    registry.writeInteger("Pos", "Left", 12);
    registry.writeInteger("Pos", "Width", 640);
    QWidget window;
    window.setGeometry(5, 6, 200, 150);
    RegistryPlacement(QStringLiteral("Pos")).restore(&window);
    EXPECT_EQ(window.x(), 12);
    // Width 640 comes from the store and height 150 from the design, giving 640x150.
    EXPECT_EQ(window.size(), QSize(640, 150));

    QWidget fixed;
    fixed.setGeometry(5, 6, 200, 150);
    // TopLeft ignores the stored Width 640, so the size stays 200x150 while x becomes 12.
    RegistryPlacement(QStringLiteral("Pos"), RegistryPlacement::Values::TopLeft).restore(&fixed);
    EXPECT_EQ(fixed.x(), 12);
    EXPECT_EQ(fixed.size(), QSize(200, 150));
    // Saving with TopLeft writes Left but neither Width nor the Maximized flag.
    RegistryPlacement(QStringLiteral("Fixed"), RegistryPlacement::Values::TopLeft).save(&fixed);
    EXPECT_TRUE(registry.valueExists("Fixed", "Left"));
    EXPECT_FALSE(registry.valueExists("Fixed", "Width"));
    EXPECT_FALSE(registry.valueExists("Fixed", "Maximized"));
}

TEST_F(PlacementTest, IniSectionRoundTrips)
{
    // IniPlacement takes no file name. The test expects it to write Vova.INI under the test home
    // and reads that file back with IniFile.
    const QString ini = homePath("Vova.INI");
    {
        QWidget window;
        window.setGeometry(50, 60, 420, 310);
        IniPlacement(QStringLiteral("HokenForm")).save(&window);
    }
    const IniFile file(ini);
    EXPECT_EQ(file.readInteger("HokenForm", "Width", 0), 420);
    EXPECT_EQ(file.readInteger("HokenForm", "Height", 0), 310);
    QWidget restored;
    IniPlacement(QStringLiteral("HokenForm")).restore(&restored);
    EXPECT_EQ(restored.size(), QSize(420, 310));
    EXPECT_EQ(restored.x(), file.readInteger("HokenForm", "Left", -1));
}
