#include "events/Calendar.h"

#include <ctime>

namespace lumora {

CalendarDay SystemCalendarClock::today() const
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    CalendarDay day;
    day.year = local.tm_year + 1900;
    day.month = local.tm_mon + 1;
    day.day = local.tm_mday;
    day.weekday = (local.tm_wday + 6) % 7;  // tm_wday counts from Sunday
    day.daylightSaving = local.tm_isdst > 0;
    return day;
}

}  // namespace lumora
