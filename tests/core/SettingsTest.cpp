/*
 * Writes raw texts into a ConfigStore and reads them back through the typed helpers, which turn
 * them into port numbers, a house code or coordinates. Bad text ends in a default or in no value,
 * depending on the setting, and the tables pin down which. The placement and directory tests need
 * no store: they pass strings straight to the parsing functions.
 */
#include "core/ConfigKeys.h"
#include "core/Settings.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

namespace lumora {
namespace {

TEST(Settings, InterfaceValues)
{
    testing::TempDir dir;
    auto config = ConfigStore::x10Ini();
    EXPECT_FALSE(configuredComPort(config)) << "absent: demo mode";
    struct PortCase {
        const char* value;
        std::optional<int> port;
    };
    // Ports count from zero, so "COM4:" is 3. Text in lower case or without the colon falls back
    // to port 0; an empty value means no port, like an absent one.
    for (const auto& c : {PortCase{"COM1:", 0}, PortCase{"COM4:", 3}, PortCase{"com2:", 0}, PortCase{"COM2", 0},
                          PortCase{"", std::nullopt}}) {
        EXPECT_TRUE(config.writeString(SEC_INTERFACE, KEY_PORT, std::string_view(c.value)));
        EXPECT_EQ(configuredComPort(config), c.port) << c.value;
    }
    struct BaseCase {
        const char* value;
        HouseCode house;
    };
    // The first letter decides, so "Plenty" is P, house 15. Letters past P and lower case ones
    // give house 0.
    for (const auto& c : {BaseCase{"C", 2}, BaseCase{"Plenty", 15}, BaseCase{"Q", 0}, BaseCase{"b", 0}}) {
        EXPECT_TRUE(config.writeString(SEC_INTERFACE, KEY_BASE, std::string_view(c.value)));
        EXPECT_EQ(configuredBaseHouse(config), c.house) << c.value;
    }
    struct PlixCase {
        const char* value;
        std::optional<int> port;
    };
    // Unlike the COM setting, unusable text gives no port here instead of the first one.
    for (const auto& c :
         {PlixCase{"LPT1:", 0}, PlixCase{"LPT3:", 2}, PlixCase{"LPT4:", std::nullopt}, PlixCase{"LPT", std::nullopt}}) {
        EXPECT_TRUE(config.writeString(SEC_INTERFACE, KEY_PLIX, std::string_view(c.value)));
        EXPECT_EQ(configuredPlixPort(config), c.port) << c.value;
    }
}

TEST(Settings, LatitudeAndLongitudeTakeTheirDefaultsForZero)
{
    testing::TempDir dir;
    auto config = ConfigStore::x10Ini();
    EXPECT_EQ(configuredLatitude(config), 41);
    EXPECT_EQ(configuredLongitude(config), 74);
    // A stored zero is treated like a missing value, so latitude 0 cannot be configured; negative
    // values pass unchanged.
    EXPECT_TRUE(config.writeInt(szSec_options, KEY_Latitude, 0));
    EXPECT_TRUE(config.writeInt(szSec_options, KEY_Longitude, -122));
    EXPECT_EQ(configuredLatitude(config), 41);
    EXPECT_EQ(configuredLongitude(config), -122);
}

TEST(Settings, PlacementReadingRules)
{
    // The four numbers are left, top, right and bottom, not a size. "N 10 20 300 900" is 290 wide
    // and 880 high, too tall for 768, while a left edge of 1024 lies just off the screen and costs
    // the position alone.
    const int w = 1024, h = 768;
    auto p = readPlacement(std::string("M 0 0 640 480"), w, h, true);
    EXPECT_EQ(p.state, ShowState::Maximized);
    EXPECT_TRUE(p.hasPosition && p.hasSize);
    EXPECT_EQ(p.width, 640);
    EXPECT_EQ(p.height, 480);

    EXPECT_EQ(readPlacement(std::string("M 0 0 640 480"), w, h, false).state, ShowState::Normal)
        << "only the main window is restored maximized";
    EXPECT_EQ(readPlacement(std::string("I"), w, h, false).state, ShowState::Minimized);
    EXPECT_FALSE(readPlacement(std::string("I"), w, h, false).hasSize);

    p = readPlacement(std::string("N 10 20 300 900"), w, h, false);
    EXPECT_TRUE(p.hasPosition) << "too tall: the size reverts, the position stays";
    EXPECT_FALSE(p.hasSize);

    p = readPlacement(std::string("N 1024 20 1200 300"), w, h, false);
    EXPECT_FALSE(p.hasPosition);
    EXPECT_TRUE(p.hasSize);

    EXPECT_FALSE(readPlacement(std::string("N 10 10 10 50"), w, h, false).hasSize) << "zero width";
    EXPECT_FALSE(readPlacement(std::nullopt, w, h, true).hasPosition);
    EXPECT_EQ(formatPlacement(ShowState::Minimized, {1, 2, 3, 4}), "I 1 2 3 4");
}

TEST(Settings, PlacementNumbersOutOfRangeMakeItUnusable)
{
    // Each used to overflow (the width of the first, the reading of the
    // others); each now counts as a bad placement.
    for (const char* text : {"N -2147483648 0 0 0", "N 0 0 2147483647 0", "N 0 0 99999999999 480",
                             "N 40000 0 40100 100", "N --5 0 640 480", "N 0 0 640 +-480"}) {
        const Placement p = readPlacement(std::string(text), 1024, 768, true);
        EXPECT_FALSE(p.hasPosition) << text;
        EXPECT_FALSE(p.hasSize) << text;
    }
    // Both ends of the range are still accepted: 32767 - (-32768) = 65535, which needs more than
    // 16 signed bits.
    const Placement p = readPlacement(std::string("N -32768 0 32767 480"), 1024, 768, true);
    EXPECT_TRUE(p.hasPosition);
    EXPECT_EQ(p.width, 65535);
}

TEST(Settings, DataDirectoryLosesItsTrailingSeparator)
{
    EXPECT_EQ(normalizedDataDirectory("C:\\"), "C:");
    EXPECT_EQ(normalizedDataDirectory("C:"), "C:");
    EXPECT_EQ(normalizedDataDirectory("/home/x/"), "/home/x");
    // The root keeps its slash, since removing it would leave an empty path.
    EXPECT_EQ(normalizedDataDirectory("/"), "/");
    EXPECT_EQ(normalizedDataDirectory("/ab"), "/ab");
}

}  // namespace
}  // namespace lumora
