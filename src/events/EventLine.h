// The text line that stands for one unit of an event in a list window and
// on paper. Lines carry invisible key characters (codes 1..5) in front of
// some columns so that sorting the lines as text gives the list's order;
// stripKeys removes them before a line is drawn or printed.
#pragma once

#include "events/Calendar.h"
#include "events/SunTimes.h"
#include "events/TimerEvent.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lumora {

// What the unit table knows of a unit, for the description column.
struct UnitLabelText {
    std::string location;
    std::string description;
};
// The first unit of the unit table with that house code and number, if any.
using UnitLabelLookup = std::function<std::optional<UnitLabelText>(HouseCode house, int unit)>;
// Width of a text in the list font (any unit, the same as averageCharWidth).
using ListTextWidth = std::function<int(std::string_view text)>;

// Where a line's column texts come from besides the event itself.
struct EventLineContext {
    UnitLabelLookup unitText;  // none: every description column is empty
    ListTextWidth textWidth;   // none: every character is one average width
    int averageCharWidth = 1;  // of the list font
    // Read for the Current list's "-" mark.
    const ConditionState* conditions = nullptr;
    const CalendarClock* clock = nullptr;
    // Read when a sun-relative time is recomputed for display.
    const SunTimes* sunTimes = nullptr;
    int offsetScale = 1;
};

struct EventLineOptions {
    // The line is for the Current list: an event whose DisabledFlag no longer
    // matches today's isActiveToday gets "-" before its function.
    bool currentList = false;
    // Show a sun-relative event at today's time (computed on a copy).
    bool recalcSunTime = false;
};

// Key characters in front of the time and function columns.
namespace lineKey {
inline constexpr char Now = 1;
inline constexpr char Midnight = 2;   // hour 0
inline constexpr char Morning = 3;    // hours 1..11
inline constexpr char Noon = 4;       // hour 12
inline constexpr char Afternoon = 5;  // hours 13..23
inline constexpr char Dim = 1;
inline constexpr char On = 2;
inline constexpr char Up = 3;
}  // namespace lineKey

// A description column is cut until it is narrower than this many average
// character widths.
inline constexpr int kDescriptionWidthChars = 21;

std::string formatEventLine(const TimerEvent& event, int unit, SortMode sortMode, const EventLineOptions& options,
                            const EventLineContext& context);

// One line for each unit named in Units, unit 1 first; none when it names none.
std::vector<std::string> formatEventLines(const TimerEvent& event, SortMode sortMode, const EventLineOptions& options,
                                          const EventLineContext& context);

// Removes every character with a code from 1 to 8.
std::string stripKeys(std::string_view line);

// The list's collation: key characters (1..8) below every printable one,
// otherwise without regard to case. <0, 0, >0 as in strcmp.
int compareEventLines(std::string_view a, std::string_view b);
inline bool eventLineLess(std::string_view a, std::string_view b)
{
    return compareEventLines(a, b) < 0;
}

// The column texts, each with its key character and trailing tab, as the
// line is built from them (exposed for printing and the event dialog).
std::string addressColumn(const TimerEvent& event, int unit);
std::string descriptionColumn(const TimerEvent& event, int unit, const EventLineContext& context);
std::string timeColumn(const TimerEvent& event, const EventLineOptions& options, const EventLineContext& context);
std::string functionColumn(const TimerEvent& event, const EventLineOptions& options, const EventLineContext& context);
std::string daysColumn(const TimerEvent& event);
std::string monthsColumn(const TimerEvent& event);
// Empty when the event has no freeze, vacation or user condition.
std::string conditionsColumn(const TimerEvent& event);

}  // namespace lumora
