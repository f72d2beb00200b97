// "Today" as the event logic sees it: the date, the weekday and whether
// daylight saving is in effect, read from an injected clock so that the
// rules can be checked on any day.
#pragma once

namespace lumora {

struct CalendarDay {
    int year = 2000;
    int month = 1;    // 1..12
    int day = 1;      // 1..31
    int weekday = 0;  // 0 Monday .. 6 Sunday (the bit number in Days)
    bool daylightSaving = false;
};

// The local clock's offset from UTC in minutes (east positive, daylight
// saving included) at noon of that day, in the zone of the C library's local
// time ($TZ honoured).
int localUtcOffsetMinutes(const CalendarDay& day);

class CalendarClock {
public:
    virtual ~CalendarClock() = default;
    // Read at the moment of the call.
    virtual CalendarDay today() const = 0;
};

// The local clock of the machine.
class SystemCalendarClock final : public CalendarClock {
public:
    CalendarDay today() const override;
};

// A clock that always gives the same day (tests, scripted tools).
class FixedCalendarClock final : public CalendarClock {
public:
    explicit FixedCalendarClock(CalendarDay day) : day_(day) {}
    CalendarDay today() const override { return day_; }
    void set(CalendarDay day) { day_ = day; }

private:
    CalendarDay day_;
};

}  // namespace lumora
