// The paths and commands of the copy phase, decided without a window.
#pragma once

#include "installer/InstallInf.h"

#include <optional>
#include <string>
#include <vector>

namespace lumora::installer {

// S, a separator unless S ends with one, and the source directory's name
// with a separator (nothing for ".").
std::string sourceDirectoryFor(std::string_view s, std::string_view sourceDirName);

// The Windows system directory (with a final separator) for a Windows file,
// else the install directory, a separator and the target directory's name
// with a separator (nothing for ".").
std::string targetDirectoryFor(const FileRecord& file, std::string_view installDir, std::string_view systemDir,
                               const NumberedList& directories);

// The directory a compressed file is expanded into: the target path with
// everything after its last separator removed.
std::string expansionDirectory(std::string_view targetPath);

// The install directory and every target directory other than ".", each
// level in turn, so that they can be created from the top down.
std::vector<std::string> directoriesToCreate(std::string_view installDir, const NumberedList& directories);

// True when the install directory is the file's source directory: the same
// directory on disk, however the paths are written ("disk1/.", "disk1//",
// a symlink to it). Paths that do not exist are never the same.
bool sourceIsDestination(std::string_view installDir, std::string_view sourceDir);

// True when both paths name one existing regular file (a symlink at either
// path counts as a different file: it is replaced, never written through).
bool sameFile(const std::string& a, const std::string& b);

// The existing path for a name relative to dir: each component as written
// when it exists, else the entry of its directory that matches it ignoring
// letter case (the first in byte order of several) (disks written on DOS hold "INSTALL.INF", a disk made
// here "install.inf"). Nothing when no such path exists.
std::optional<std::string> findIgnoringCase(const std::string& dir, std::string_view relative);

// The first symlink along path (the path itself included) owned by someone
// other than this user or root; nothing when there is none. Files are never
// placed through such a link.
std::optional<std::string> foreignSymlink(const std::string& path);

// "[CreateGroup(group)]" followed by "[AddItem(command line,name)]" for
// each item, in file order.
std::string programManagerCommands(std::string_view group, const std::vector<PmItem>& items);

// Percentage shown while copying record i (1-based) of total.
int copyPercentage(std::size_t i, std::size_t total);

}  // namespace lumora::installer
