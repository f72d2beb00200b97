// The Program Manager client of LUMCONF: formats one execute command at a
// time and hands it to the desktop's Program Manager in a conversation of
// its own. Every argument goes in double quotes, so blanks, commas and ")]"
// in paths and names stay inside it; a text holding a double quote cannot
// be quoted and is refused.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lumora::platform {
class ProgramManager;
}

namespace lumora::pmgrpapi {

// "\"text\"", or nothing when text holds a double quote (or a line break).
std::optional<std::string> quotedField(std::string_view text);

// The command texts; nothing when an argument cannot be quoted.
std::optional<std::string> createGroupCommand(std::string_view group);
std::optional<std::string> replaceItemCommand(std::string_view item);
// The item's command line as its arguments, each quoted on its own.
std::optional<std::string> addItemCommand(const std::vector<std::string>& commandLine, std::string_view caption);

// True when the Program Manager was there and carried the command out. The
// shell keeps its current group from one command to the next.
bool SENDEXECCMD(platform::ProgramManager& shell, std::string_view command);
bool PMCREATEGROUP(platform::ProgramManager& shell, std::string_view group);
bool PMREPLACEITEM(platform::ProgramManager& shell, std::string_view item);
bool PMADDITEM(platform::ProgramManager& shell, const std::vector<std::string>& commandLine, std::string_view caption);

}  // namespace lumora::pmgrpapi
