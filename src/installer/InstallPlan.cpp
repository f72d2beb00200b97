/*
 * Works out where files come from and go to, and answers questions about the disk before anything
 * is written. The path functions combine file records and directory lists into text, with
 * directories ending in a separator so that a file name can follow. The checks only look at the
 * file system and create or change nothing. The functions share no state, so each can be called
 * alone and in any order.
 */
#include "installer/InstallPlan.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace lumora::installer {
namespace {

// The path has to end in a separator already. "." leaves it unchanged, as it names the directory
// itself.
void appendDirectory(std::string& path, std::string_view name)
{
    if (name == ".")
        return;
    path += name;
    path += kPathSeparator;
}

}  // namespace

// For example "/mnt/cd" with "DISK1" gives "/mnt/cd/DISK1/", and with "." it gives "/mnt/cd/".
std::string sourceDirectoryFor(std::string_view s, std::string_view sourceDirName)
{
    std::string dir(s);
    if (dir.empty() || dir.back() != kPathSeparator)
        dir += kPathSeparator;
    appendDirectory(dir, sourceDirName);
    return dir;
}

std::string targetDirectoryFor(const FileRecord& file, std::string_view installDir, std::string_view systemDir,
                               const NumberedList& directories)
{
    std::string dir;
    // A Windows file goes to the system directory, and its target number is not used.
    if (file.group == 0) {
        dir = systemDir;
        if (dir.empty() || dir.back() != kPathSeparator)
            dir += kPathSeparator;
        return dir;
    }
    dir = installDir;
    dir += kPathSeparator;
    appendDirectory(dir, entryText(directories, file.target));
    return dir;
}

// The separator is kept: "/opt/x/BIN/A.EX$" gives "/opt/x/BIN/". A bare file name gives an empty
// text.
std::string expansionDirectory(std::string_view targetPath)
{
    const auto slash = targetPath.rfind(kPathSeparator);
    return std::string(slash == std::string_view::npos ? std::string_view() : targetPath.substr(0, slash + 1));
}

// Lists each parent before its children, so the directories can be made in this order. "/opt/x"
// with "BIN/SUB" gives "/opt", "/opt/x", "/opt/x/BIN" and "/opt/x/BIN/SUB". A level shared by
// several directories appears once.
std::vector<std::string> directoriesToCreate(std::string_view installDir, const NumberedList& directories)
{
    std::vector<std::string> out;
    auto addLevels = [&out](std::string_view path) {
        // Starting at 1 skips the leading separator, which would otherwise yield an empty level.
        for (std::size_t pos = 1; pos <= path.size(); ++pos) {
            if (pos == path.size() || path[pos] == kPathSeparator) {
                std::string level(path.substr(0, pos));
                if (!level.empty() && std::find(out.begin(), out.end(), level) == out.end())
                    out.push_back(std::move(level));
            }
        }
    };
    addLevels(installDir);
    for (const auto& d : directories) {
        if (d.text == ".")
            continue;
        std::string path(installDir);
        path += kPathSeparator;
        path += d.text;
        addLevels(path);
    }
    return out;
}

// Asks the file system instead of comparing text, so two spellings or a symlink to the same
// directory are recognised. A failed lookup, as for a directory not made yet, counts as different.
bool sourceIsDestination(std::string_view installDir, std::string_view sourceDir)
{
    std::error_code ec;
    return std::filesystem::equivalent(std::filesystem::path(installDir), std::filesystem::path(sourceDir), ec) && !ec;
}

// Compares device and inode, so two hard links to one file are the same. Links are not followed: a
// symlink to the other file counts as different.
bool sameFile(const std::string& a, const std::string& b)
{
    struct stat sa {
    }, sb{};
    return ::lstat(a.c_str(), &sa) == 0 && ::lstat(b.c_str(), &sb) == 0 && S_ISREG(sa.st_mode) && S_ISREG(sb.st_mode) &&
           sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

// Walks the path one component at a time and returns the spelling found on the disk: "bin/app.exe"
// may come back ending in "BIN/App.exe".
std::optional<std::string> findIgnoringCase(const std::string& dir, std::string_view relative)
{
    std::string path = dir;
    std::size_t pos = 0;
    while (pos < relative.size()) {
        auto end = relative.find(kPathSeparator, pos);
        if (end == std::string_view::npos)
            end = relative.size();
        const std::string_view part = relative.substr(pos, end - pos);
        pos = end + 1;
        if (part.empty())
            continue;
        if (path.empty() || path.back() != kPathSeparator)
            path += kPathSeparator;
        std::error_code ec;
        // An exact match wins over one that differs in case and saves reading the directory. The
        // link itself is examined, so a dangling symlink counts as present.
        if (std::filesystem::exists(std::filesystem::symlink_status(path + std::string(part), ec))) {
            path += part;
            continue;
        }
        std::optional<std::string> match;
        // If the directory cannot be opened, the error code keeps this from throwing; the loop
        // then has no entries and the search ends without a match.
        for (const auto& entry : std::filesystem::directory_iterator(path, ec)) {
            const std::string name = entry.path().filename().string();
            // Of several, the first in byte order, whatever the directory's order.
            if (equalsFolded(name, part) && (!match || name < *match))
                match = name;
        }
        if (!match)
            return std::nullopt;
        path += *match;
    }
    std::error_code ec;
    // Needed when the relative path holds no component at all, since nothing has been looked up by
    // then.
    if (!std::filesystem::exists(std::filesystem::symlink_status(path, ec)))
        return std::nullopt;
    return path;
}

// Returns the first symlink along the path that belongs to neither the current user nor root.
// Every leading part is tested, "/a", then "/a/b", because a link in the middle redirects all that
// follows.
std::optional<std::string> foreignSymlink(const std::string& path)
{
    const uid_t me = ::geteuid();
    std::string prefix;
    std::size_t pos = 0;
    while (pos < path.size()) {
        auto end = path.find(kPathSeparator, pos);
        if (end == std::string::npos)
            end = path.size();
        // Cut before the separator: with one at the end, lstat would follow the link instead of
        // describing it.
        prefix = path.substr(0, end);
        pos = end + 1;
        if (prefix.empty())
            continue;
        struct stat st {};
        if (::lstat(prefix.c_str(), &st) != 0)
            break;  // what does not exist yet is made by the installer itself
        if (S_ISLNK(st.st_mode) && st.st_uid != me && st.st_uid != 0)
            return prefix;
    }
    return std::nullopt;
}

// The command line comes before the name: group "Tools" with "Editor" gives
// "[CreateGroup(Tools)][AddItem(/opt/x/ED.EXE,Editor)]".
std::string programManagerCommands(std::string_view group, const std::vector<PmItem>& items)
{
    std::string commands = "[CreateGroup(";
    commands += group;
    commands += ")]";
    for (const auto& item : items) {
        commands += "[AddItem(";
        commands += item.commandLine;
        commands += ',';
        commands += item.name;
        commands += ")]";
    }
    return commands;
}

// An empty list gives 0 rather than a division by zero. Halves round up: 1 of 8 is 12.5 and gives
// 13.
int copyPercentage(std::size_t i, std::size_t total)
{
    return total == 0 ? 0 : static_cast<int>(std::lround(100.0 * static_cast<double>(i) / static_cast<double>(total)));
}

}  // namespace lumora::installer
