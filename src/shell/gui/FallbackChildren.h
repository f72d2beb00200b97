// The frame's own Units and Monitor windows, used while the Units and
// Monitor subsystems give no window of their own (ChildFactories empty):
// the Units window lists the units with their pictures and switches a unit
// on a double click; the Monitor window shows the Monitor's lines.
#pragma once

#include "shell/gui/FrameChild.h"
#include "shell/gui/ShellSeams.h"

#include <memory>

namespace lumora {

std::unique_ptr<FrameChild> makeFallbackUnitsWindow(ShellContext& context);
std::unique_ptr<FrameChild> makeFallbackMonitorWindow(ShellContext& context);

}  // namespace lumora
