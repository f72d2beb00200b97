// lumoractl's command line: global options, the command word and its
// arguments, and the help texts. Parsing is kept apart from doing so that
// every usage rule can be checked without a device.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace lumora::ctl {

// Exit codes: 0 done, 1 the device did not answer or answered wrongly (or
// a file was bad), 2 bad usage.
inline constexpr int kExitOk = 0;
inline constexpr int kExitFailed = 1;
inline constexpr int kExitUsage = 2;

struct GlobalOptions {
    std::optional<std::string> device;  // --device PATH
    std::optional<std::string> port;    // --port COMn:
    std::optional<std::string> ini;     // --ini PATH
    bool help = false;
};

struct Invocation {
    GlobalOptions global;
    std::string command;            // empty: none given
    std::vector<std::string> args;  // the words after the command
    bool commandHelp = false;       // "COMMAND --help"
};

// Splits argv into the global options (before the command) and the rest.
// Returns an error text for a usage fault.
std::optional<std::string> parseInvocation(const std::vector<std::string>& argv, Invocation& out);

struct CommandInfo {
    const char* name;
    const char* synopsis;  // after the name
    const char* summary;
    bool needsDevice;
};

const std::vector<CommandInfo>& commands();
const CommandInfo* findCommand(const std::string& name);

std::string usageLine();
std::string toolHelp();
std::string commandHelp(const CommandInfo& info);

// Small parsers shared by the commands; each returns nullopt on bad input.
std::optional<int> parseIntInRange(const std::string& text, int low, int high);
std::optional<int> parseWeekday(const std::string& text);  // Mon..Sun -> 0..6 (Monday 0)

}  // namespace lumora::ctl
