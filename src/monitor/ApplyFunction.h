// The unit state tracker: applies one decoded function to the units it
// names. The only writer of the tracked on bits and dim levels.
#pragma once

#include "core/X10.h"
#include "units/UnitState.h"
#include "units/UnitTable.h"

namespace lumora {

// The codes the decoders pass in. Any other code changes nothing.
namespace tracked {
inline constexpr int On = 2;              // CP290 report 2; PLIX On
inline constexpr int Off = 3;             // CP290 report 3; PLIX Off, All Off
inline constexpr int ReportDim = 4;       // CP290 report 4 ("Dim")
inline constexpr int ReportUp = 5;        // CP290 report 5 ("Up")
inline constexpr int Bright = 128;        // PLIX Bright
inline constexpr int AllLightsOn = 130;   // PLIX All Lights On
inline constexpr int AllLightsOff = 131;  // PLIX All Lights Off
inline constexpr int Dim = 132;           // PLIX Dim
inline constexpr int Snapshot = 250;      // PLIX decoder, start of a Dim/Bright burst
}  // namespace tracked

// count: for Dim and Bright a positive number of steps, -r for the r-th
// repeat of a burst (r = 1..6), 0 for no change; ignored otherwise.
// Returns the index of the first unit in table order with this house code
// and a bit in the mask (whatever the function), or -1. Every changed unit
// is reported through states.onUnitChanged before the next one is handled.
int ApplyFunction(UnitTable& table, UnitStateTable& states, HouseCode house, UnitMask mask, int function, int count);

}  // namespace lumora
