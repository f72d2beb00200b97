#include "shared/DataDirectory.h"

#include "core/ConfigKeys.h"
#include "core/Settings.h"

#include <cstdlib>

namespace lumora {

std::filesystem::path defaultDataDirectory()
{
    if (const char* v = std::getenv("XDG_DATA_HOME"); v && *v == '/')
        return std::filesystem::path(v) / "lumora";
    const char* home = std::getenv("HOME");
    return std::filesystem::path(home && *home ? home : ".") / ".local/share/lumora";
}

std::filesystem::path dataDirectory(const ConfigStore& config)
{
    if (const auto dir = config.readString(szSec_options, KEY_DIR); dir && !dir->empty())
        return normalizedDataDirectory(*dir);
    return defaultDataDirectory();
}

}  // namespace lumora
