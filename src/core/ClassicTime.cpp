#include "core/ClassicTime.h"

#include <array>
#include <cstdio>

namespace lumora {

std::string classicTimeText(const std::tm& t)
{
    static constexpr std::array<const char*, 7> kDays = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static constexpr std::array<const char*, 12> kMonths = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                            "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    const char* day = (t.tm_wday >= 0 && t.tm_wday < 7) ? kDays[static_cast<std::size_t>(t.tm_wday)] : "???";
    const char* month = (t.tm_mon >= 0 && t.tm_mon < 12) ? kMonths[static_cast<std::size_t>(t.tm_mon)] : "???";
    // The day of the month is blank-padded to two places, as the runtime's
    // ctime() always wrote it; the widths of the two stamps depend on it.
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.3s %.3s%3d %.2d:%.2d:%.2d %d", day, month, t.tm_mday % 100, t.tm_hour % 100,
                  t.tm_min % 100, t.tm_sec % 100, (t.tm_year + 1900) % 10000);
    return buf;
}

}  // namespace lumora
