// The installation description "install.inf": its lines, sections, keys,
// numbered lists, file lines, Program Manager lines and execution lines.
//
// Everything here works on bytes. Letter case is ignored through the code
// page 437 folding table (the disks were written on DOS machines), and only
// for comparisons, except where a value is converted to capitals.
#pragma once

#include <array>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lumora::installer {

// The separator that stands for the old backslash in every path the
// installer builds.
inline constexpr char kPathSeparator = '/';

unsigned char foldCp437(unsigned char c);
bool equalsFolded(std::string_view a, std::string_view b);
std::string toCapitals(std::string_view text);

// "N=text" entries of "Disks", "Directories", "SourceDirs", "FileGroups".
struct NumberedEntry {
    int number = 0;
    std::string text;
};
using NumberedList = std::vector<NumberedEntry>;

// The first entry with that number; empty text when there is none.
std::string entryText(const NumberedList& list, int number);

// One file to copy. group is 0 for a Windows file, else 1..5.
struct FileRecord {
    int target = 0;
    int source = 0;
    int disk = 0;
    int group = 0;
    bool packed = false;
    std::string name;         // capitals, at most 12 characters
    std::string description;  // capitals, at most 80 characters
};

struct PmItem {
    std::string name;
    std::string commandLine;
};

struct ExecEntry {
    bool wait = false;
    bool ask = false;
    std::string question;
    std::string commandLine;
};

// The kept lines of the file and the lookups over them.
class InstallInf {
public:
    static InstallInf parse(std::string_view text);
    // Empty when the file cannot be opened.
    static std::optional<InstallInf> load(const std::filesystem::path& path);

    const std::vector<std::string>& lines() const { return lines_; }

    // Values hold at most 80 characters unless valueLimit says otherwise.
    std::string text(std::string_view section, std::string_view key, std::string_view fallback,
                     std::size_t valueLimit = 80) const;
    // A value that is not a valid integer (at most one sign, digits only,
    // within the range of int) gives the fallback.
    int integer(std::string_view section, std::string_view key, int fallback) const;
    // Ascending by number; equal numbers keep file order.
    NumberedList numbered(std::string_view section) const;
    // Ascending by disk, then description.
    std::vector<FileRecord> files(std::string_view section, int group) const;
    // File order; macros expanded against the target directories.
    std::vector<PmItem> pmItems(const NumberedList& directories, std::string_view installDir) const;
    std::vector<ExecEntry> executionEntries(const NumberedList& directories, std::string_view installDir) const;

    // The lines of a section (header excluded); empty when it is missing.
    std::vector<std::string_view> section(std::string_view name) const;

private:
    std::vector<std::string> lines_;
};

// One "N=text" line; nothing when N is not a valid integer.
std::optional<NumberedEntry> parseNumberedLine(std::string_view line);
// One file line; nothing when it holds fewer than three valid integers.
std::optional<FileRecord> parseFileLine(std::string_view line, int group);
// One execution line; nothing when it is malformed.
std::optional<ExecEntry> parseExecutionLine(std::string_view line, const NumberedList& directories,
                                            std::string_view installDir);

// The {N} macros: N from 1 to the number of target directories becomes the
// full path of target directory N without blanks.
std::string expandMacros(std::string_view text, const NumberedList& directories, std::string_view installDir);

// The install directory proposed when the file names none: below
// ~/.local/opt, or /opt when run as root, named after the product (or the
// group) without blanks.
std::string defaultInstallDirectory(std::string_view productName, std::string_view groupName);

// A directory as typed or written in the file, made absolute against the
// home directory ("~/x" and "x" both mean $HOME/x).
std::string absoluteInstallDirectory(std::string_view directory);

// A name from the file that stays below the directory it is joined to: not
// empty, not absolute, no ".." component.
bool isContainedPath(std::string_view path);

// Everything the installer takes from the file before copying.
struct InstallDescription {
    std::string productName;
    std::string installDirectory;
    std::string groupName;
    int freeSpace = 0;
    bool trace = false;
    NumberedList disks;
    NumberedList directories;
    NumberedList sourceDirs;
    NumberedList fileGroups;  // at most five
    std::vector<FileRecord> windowsFiles;
    std::array<std::vector<FileRecord>, 5> groupFiles;
};

InstallDescription describe(const InstallInf& inf);

// The files of the chosen groups (selected[g - 1] is the flag of group
// number g) and the Windows files, sorted by disk, then description.
std::vector<FileRecord> buildCopyList(const InstallDescription& d, const std::array<bool, 5>& selected);

}  // namespace lumora::installer
