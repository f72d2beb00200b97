#include "events/LatLong.h"

#include "core/ConfigStore.h"

#include <cstdio>

namespace lumora {
namespace {

std::string clockText(int minutes)
{
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%02d:%02d", minutes / 60, minutes % 60);
    return buffer;
}

int beforeMidnight(int minutes)
{
    return minutes < 0 ? minutes + 1440 : minutes;
}

}  // namespace

LatLongDisplay latLongDisplay(const GeoPosition& position, const CalendarDay& day)
{
    return latLongDisplay(computeSunTimes(position, day), day.daylightSaving);
}

LatLongDisplay latLongDisplay(const SunTimes& sun, bool daylightSaving)
{
    const int u = sun.sunrise;
    int v = sun.sunset;
    if (v > 720)
        v -= 720;
    LatLongDisplay d;
    d.sunrise = clockText(u);
    d.dawn = clockText(beforeMidnight(u - 15));
    d.twilight = clockText(beforeMidnight(u - 30));
    d.sunset = clockText(v);
    d.dusk = clockText(v + 15);
    d.nightfall = clockText(v + 30);
    d.zoneLabel = daylightSaving ? "Daylight" : "Standard";
    return d;
}

std::optional<int> parseLatLongField(std::string_view text, std::size_t maxChars)
{
    text = text.substr(0, maxChars);
    if (text.empty())
        return std::nullopt;
    const int value = parseProfileInt(text);
    if (value < -180 || value > 180)
        return std::nullopt;
    return value;
}

}  // namespace lumora
