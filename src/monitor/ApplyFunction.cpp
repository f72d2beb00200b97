#include "monitor/ApplyFunction.h"

#include <algorithm>
#include <array>

namespace lumora {

namespace {

using StepTable = std::array<std::array<std::uint8_t, 7>, 17>;

// Levels dimmed in total, counted from the level at the start of a burst,
// by snapshot level (row) and repeat count (column). A dim burst has no
// stated length, so each repeat sets the level from the snapshot instead of
// adding to it. The odd entries (row 4 r=6, row 6 r=3) are how the program
// has always tracked such bursts.
constexpr StepTable kDimSteps = {{
    {0, 5, 6, 9, 12, 15, 16},   // 0
    {0, 4, 6, 9, 12, 15, 16},   // 1
    {0, 4, 6, 9, 12, 15, 16},   // 2
    {0, 4, 6, 9, 12, 15, 16},   // 3
    {0, 4, 6, 9, 12, 15, 12},   // 4
    {0, 4, 6, 9, 12, 15, 16},   // 5
    {0, 4, 6, 10, 12, 15, 16},  // 6
    {0, 4, 6, 9, 12, 15, 16},   // 7
    {0, 4, 6, 9, 12, 15, 16},   // 8
    {0, 4, 6, 9, 12, 15, 16},   // 9
    {0, 4, 6, 9, 12, 15, 16},   // 10
    {0, 4, 6, 9, 12, 15, 16},   // 11
    {0, 3, 6, 9, 12, 15, 16},   // 12
    {0, 3, 6, 9, 12, 15, 16},   // 13
    {0, 3, 6, 9, 12, 15, 16},   // 14
    {0, 3, 6, 9, 12, 15, 16},   // 15
    {0, 0, 0, 0, 0, 0, 0},      // 16
}};

// Levels brightened in total, counted from the snapshot.
constexpr StepTable kBrightSteps = {{
    {0, 0, 0, 0, 0, 0, 0},     // 0
    {0, 1, 1, 1, 1, 1, 1},     // 1
    {0, 2, 2, 2, 2, 2, 2},     // 2
    {0, 3, 3, 3, 3, 3, 3},     // 3
    {0, 4, 4, 4, 4, 4, 4},     // 4
    {0, 4, 5, 5, 5, 5, 5},     // 5
    {0, 4, 5, 6, 6, 6, 6},     // 6
    {0, 4, 5, 7, 7, 7, 7},     // 7
    {0, 4, 5, 8, 8, 8, 8},     // 8
    {0, 4, 6, 9, 9, 9, 9},     // 9
    {0, 4, 6, 9, 10, 10, 10},  // 10
    {0, 4, 6, 9, 11, 11, 11},  // 11
    {0, 4, 6, 9, 11, 12, 12},  // 12
    {0, 4, 5, 8, 10, 13, 13},  // 13
    {0, 4, 5, 8, 10, 12, 14},  // 14
    {0, 4, 5, 8, 10, 12, 15},  // 15
    {0, 4, 5, 8, 10, 12, 16},  // 16
}};

// Table row and column for a snapshot level and a burst count -r. Values
// outside the tables are clamped so a stray count never reads past them.
int tableEntry(const StepTable& table, int snapshot, int count)
{
    const int row = std::clamp(snapshot, 0, 16);
    const int r = std::clamp(-count, 0, 6);
    return table[static_cast<std::size_t>(row)][static_cast<std::size_t>(r)];
}

struct UnitState {
    bool on;
    int level;
    int& commanded;
};

// Applies one function to one unit; true when the unit's state changed in
// a way the window must show.
bool applyToUnit(int function, int count, bool lamp, UnitState& s)
{
    if (function == tracked::AllLightsOn || function == tracked::AllLightsOff) {
        if (!lamp)
            return false;
        function = function == tracked::AllLightsOn ? tracked::On : tracked::Off;
    }
    switch (function) {
    case tracked::On:
        if (s.on || s.level == kFullyDimmed)
            return false;
        s.on = true;
        s.level = 0;
        s.commanded = kNoCommandedLevel;
        return true;
    case tracked::Off:
        if (s.on) {
            s.on = false;
            s.level = 0;
            s.commanded = kNoCommandedLevel;
            return true;
        }
        if (s.level == kFullyDimmed) {
            s.level = 0;
            return true;
        }
        return false;
    case tracked::ReportDim:
    case tracked::ReportUp:
        if (!lamp || (s.on && s.level == s.commanded))
            return false;
        s.on = true;
        s.level = s.commanded == kNoCommandedLevel ? 8 : s.commanded;
        s.commanded = kNoCommandedLevel;
        return true;
    case tracked::Snapshot:
        s.commanded = s.level;
        if (!s.on && s.level < kFullyDimmed)
            s.commanded = 0;
        return false;
    case tracked::Dim: {
        if (!lamp || count == 0)
            return false;
        if (!s.on) {
            if (s.level == kFullyDimmed)
                return false;
            s.on = true;
            s.level = 0;
        }
        const int target = count > 0 ? s.level + count : s.commanded + tableEntry(kDimSteps, s.commanded, count);
        if (target >= kFullyDimmed)
            s.on = false;
        s.level = std::min(target, kFullyDimmed);
        return true;
    }
    case tracked::Bright: {
        if (!lamp || count == 0)
            return false;
        if (!s.on) {
            s.on = true;
            if (s.level == kFullyDimmed)
                s.level = 15;
            return true;
        }
        int target;
        if (count > 0) {
            target = s.level - count;
        } else {
            if (s.commanded > kFullyDimmed)
                s.commanded = kFullyDimmed;
            target = s.commanded - tableEntry(kBrightSteps, s.commanded, count);
        }
        s.level = std::max(target, 0);
        return true;
    }
    default: return false;
    }
}

}  // namespace

int ApplyFunction(UnitTable& table, UnitStateTable& states, HouseCode house, UnitMask mask, int function, int count)
{
    int first = -1;
    for (int i = 0; i < table.count(); ++i) {
        UnitRecord& r = table[i];
        if (r.house != house || (mask & unitBit(r.unit)) == 0)
            continue;
        if (first < 0)
            first = i;
        UnitState s{states.isOn(house, r.unit), states.trackedLevel(house, r.unit), r.commandedLevel};
        if (applyToUnit(function, count, r.isLamp(), s)) {
            states.setOn(house, r.unit, s.on);
            states.setTrackedLevel(house, r.unit, s.level);
            states.unitChanged(i);
        }
    }
    return first;
}

}  // namespace lumora
