// The units list on paper: the heading, the column heads and a hyphen rule,
// then one row per unit in table order, the rows running on over as many
// pages as they need (the heading is not repeated).
#pragma once

#include "core/PrintPage.h"
#include "units/UnitTable.h"

#include <string>

namespace lumora {

// Columns of the list: address, location and description, type, "Txt".
inline constexpr int kUnitsPrintAddressColumn = 0;
inline constexpr int kUnitsPrintTextColumn = 5;
inline constexpr int kUnitsPrintTypeColumn = 62;
inline constexpr int kUnitsPrintShowColumn = 74;
inline constexpr int kUnitsPrintRuleLength = 81;
// The first unit's row on the first page.
inline constexpr int kUnitsPrintFirstRow = 4;

// dateText: the job start in the classic 24-character form.
PrintDocument layoutUnitsList(const UnitTable& units, const std::string& dateText, int linesPerPage);

// One unit's texts: "%c%2d ", "location description" (or the description
// alone), " type".
std::string unitsPrintAddress(const UnitRecord& unit);
std::string unitsPrintText(const UnitRecord& unit);

}  // namespace lumora
