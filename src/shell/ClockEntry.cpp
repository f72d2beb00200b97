#include "shell/ClockEntry.h"

#include "core/LocalTime.h"

#include <cstdio>
#include <ctime>

namespace lumora {

std::optional<TimeEntry> parseTimeEntry(const std::string& text)
{
    std::string digits = text;
    const auto colon = digits.find(':');
    if (colon != std::string::npos) {
        if (digits.find(':', colon + 1) != std::string::npos)
            return std::nullopt;
        if (digits.size() - colon - 1 != 2)
            return std::nullopt;
        digits.erase(colon, 1);
    }
    if (digits.size() != 3 && digits.size() != 4)
        return std::nullopt;
    // Only real digits: counting any character by its distance from '0'
    // would let "1;00" through as 21:00.
    auto digit = [](char c) { return static_cast<int>(static_cast<unsigned char>(c)) - '0'; };
    for (char c : digits)
        if (c < '0' || c > '9')
            return std::nullopt;
    const std::size_t hourDigits = digits.size() - 2;
    int hour = 0;
    for (std::size_t i = 0; i < hourDigits; ++i)
        hour = hour * 10 + digit(digits[i]);
    const int minute = digit(digits[hourDigits]) * 10 + digit(digits[hourDigits + 1]);
    if (hour > 23 || minute > 59)
        return std::nullopt;
    return TimeEntry{hour, minute};
}

PcTime pcTimeNow()
{
    const std::tm local = localTimeNow();
    return {local.tm_wday, local.tm_hour, local.tm_min};
}

std::string syncButtonCaption(const PcTime& now)
{
    static constexpr const char* kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    const int h12 = now.hour % 12 == 0 ? 12 : now.hour % 12;
    char text[32];
    std::snprintf(text, sizeof text, "%s, %02d:%02d %s", kDays[now.weekday % 7], h12, now.minute,
                  now.hour >= 12 ? "PM" : "AM");
    return text;
}

std::uint8_t dayMaskOfWeekday(int weekday)
{
    // Monday is bit 0, Sunday bit 6.
    return static_cast<std::uint8_t>(1u << ((weekday + 6) % 7));
}

std::string clockFieldText(int hour, int minute)
{
    const int h12 = hour % 12 == 0 ? 12 : hour % 12;
    char text[16];
    std::snprintf(text, sizeof text, "%02d:%02d", h12, minute);
    return text;
}

ClockModel::ClockModel(int hour, int minute, std::uint8_t dayMask)
    : hour_(hour), minute_(minute), dayMask_(dayMask), pm_(hour >= 12)
{}

int ClockModel::selectedDay() const
{
    for (int day = 0; day < 7; ++day)
        if (dayMask_ & (1u << day))
            return day;
    return 6;
}

bool ClockModel::leaveField(const std::string& text)
{
    const auto entry = parseTimeEntry(text);
    if (!entry)
        return false;
    int hour = entry->hour;
    if (hour > 12) {
        hour -= 12;
        pm_ = true;
    } else if (hour == 0) {
        hour = 12;
        pm_ = false;
    }
    if (hour == 12) {
        if (!pm_)
            hour = 0;
    } else if (pm_) {
        hour += 12;
    }
    hour_ = hour;
    minute_ = entry->minute;
    return true;
}

void ClockModel::chooseAm()
{
    pm_ = false;
    if (hour_ == 12)
        hour_ = 0;
    else if (hour_ > 12)
        hour_ -= 12;
}

void ClockModel::choosePm()
{
    pm_ = true;
    if (hour_ < 12)
        hour_ += 12;
}

void ClockModel::chooseDay(int day)
{
    dayMask_ = static_cast<std::uint8_t>(1u << day);
}

bool ClockModel::change(const std::string& text)
{
    const auto entry = parseTimeEntry(text);
    if (!entry)
        return false;
    int hour = entry->hour;
    if (hour == 12 && !pm_)
        hour = 0;
    else if (hour < 12 && pm_)
        hour += 12;
    hour_ = hour;
    minute_ = entry->minute;
    return true;
}

void ClockModel::sync(const PcTime& now)
{
    hour_ = now.hour;
    minute_ = now.minute;
    dayMask_ = dayMaskOfWeekday(now.weekday);
}

}  // namespace lumora
