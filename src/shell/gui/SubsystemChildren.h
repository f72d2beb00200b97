// The Units and Monitor windows of their own subsystems, seen by the frame
// as FrameChild. Null when the program was built without them.
#pragma once

#include "shell/gui/FrameChild.h"
#include "shell/gui/ShellSeams.h"

#include <memory>

namespace lumora {

class UnitCommandSink;

std::unique_ptr<FrameChild> makeUnitsWindow(ShellContext& context, UnitCommandSink& sink);
std::unique_ptr<FrameChild> makeMonitorWindow(ShellContext& context);

}  // namespace lumora
