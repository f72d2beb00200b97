// The commands of lumoractl. Each returns the exit code.
#pragma once

#include "tools/lumoractl/CommandLine.h"

namespace lumora::ctl {

int runCommand(const Invocation& inv, const CommandInfo& info);

}  // namespace lumora::ctl
