// Sunrise and sunset from a whole-degree position, today's two values kept
// for the whole run, and the clock time a sun-relative event gets from them.
//
// The arithmetic is the system's own almanac approximation (a week-number
// series for declination and equation of time), kept constant for constant:
// times shown and sent must match those of every earlier release.
#pragma once

#include "events/Calendar.h"
#include "events/TimerEvent.h"

#include <string>
#include <string_view>

namespace lumora {

class ConfigStore;

// Whole degrees; latitude positive north, longitude positive west.
struct GeoPosition {
    int latitude = 41;
    int longitude = 74;
    bool operator==(const GeoPosition&) const = default;
};

// "Latitude"/"Longitude" of "Options"; absent or 0 gives 41 and 74.
GeoPosition configuredPosition(const ConfigStore& config);

// Today's sunrise and sunset in minutes after midnight. Program-wide: made
// at start-up, replaced by a download and by OK in the Lat/Longitude dialog,
// never at midnight.
struct SunTimes {
    int sunrise = 0;
    int sunset = 0;
    bool operator==(const SunTimes&) const = default;
};

inline constexpr const char* kNoSun = "NO:SUN";

// "hh:mm", local clock time with daylight saving applied, or "NO:SUN" when
// the sun does not rise or set that day. which: 'r'/'R' sunrise, 's'/'S' sunset.
std::string sunTime(int latitude, int longitude, char which, const CalendarDay& day);
std::string sunTime(int latitude, int longitude, char which, const CalendarClock& clock);

// The number at the start × 60 plus the number from the fourth character on;
// "NO:SUN" gives 0.
int sunMinutes(std::string_view text);

void refreshSunTimes(SunTimes& sun, const GeoPosition& position, const CalendarClock& clock);
SunTimes computeSunTimes(const GeoPosition& position, const CalendarDay& day);

// Sets Hour and Minute of an event with SunMode 1..6 from the sun times and
// the offset scale (minutes per OffsetSteps step); other events are left alone.
void resolveSunTime(TimerEvent& event, const SunTimes& sun, int offsetScale);
// resolveSunTime on every used slot.
void resolveSunTimes(EventSlots& slots, const SunTimes& sun, int offsetScale);

// Minutes brought into 0..1439 a day at a time.
int wrapDayMinutes(long long minutes);

}  // namespace lumora
