// An event window's printout ("&Print").
#pragma once

#include "platform/Printing.h"

namespace lumora {

class EventWindow;

// Prints the window's list as it is shown (its lines, order and sort mode)
// under a heading with its title, the date, the conditions and the offset
// scale, on the printer chosen in settings. True when printing failed or
// was cancelled.
bool printEventList(EventWindow& window, platform::PrintSettings& settings);

}  // namespace lumora
