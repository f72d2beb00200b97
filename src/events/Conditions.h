// The condition switchboard's storage: the "Conditions" section of
// "X10.INI" (vacation, then eight positions in key order), the range of the
// offset scale, and the flags that remember a change of either until the
// next download.
#pragma once

#include "events/Calendar.h"
#include "events/TimerEvent.h"

#include <array>
#include <string>
#include <string_view>

namespace lumora {

class ConfigStore;

// Set by the conditionals and offset-scale dialogs, cleared by a download;
// the Current window's close check reads them.
struct EventSettingsChanged {
    bool conditions = false;
    bool offsetScale = false;
};

// At most 24 characters (of UTF-8 text) of a condition name.
std::string cutConditionName(std::string name);

// The key a free position n (1..8) is kept under, with an empty value.
std::string placeHolderKey(int position);

// Vacation, the eight names and truths from "Conditions", the current month
// from the clock. A "Vacation" key in any case takes no position; a key
// with an empty value is a free position; keys past the eighth position
// are ignored. Names are cut to 24 characters.
void loadConditions(ConditionState& conditions, const ConfigStore& config, const CalendarClock& clock);

// Writes the whole "Conditions" section in one save: "Vacation", then each
// position as name=0/1 or nPlaceHolder=. False: the file could not be
// written (and it holds what it held before).
[[nodiscard]] bool saveConditions(ConfigStore& config, const ConditionState& conditions);

// Why a name typed for position 1..8 cannot be kept, or empty when it can:
// written as a key it would not read back as itself (a "=", "[" or "]", a
// control character, outer blanks, a leading ";"), or would read back as
// the vacation switch, a free position or an earlier position's twin (keys
// match without regard to case). names: the eight fields as they will be
// stored (empty: a free position).
std::string conditionNameProblem(const std::array<std::string, ConditionState::kUserConditions>& names, int position);

inline constexpr int kMinOffsetScale = 1;
inline constexpr int kMaxOffsetScale = 10;
// "OffsetScale" of "Options"; absent, or outside 1..10, reads as 1 (0 would
// remove every offset, a negative one reverse them).
int configuredOffsetScale(const ConfigStore& config);

}  // namespace lumora
