#include "core/DataDirectory.h"

#include "core/ConfigKeys.h"
#include "core/Settings.h"

#include <cstdlib>

namespace lumora {

namespace {
std::filesystem::path xdgDirectory(const char* variable, const char* belowHome)
{
    if (const char* v = std::getenv(variable); v && *v == '/')
        return v;
    const char* home = std::getenv("HOME");
    return std::filesystem::path(home && *home ? home : ".") / belowHome;
}
}  // namespace

std::filesystem::path xdgDataHome()
{
    return xdgDirectory("XDG_DATA_HOME", ".local/share");
}
std::filesystem::path xdgConfigHome()
{
    return xdgDirectory("XDG_CONFIG_HOME", ".config");
}

std::filesystem::path defaultDataDirectory()
{
    return xdgDataHome() / "lumora";
}

std::filesystem::path dataDirectory(const ConfigStore& config)
{
    if (const auto dir = config.readString(szSec_options, KEY_DIR); dir && !dir->empty())
        return normalizedDataDirectory(*dir);
    return defaultDataDirectory();
}

}  // namespace lumora
