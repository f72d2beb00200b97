#include "installer/InstallPlan.h"

#include <algorithm>
#include <cmath>

namespace lumora::installer {
namespace {

void appendDirectory(std::string& path, std::string_view name)
{
    if (name == ".")
        return;
    path += name;
    path += kPathSeparator;
}

}  // namespace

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

std::string expansionDirectory(std::string_view targetPath)
{
    const auto slash = targetPath.rfind(kPathSeparator);
    return std::string(slash == std::string_view::npos ? std::string_view() : targetPath.substr(0, slash + 1));
}

std::vector<std::string> directoriesToCreate(std::string_view installDir, const NumberedList& directories)
{
    std::vector<std::string> out;
    auto addLevels = [&out](std::string_view path) {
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

bool sourceIsDestination(std::string_view installDir, std::string_view sourceDir)
{
    return equalsFolded(installDir, sourceDir);
}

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

int copyPercentage(std::size_t i, std::size_t total)
{
    return total == 0 ? 0 : static_cast<int>(std::lround(100.0 * static_cast<double>(i) / static_cast<double>(total)));
}

}  // namespace lumora::installer
