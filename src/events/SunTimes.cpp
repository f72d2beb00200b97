#include "events/SunTimes.h"

#include "core/ConfigStore.h"
#include "core/Settings.h"

#include <array>
#include <cmath>

namespace lumora {
namespace {

// No leap day: the week number only needs to be close.
constexpr std::array<int, 12> kDaysBeforeMonth = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};

constexpr double kWeekAngle = 6.28318 / 52;  // radians per week
constexpr double kDegreesPerRadian = 57.2958;
constexpr double kDegreesPerHour = 15.0;

std::string twoDigits(int value)
{
    return (value < 10 ? "0" : "") + std::to_string(value);
}

}  // namespace

GeoPosition configuredPosition(const ConfigStore& config)
{
    return GeoPosition{configuredLatitude(config), configuredLongitude(config)};
}

std::string sunTime(int lat, int lon, char which, const CalendarDay& day)
{
    const bool sunrise = which == 'r' || which == 'R';

    // The meridian of the local clock's zone on that day, in degrees west:
    // daylight saving is in it, so the base hours are 0 and 12.
    const double meridian = -localUtcOffsetMinutes(day) / 60.0 * kDegreesPerHour;
    const double lonCorrection = (lon - meridian) / kDegreesPerHour;

    const int month = day.month >= 1 && day.month <= 12 ? day.month : 1;
    const int week = (kDaysBeforeMonth[static_cast<std::size_t>(month - 1)] + day.day) / 7;

    const double t1 = week * kWeekAngle;
    const double t2 = week * (2 * kWeekAngle);
    const double t3 = week * (3 * kWeekAngle);
    const double t4 = week * (4 * kWeekAngle);

    const double declination = 0.4560001 - 22.195 * std::cos(t1) - 0.43 * std::cos(t2) - 0.156 * std::cos(t3) +
                               3.83 * std::sin(t1) + 0.06 * std::sin(t2) - 0.082 * std::sin(t3);
    const double equationOfTime = 0.008 + 0.51 * std::cos(t1) - 3.197 * std::cos(t2) - 0.106 * std::cos(t3) -
                                  0.15 * std::cos(t4) - 7.317001 * std::sin(t1) - 9.471001 * std::sin(t2) -
                                  0.391 * std::sin(t3) - 0.242 * std::sin(t4);

    const double r = kDegreesPerRadian;
    // South of the equator the half-day is that of the same latitude north,
    // mirrored.
    const bool south = lat < 0;
    const double latitude = std::fabs(static_cast<double>(lat));
    const double x = std::sin(declination / r) / std::cos(latitude / r);
    if (std::fabs(x) >= 1)
        return kNoSun;
    const double a = 90 - r * std::atan(x / std::sqrt(1 - x * x));
    const double y = std::sin(a / r) / std::cos(declination / r);
    double h = std::fabs(y) < 1 ? std::atan(y / std::sqrt(1 - y * y)) * (r / kDegreesPerHour) : 6.0;
    if (declination < 0 && latitude < 90)
        h = 12 - h;
    if (declination > 0 && latitude > 90)
        h = 12 - h;
    if (south)
        h = 12 - h;

    double s;
    int baseHour;
    if (sunrise) {
        s = h + lonCorrection - equationOfTime / 60;
        baseHour = 0;
    } else {
        s = (12 - h) + lonCorrection - equationOfTime / 60;
        baseHour = 12;
    }
    // The clock text is always a time of day: the result is brought into
    // 0..24 hours first (a zone far from the place's meridian, the far
    // north), and the rounded minutes once more into the day.
    if (!std::isfinite(s))
        return kNoSun;
    s = std::fmod(s, 24.0);
    if (s < 0)
        s += 24;

    int hours = static_cast<int>(s);
    int minutes = static_cast<int>(((s - hours) * 600 + 5) / 10);
    if (minutes >= 60) {
        minutes -= 60;
        hours += 1;
    }
    const int total = wrapDayMinutes(static_cast<long long>(hours + baseHour) * 60 + minutes);
    return twoDigits(total / 60) + ":" + twoDigits(total % 60);
}

std::string sunTime(int latitude, int longitude, char which, const CalendarClock& clock)
{
    return sunTime(latitude, longitude, which, clock.today());
}

int sunMinutes(std::string_view text)
{
    const int hours = parseProfileInt(text);
    const int minutes = text.size() > 3 ? parseProfileInt(text.substr(3)) : 0;
    return hours * 60 + minutes;
}

SunTimes computeSunTimes(const GeoPosition& position, const CalendarDay& day)
{
    return SunTimes{sunMinutes(sunTime(position.latitude, position.longitude, 'r', day)),
                    sunMinutes(sunTime(position.latitude, position.longitude, 's', day))};
}

void refreshSunTimes(SunTimes& sun, const GeoPosition& position, const CalendarClock& clock)
{
    sun = computeSunTimes(position, clock.today());
}

int wrapDayMinutes(long long minutes)
{
    // The same as adding or subtracting whole days until it fits; the offset
    // scale is read from "X10.INI" unchecked, so more than one day can be off.
    return static_cast<int>(((minutes % 1440) + 1440) % 1440);
}

void resolveSunTime(TimerEvent& event, const SunTimes& sun, int offsetScale)
{
    const AuxWord aux = event.aux();
    const long long offset = static_cast<long long>(aux.offsetSteps()) * offsetScale;
    long long v;
    switch (aux.sunMode()) {
    case SunMode::Sunrise: v = sun.sunrise; break;
    case SunMode::Sunset: v = sun.sunset; break;
    case SunMode::SunrisePlus: v = sun.sunrise + offset; break;
    case SunMode::SunriseMinus: v = sun.sunrise - offset; break;
    case SunMode::SunsetPlus: v = sun.sunset + offset; break;
    case SunMode::SunsetMinus: v = sun.sunset - offset; break;
    default: return;
    }
    const int minutes = wrapDayMinutes(v);
    event.setHour(static_cast<std::uint8_t>(minutes / 60));
    event.setMinute(static_cast<std::uint8_t>(minutes % 60));
}

void resolveSunTimes(EventSlots& slots, const SunTimes& sun, int offsetScale)
{
    for (auto& event : slots)
        if (event.isUsed())
            resolveSunTime(event, sun, offsetScale);
}

}  // namespace lumora
