// The units list printout (the Units window's Print).
#pragma once

#include "platform/Printing.h"
#include "units/UnitTable.h"

class QWidget;

namespace lumora {

// Prints the table on the printer chosen in settings, the printing window
// being window (title "Units"). The outcome: printed, failed (reported) or
// cancelled.
platform::PrintOutcome printUnitsList(platform::PrintSettings& settings, QWidget* window, const UnitTable& units);

}  // namespace lumora
