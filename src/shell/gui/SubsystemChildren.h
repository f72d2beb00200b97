// The Units and Monitor windows of their own subsystems, seen by the frame
// as FrameChild: each adapter wires its window to the program-wide objects.
#pragma once

#include "shell/gui/FrameChild.h"
#include "shell/gui/ShellSeams.h"

#include <memory>

namespace lumora {

std::unique_ptr<FrameChild> makeUnitsWindow(ShellContext& context);
std::unique_ptr<FrameChild> makeMonitorWindow(ShellContext& context);

}  // namespace lumora
