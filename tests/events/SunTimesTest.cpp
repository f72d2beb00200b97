#include "core/ConfigKeys.h"
#include "core/ConfigStore.h"
#include "events/LatLong.h"
#include "events/SunTimes.h"
#include "EventBuilder.h"
#include "support/ScopedTimeZone.h"
#include "support/TempDir.h"

#include <cctype>

#include <gtest/gtest.h>

namespace lumora {
namespace {

using testing::EventBuilder;

CalendarDay day(int month, int dayOfMonth, bool dst = false)
{
    return CalendarDay{2027, month, dayOfMonth, 0, dst};
}

constexpr const char* kNewYork = "EST5EDT,M3.2.0,M11.1.0";
constexpr const char* kSydney = "AEST-10AEDT,M10.1.0,M4.1.0/3";
constexpr const char* kBerlin = "CET-1CEST,M3.5.0,M10.5.0/3";

TEST(SunTimes, TimesInTheZoneOfTheLocalClock)
{
    // Each case runs in its own zone; the position is whole degrees, north
    // and west positive. The first three are the worked examples.
    struct Case {
        const char* zone;
        int lat, lon, month, dayOfMonth;
        const char* rise;
        const char* set;
    };
    const Case cases[] = {
        {"EST5", 41, 74, 3, 21, "06:06", "18:02"},
        {"EST5", 41, 74, 1, 1, "07:23", "16:35"},
        {"EST5EDT", 41, 74, 6, 21, "05:32", "20:21"},
        // South and east: Sydney in its summer (a day of 14 h, not 9 h 52).
        {kSydney, -34, -151, 1, 1, "05:55", "20:03"},
        {kSydney, -34, -151, 6, 21, "07:02", "16:52"},
        // East of Greenwich, north: Berlin on its own clock.
        {kBerlin, 52, -13, 6, 21, "05:00", "21:17"},
        {kBerlin, 52, -13, 12, 21, "08:12", "15:56"},
        // South and west: Buenos Aires, no daylight saving.
        {"ART3", -35, 58, 1, 1, "05:48", "20:02"},
        // A half-hour zone: Kolkata.
        {"IST-5:30", 23, -88, 3, 21, "05:47", "17:45"},
        // The days daylight saving begins and ends in New York (2027).
        {kNewYork, 41, 74, 3, 13, "06:18", "17:55"},
        {kNewYork, 41, 74, 3, 14, "07:18", "18:55"},
        {kNewYork, 41, 74, 11, 6, "07:34", "17:46"},
        {kNewYork, 41, 74, 11, 7, "06:34", "16:46"},
        // Polar day and night, both hemispheres.
        {"UTC0", 80, 0, 6, 21, "NO:SUN", "NO:SUN"},
        {"UTC0", 80, 0, 1, 1, "NO:SUN", "NO:SUN"},
        {"UTC0", -80, 0, 1, 1, "NO:SUN", "NO:SUN"},
        {"UTC0", -80, 0, 6, 21, "NO:SUN", "NO:SUN"},
        // The far north: a sunset after midnight and a sunrise before it
        // are times of the day, never "24:03" or "00:0-23".
        {"UTC0", 64, 22, 6, 14, "03:40", "23:15"},
        {"UTC0", 65, -30, 6, 14, "23:55", "20:04"},
        {"UTC0", 65, 30, 6, 14, "03:55", "00:04"},
    };
    for (const Case& c : cases) {
        testing::ScopedTimeZone zone(c.zone);
        const CalendarDay d = day(c.month, c.dayOfMonth);
        const std::string where =
            std::string(c.zone) + " " + std::to_string(c.month) + "/" + std::to_string(c.dayOfMonth);
        EXPECT_EQ(sunTime(c.lat, c.lon, 'r', d), c.rise) << where;
        EXPECT_EQ(sunTime(c.lat, c.lon, 'R', d), c.rise) << where;
        EXPECT_EQ(sunTime(c.lat, c.lon, 's', d), c.set) << where;
        EXPECT_EQ(sunTime(c.lat, c.lon, 'S', d), c.set) << where;
    }
}

TEST(SunTimes, TheClockFlagOfTheDayDoesNotMoveTheTimes)
{
    // Daylight saving comes from the zone on that date, not from the flag.
    testing::ScopedTimeZone zone("EST5");
    EXPECT_EQ(sunTime(41, 74, 'r', day(3, 21, true)), "06:06");
    EXPECT_EQ(sunTime(41, 74, 's', day(3, 21, true)), "18:02");
}

TEST(SunTimes, SouthMirrorsTheDayOfTheNorth)
{
    testing::ScopedTimeZone zone("UTC0");
    for (int lat : {10, 34, 50, 60}) {
        for (int month = 1; month <= 12; ++month) {
            const CalendarDay d = day(month, 15);
            const int north = sunMinutes(sunTime(lat, 0, 's', d)) - sunMinutes(sunTime(lat, 0, 'r', d));
            const int south = sunMinutes(sunTime(-lat, 0, 's', d)) - sunMinutes(sunTime(-lat, 0, 'r', d));
            EXPECT_NEAR(north + south, 24 * 60, 2) << lat << " " << month;
        }
    }
}

TEST(SunTimes, EveryTextIsATimeOfDayOrNoSun)
{
    for (const char* z : {"UTC0", "EST5EDT", kSydney, "IST-5:30", "LINT-14"}) {
        testing::ScopedTimeZone zone(z);
        for (int lat = -90; lat <= 90; lat += 5)
            for (int lon = -180; lon <= 180; lon += 45)
                for (int month = 1; month <= 12; ++month)
                    for (char which : {'r', 's'}) {
                        const std::string t = sunTime(lat, lon, which, day(month, 1));
                        if (t == kNoSun)
                            continue;
                        ASSERT_EQ(t.size(), 5u) << t;
                        const bool digits = std::isdigit(t[0]) && std::isdigit(t[1]) && t[2] == ':' &&
                                            std::isdigit(t[3]) && std::isdigit(t[4]);
                        ASSERT_TRUE(digits) << t << " at " << lat << "/" << lon;
                        EXPECT_LT(std::stoi(t.substr(0, 2)), 24) << t;
                        EXPECT_LT(std::stoi(t.substr(3, 2)), 60) << t;
                    }
    }
}

TEST(SunTimes, OutOfRangePositionsAreNoUndefinedArithmetic)
{
    testing::ScopedTimeZone zone("UTC0");
    for (int v : {2147483647, -2147483647 - 1}) {
        const std::string rise = sunTime(v, v, 'r', day(3, 21));
        EXPECT_TRUE(rise == kNoSun || rise.size() == 5) << rise;
    }
}

TEST(SunTimes, NoSunAndSunMinutes)
{
    testing::ScopedTimeZone zone("EST5");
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
    testing::ScopedTimeZone zone(kNewYork);
    FixedCalendarClock clock(day(3, 1, false));
    SunTimes sun;
    refreshSunTimes(sun, {41, 74}, clock);
    const SunTimes march = sun;
    clock.set(day(6, 21, true));
    refreshSunTimes(sun, {41, 74}, clock);
    EXPECT_EQ(sun, (SunTimes{5 * 60 + 32, 20 * 60 + 21}));
    EXPECT_NE(sun, march);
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
    // Numbers the sun calculation cannot take count as bad values too.
    for (const char* bad : {"2147483647", "-2147483648", "181", "-181", "99999999999999"}) {
        EXPECT_TRUE(config.writeString(szSec_options, KEY_Latitude, std::string_view(bad)));
        EXPECT_TRUE(config.writeString(szSec_options, KEY_Longitude, std::string_view(bad)));
        EXPECT_EQ(configuredPosition(config), (GeoPosition{41, 74})) << bad;
    }
    EXPECT_TRUE(config.writeString(szSec_options, KEY_Latitude, std::string_view("-180")));
    EXPECT_TRUE(config.writeString(szSec_options, KEY_Longitude, std::string_view("180")));
    EXPECT_EQ(configuredPosition(config), (GeoPosition{-180, 180}));
}

TEST(SunTimes, ResolveSunTime)
{
    struct Case {
        SunMode mode;
        int steps, scale;
        SunTimes sun;
        int hour, minute;
    };
    const Case cases[] = {
        {SunMode::Sunrise, 9, 10, {300, 1200}, 5, 0},
        {SunMode::Sunset, 9, 10, {300, 1200}, 20, 0},
        {SunMode::SunrisePlus, 10, 3, {300, 1200}, 5, 30},
        {SunMode::SunriseMinus, 40, 10, {300, 1200}, 22, 20},  // -100 -> 1340
        {SunMode::SunsetPlus, 59, 10, {300, 1200}, 5, 50},     // 1790 -> 350
        {SunMode::SunsetMinus, 15, 1, {300, 1200}, 19, 45},
        {SunMode::SunsetPlus, 61, 100, {300, 1200}, 1, 40},  // unchecked scale: 7300 is five days and 100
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
    testing::ScopedTimeZone zone("EST5");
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
    struct Case {
        const char* text;
        std::optional<int> value;
    };
    const Case cases[] = {
        {"41", 41},
        {"-74", -74},
        {"150", 150},
        {"180", 180},
        {"-180", -180},
        {"181", std::nullopt},
        {"-181", std::nullopt},
        {"", std::nullopt},
        {"abc", 0},
        {"  12xyz", 12},
        {"+7", 7},
        {"0000000180", 18} /* only the first 9 characters are read */,
    };
    for (const auto& c : cases)
        EXPECT_EQ(parseLatLongField(c.text), c.value) << '"' << c.text << '"';
}

}  // namespace
}  // namespace lumora
