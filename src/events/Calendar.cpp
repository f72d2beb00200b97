#include "events/Calendar.h"

#include "core/LocalTime.h"

#include <ctime>

namespace lumora {

CalendarDay SystemCalendarClock::today() const
{
    const std::tm local = localTimeNow();
    CalendarDay day;
    day.year = local.tm_year + 1900;
    day.month = local.tm_mon + 1;
    day.day = local.tm_mday;
    day.weekday = (local.tm_wday + 6) % 7;  // tm_wday counts from Sunday
    day.daylightSaving = local.tm_isdst > 0;
    return day;
}

int localUtcOffsetMinutes(const CalendarDay& day)
{
    // Noon is clear of the hours in which clocks are changed, and sunrise
    // and sunset fall on the same side of a change made in the night.
    std::tm local{};
    local.tm_year = day.year - 1900;
    local.tm_mon = (day.month >= 1 && day.month <= 12 ? day.month : 1) - 1;
    local.tm_mday = day.day >= 1 && day.day <= 31 ? day.day : 1;
    local.tm_hour = 12;
    local.tm_isdst = -1;
    if (std::mktime(&local) == static_cast<std::time_t>(-1))
        return 0;
    return static_cast<int>(local.tm_gmtoff / 60);
}

}  // namespace lumora
