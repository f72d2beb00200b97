// Where the data directory is: "Data_Directory" when it is set, otherwise
// $XDG_DATA_HOME/lumora (~/.local/share/lumora).
#pragma once

#include "core/ConfigStore.h"

#include <filesystem>

namespace lumora {

std::filesystem::path defaultDataDirectory();
std::filesystem::path dataDirectory(const ConfigStore& config);

}  // namespace lumora
