// The rules of the "X10 Clock" dialog without the dialog: the time entry,
// AM/PM, the day buttons, the sync button's caption and what is sent.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace lumora {

struct TimeEntry {
    int hour = 0;    // as typed: 0..23
    int minute = 0;  // 0..59
};

// One optional ":" followed by exactly two characters; without it 3 or 4
// characters; every character read as a decimal digit.
std::optional<TimeEntry> parseTimeEntry(const std::string& text);

// The PC's local time as the dialog takes it when it opens.
struct PcTime {
    int weekday = 0;  // 0 Sunday .. 6 Saturday
    int hour = 0;
    int minute = 0;
};
PcTime pcTimeNow();

// "%s, %02d:%02d %s": "Sun, 02:07 PM".
std::string syncButtonCaption(const PcTime& now);
// The day mask of a PC weekday: bit 0 Monday .. bit 6 Sunday.
std::uint8_t dayMaskOfWeekday(int weekday);
// "%02d:%02d" in 12-hour form, 0 shown as 12.
std::string clockFieldText(int hour, int minute);

// The clock values while the dialog is open, with the AM/PM and day
// buttons they select.
class ClockModel {
public:
    ClockModel(int hour, int minute, std::uint8_t dayMask);

    int hour() const { return hour_; }
    int minute() const { return minute_; }
    std::uint8_t dayMask() const { return dayMask_; }
    bool pm() const { return pm_; }
    // 0 Monday .. 6 Sunday: the lowest set bit of the day mask.
    int selectedDay() const;
    std::string fieldText() const { return clockFieldText(hour_, minute_); }

    // Leaving the edit field: false (a beep) when the entry is not valid.
    // Either way the field is then rewritten from fieldText().
    bool leaveField(const std::string& text);
    void chooseAm();
    void choosePm();
    void chooseDay(int day);  // 0 Monday .. 6 Sunday
    // "Change": false (a beep, the dialog stays) when the entry is invalid.
    bool change(const std::string& text);
    // The sync button: the PC time captured when the dialog opened.
    void sync(const PcTime& now);

private:
    int hour_;
    int minute_;
    std::uint8_t dayMask_;
    bool pm_;
};

}  // namespace lumora
