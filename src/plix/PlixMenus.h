// The two forms of the Units window's menu (setPlixMenus): with a PLIX
// board the Dim popup counts relative steps and Bright is offered; the
// commands the board cannot carry out are greyed.
#pragma once

#include <array>
#include <string>
#include <vector>

namespace lumora {

// Positions in the "&Direct" popup of "MODULE".
inline constexpr int kDirectDimPosition = 2;
inline constexpr int kDirectBrightPosition = 3;
inline constexpr int kDirectUpPosition = 5;

// "&AllUnits" entries greyed in the PLIX form: commands by id and the two
// All Lamps Dim popups by position.
inline constexpr std::array<int, 8> kPlixGreyedAllUnitsCommands = {227, 230, 234, 237, 235, 238, 229, 232};
inline constexpr std::array<int, 2> kPlixGreyedAllUnitsPopups = {2, 11};

struct PlixMenuForm {
    bool dimCountsSteps;        // "&Dim" is "PLIXDIM", else the level popup
    bool brightEnabled;
    bool upEnabled;
    bool allUnitsEntriesEnabled;  // the commands and popups above
};

constexpr PlixMenuForm plixMenuForm(bool plix)
{
    return {plix, plix, !plix, !plix};
}

// "PLIXDIM": ids 256..271 for 1..16 steps ("&1 step" .. "&0 (16) steps").
struct PlixMenuItem {
    int id;
    std::string text;
};
std::vector<PlixMenuItem> plixDimMenuItems();

// What a Dim id 256..271 of the Units window means with the PLIX: steps 1..16.
constexpr int plixDimSteps(int commandId)
{
    return commandId - 256 + 1;
}

}  // namespace lumora
