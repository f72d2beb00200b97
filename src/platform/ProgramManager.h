// The Program Manager on the freedesktop desktop. The execute strings of the
// old shell ("[CreateGroup(name)]", "[ShowGroup(name,n)]",
// "[AddItem(command line,name,...)]", "[ReplaceItem(name)]") are carried out
// on desktop entries: a group is a folder of .desktop files under
// $XDG_DATA_HOME/applications/, and the start-up group (progman.ini
// [Settings] Startup, default "STARTUP") is $XDG_CONFIG_HOME/autostart/.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lumora::platform {

// A command line split into program and arguments: blanks separate, double
// quotes group (and are removed). No other character is special.
std::vector<std::string> splitCommandLine(std::string_view commandLine);

// The Exec value of a desktop entry that runs exactly these arguments
// (quoted and escaped as desktop entries require).
std::string desktopExecValue(const std::vector<std::string>& argv);

// The arguments a desktop would run for an Exec value as it stands in a
// desktop entry (its escapes and quoting undone, "%%" a percent sign, field
// codes dropped); empty for a value with an unclosed quote.
std::vector<std::string> desktopExecArguments(std::string_view value);

// A string value as a desktop entry file holds it (UTF-8, escapes applied).
std::string desktopEntryValue(std::string_view value);

class ProgramManager {
public:
    // Reads the XDG variables and progman.ini as they are now.
    ProgramManager();

    // The old conversation's start: true when the desktop can take groups
    // (its applications folder exists or can be made).
    bool connect();

    // Carries out the commands in order; false (and the rest left undone) at
    // the first one that fails or cannot be read.
    bool execute(std::string_view commands);

    const std::string& currentGroup() const { return current_; }
    std::filesystem::path applicationsDirectory() const { return applications_; }
    std::filesystem::path autostartDirectory() const { return autostart_; }
    // Where the entries of a group live.
    std::filesystem::path groupDirectory(std::string_view group) const;

private:
    bool createGroup(const std::vector<std::string>& args);
    bool showGroup(const std::vector<std::string>& args);
    bool addItem(const std::vector<std::string>& args);
    bool replaceItem(const std::vector<std::string>& args);
    std::vector<std::filesystem::path> entriesNamed(std::string_view name) const;

    std::filesystem::path applications_;
    std::filesystem::path autostart_;
    std::string startupGroup_;
    std::string current_;
    std::optional<std::string> replacing_;  // the item a ReplaceItem named
};

// The one Program Manager of the program, so that the current group lasts
// from one command to the next as it did in the old shell.
ProgramManager& sharedProgramManager();

}  // namespace lumora::platform
