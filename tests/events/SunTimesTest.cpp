#include "core/ConfigKeys.h"
#include "core/ConfigStore.h"
#include "events/LatLong.h"
#include "events/SunTimes.h"
#include "EventBuilder.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

namespace lumora {
namespace {

using testing::EventBuilder;

CalendarDay day(int month, int dayOfMonth, bool dst)
{
    return CalendarDay{2027, month, dayOfMonth, 0, dst};
}

TEST(SunTimes, WorkedExamples)
{
    struct Case { int month, dayOfMonth; bool dst; const char* rise; const char* set; };
    const Case cases[] = {
        {3, 21, false, "06:06", "18:02"},
        {6, 21, true, "05:32", "20:21"},
        {1, 1, false, "07:23", "16:35"},
    };
    for (const auto& c : cases) {
        const CalendarDay d = day(c.month, c.dayOfMonth, c.dst);
        EXPECT_EQ(sunTime(41, 74, 'r', d), c.rise) << c.month << "/" << c.dayOfMonth;
        EXPECT_EQ(sunTime(41, 74, 'R', d), c.rise);
        EXPECT_EQ(sunTime(41, 74, 's', d), c.set) << c.month << "/" << c.dayOfMonth;
        EXPECT_EQ(sunTime(41, 74, 'S', d), c.set);
    }
}

TEST(SunTimes, DaylightSavingMovesBothTimesOneHour)
{
    EXPECT_EQ(sunTime(41, 74, 'r', day(3, 21, true)), "07:06");
    EXPECT_EQ(sunTime(41, 74, 's', day(3, 21, true)), "19:02");
}

TEST(SunTimes, ZoneMeridianUsesIntegerDivision)
{
    // A place on its zone's meridian is off by nothing but the equation of
    // time; the times of two longitudes agree exactly when their meridian
    // corrections do.
    const CalendarDay d = day(3, 21, false);
    const auto riseAt = [&](int lon) { return sunMinutes(sunTime(41, lon, 'r', d)); };
    const int at75 = riseAt(75);
    // Within the meridian-75 zone each degree is 4 minutes.
    for (int lon = 69; lon <= 83; ++lon)
        EXPECT_NEAR(riseAt(lon) - at75, (lon - 75) * 4, 1) << lon;
    // 84 belongs to meridian 90: 6 degrees east of it, 24 minutes early.
    EXPECT_NEAR(riseAt(84) - riseAt(90), -24, 1);
    // -10 gives (-4) / 15 = 0: meridian 0, not -15.
    EXPECT_NEAR(riseAt(-10) - riseAt(0), -40, 1);
}

TEST(SunTimes, NoSunAndSunMinutes)
{
    // In the polar night |X| reaches 1.
    EXPECT_EQ(sunTime(89, 74, 'r', day(1, 1, false)), "NO:SUN");
    EXPECT_EQ(sunTime(89, 74, 's', day(1, 1, false)), "NO:SUN");
    EXPECT_EQ(computeSunTimes({89, 74}, day(1, 1, false)), (SunTimes{0, 0}));

    EXPECT_EQ(sunMinutes("NO:SUN"), 0);
    EXPECT_EQ(sunMinutes("06:06"), 366);
    EXPECT_EQ(sunMinutes("18:02"), 1082);
    EXPECT_EQ(sunMinutes("00:00"), 0);
    EXPECT_EQ(sunMinutes("7"), 420);
}

TEST(SunTimes, RefreshReadsTheClockAtTheCall)
{
    FixedCalendarClock clock(day(3, 21, false));
    SunTimes sun;
    refreshSunTimes(sun, {41, 74}, clock);
    EXPECT_EQ(sun, (SunTimes{366, 1082}));
    clock.set(day(6, 21, true));
    refreshSunTimes(sun, {41, 74}, clock);
    EXPECT_EQ(sun, (SunTimes{5 * 60 + 32, 20 * 60 + 21}));
}

TEST(SunTimes, ConfiguredPositionReadsZeroAsDefault)
{
    testing::TempDir dir;
    auto config = ConfigStore::x10Ini();
    EXPECT_TRUE(config.writeInt(szSec_options, KEY_Latitude, 0));
    EXPECT_TRUE(config.writeInt(szSec_options, KEY_Longitude, 0));
    EXPECT_EQ(configuredPosition(config), (GeoPosition{41, 74}));
    EXPECT_TRUE(config.writeInt(szSec_options, KEY_Latitude, -33));
    EXPECT_TRUE(config.writeInt(szSec_options, KEY_Longitude, -151));
    EXPECT_EQ(configuredPosition(config), (GeoPosition{-33, -151}));
}

TEST(SunTimes, ResolveSunTime)
{
    struct Case { SunMode mode; int steps, scale; SunTimes sun; int hour, minute; };
    const Case cases[] = {
        {SunMode::Sunrise, 9, 10, {300, 1200}, 5, 0},
        {SunMode::Sunset, 9, 10, {300, 1200}, 20, 0},
        {SunMode::SunrisePlus, 10, 3, {300, 1200}, 5, 30},
        {SunMode::SunriseMinus, 40, 10, {300, 1200}, 22, 20},   // -100 -> 1340
        {SunMode::SunsetPlus, 59, 10, {300, 1200}, 5, 50},      // 1790 -> 350
        {SunMode::SunsetMinus, 15, 1, {300, 1200}, 19, 45},
        {SunMode::SunsetPlus, 61, 100, {300, 1200}, 1, 40},     // unchecked scale: 7300 is five days and 100
    };
    for (const auto& c : cases) {
        TimerEvent e = EventBuilder().at(12, 34).sun(c.mode, c.steps);
        resolveSunTime(e, c.sun, c.scale);
        EXPECT_EQ(e.hour(), c.hour) << static_cast<int>(c.mode) << " " << c.steps;
        EXPECT_EQ(e.minute(), c.minute) << static_cast<int>(c.mode) << " " << c.steps;
    }
    for (const SunMode mode : {SunMode::AsDisplayed, SunMode::WireMarker}) {
        TimerEvent e = EventBuilder().at(12, 34).sun(mode, 3);
        resolveSunTime(e, {300, 1200}, 1);
        EXPECT_EQ(e.hour(), 12);
        EXPECT_EQ(e.minute(), 34);
    }
}

TEST(LatLong, Display)
{
    const auto d = latLongDisplay({41, 74}, day(3, 21, false));
    EXPECT_EQ(d.sunrise, "06:06");
    EXPECT_EQ(d.dawn, "05:51");
    EXPECT_EQ(d.twilight, "05:36");
    EXPECT_EQ(d.sunset, "06:02") << "on a 12-hour clock beside PM";
    EXPECT_EQ(d.dusk, "06:17");
    EXPECT_EQ(d.nightfall, "06:32");
    EXPECT_EQ(d.zoneLabel, "Standard");
    EXPECT_EQ(latLongDisplay({41, 74}, day(6, 21, true)).zoneLabel, "Daylight");
}

TEST(LatLong, DawnBeforeMidnightWraps)
{
    const auto d = latLongDisplay(SunTimes{10, 1100}, false);
    EXPECT_EQ(d.sunrise, "00:10");
    EXPECT_EQ(d.dawn, "23:55");
    EXPECT_EQ(d.twilight, "23:40");
    EXPECT_EQ(d.sunset, "06:20");
    EXPECT_EQ(d.nightfall, "06:50");
    EXPECT_EQ(latLongDisplay(SunTimes{0, 0}, false).twilight, "23:30") << "no sun counts as midnight";
}

TEST(LatLong, FieldValidation)
{
    struct Case { const char* text; std::optional<int> value; };
    const Case cases[] = {
        {"41", 41}, {"-74", -74}, {"150", 150}, {"180", 180}, {"-180", -180},
        {"181", std::nullopt}, {"-181", std::nullopt}, {"", std::nullopt},
        {"abc", 0}, {"  12xyz", 12}, {"+7", 7},
        {"0000000180", 18} /* only the first 9 characters are read */,
    };
    for (const auto& c : cases)
        EXPECT_EQ(parseLatLongField(c.text), c.value) << '"' << c.text << '"';
}

}  // namespace
}  // namespace lumora
