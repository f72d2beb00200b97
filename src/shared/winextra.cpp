#include "shared/winextra.h"

#include <cctype>
#include <unistd.h>

namespace lumora {

bool WritePrivateProfileInt(ConfigStore& config, std::string_view section, std::string_view key, int value)
{
    return config.writeString(section, key, std::to_string(value));
}

int mychdir(const std::string& directory)
{
    if (directory.empty())
        return -1;
    std::string target = directory;
    // "X:" alone goes to the root of the drive; with only one tree, that
    // is the root.
    if (target.size() == 2 && target[1] == ':' && std::isalpha(static_cast<unsigned char>(target[0])))
        target = "/";
    return ::chdir(target.c_str()) == 0 ? 0 : -1;
}

void ScreenToClientRect(Point clientOrigin, Rect& rect)
{
    rect.left -= clientOrigin.x;
    rect.right -= clientOrigin.x;
    rect.top -= clientOrigin.y;
    rect.bottom -= clientOrigin.y;
}

void ClientToScreenRect(Point clientOrigin, Rect& rect)
{
    rect.left += clientOrigin.x;
    rect.right += clientOrigin.x;
    rect.top += clientOrigin.y;
    rect.bottom += clientOrigin.y;
}

}  // namespace lumora
