// Where the data directory is: "Data_Directory" when it is set, otherwise
// $XDG_DATA_HOME/lumora (~/.local/share/lumora).
#pragma once

#include "core/ConfigStore.h"

#include <filesystem>

namespace lumora {

// $XDG_DATA_HOME (~/.local/share) and $XDG_CONFIG_HOME (~/.config); a
// value that is not an absolute path is ignored, as the XDG rules say.
std::filesystem::path xdgDataHome();
std::filesystem::path xdgConfigHome();

std::filesystem::path defaultDataDirectory();
std::filesystem::path dataDirectory(const ConfigStore& config);

}  // namespace lumora
