// The helpers of lumoractl's commands that commands in files of their own
// share: the usage error, options with a value, X10.INI and the port.
#pragma once

#include "core/ConfigStore.h"
#include "tools/lumoractl/CliSession.h"
#include "tools/lumoractl/CommandLine.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace lumora::ctl {

// Prints why and the command's help on standard error; kExitUsage.
int usageError(const CommandInfo& info, const std::string& why);
// Takes "--name VALUE" out of args; sets bad when the value is missing.
std::optional<std::string> takeOption(std::vector<std::string>& args, const std::string& name, bool& bad);
// Takes "--name" out of args; true when it was there.
bool takeFlag(std::vector<std::string>& args, const std::string& name);
// --ini, else LUMORA's X10.INI.
std::unique_ptr<ConfigStore> openConfigFor(const Invocation& inv);
// Opens the session's port (--device, --port or "Port"); the exit code on
// failure (the link has said why).
std::optional<int> openSessionFor(const Invocation& inv, const CommandInfo& info, ConfigStore& config,
                                  CliSession& session);

// lumoractl mqtt.
int cmdMqtt(const Invocation& inv, const CommandInfo& info);

}  // namespace lumora::ctl
