#include "core/Settings.h"

#include "core/ConfigKeys.h"

#include <cstdio>
#include <cstring>

namespace lumora {

std::optional<int> configuredComPort(const ConfigStore& config)
{
    const auto port = config.readString(SEC_INTERFACE, KEY_PORT);
    if (!port || port->empty())
        return std::nullopt;
    for (int i = 0; i < 4; ++i)
        if (*port == kComPortNames[i])
            return i;
    return 0;
}

HouseCode configuredBaseHouse(const ConfigStore& config)
{
    const auto base = config.readString(SEC_INTERFACE, KEY_BASE);
    if (!base || base->empty())
        return 0;
    return houseFromLetter((*base)[0]).value_or(0);
}

std::optional<int> configuredPlixPort(const ConfigStore& config)
{
    const auto plix = config.readString(SEC_INTERFACE, KEY_PLIX);
    if (!plix || plix->size() < 4)
        return std::nullopt;
    const char digit = (*plix)[3];
    if (digit < '1' || digit > '3')
        return std::nullopt;
    return digit - '1';
}

int configuredLatitude(const ConfigStore& config)
{
    const int value = config.readInt(szSec_options, KEY_Latitude, 41);
    return value == 0 ? 41 : value;
}

int configuredLongitude(const ConfigStore& config)
{
    const int value = config.readInt(szSec_options, KEY_Longitude, 74);
    return value == 0 ? 74 : value;
}

std::string formatPlacement(ShowState state, const Rect& normal)
{
    const char letter = state == ShowState::Maximized ? 'M' : state == ShowState::Minimized ? 'I' : 'N';
    char text[64];
    std::snprintf(text, sizeof text, "%c %d %d %d %d", letter, normal.left, normal.top, normal.right,
                  normal.bottom);
    return text;
}

Placement readPlacement(const std::optional<std::string>& value, int screenWidth, int screenHeight,
                        bool allowMaximized)
{
    Placement placement;
    if (!value || value->empty())
        return placement;
    const char letter = (*value)[0];
    if (letter == 'M' && allowMaximized)
        placement.state = ShowState::Maximized;
    else if (letter == 'I')
        placement.state = ShowState::Minimized;

    char state = 0;
    int left = 0, top = 0, right = 0, bottom = 0;
    if (std::sscanf(value->c_str(), "%c %d %d %d %d", &state, &left, &top, &right, &bottom) != 5)
        return placement;
    placement.hasPosition = true;
    placement.hasSize = true;
    placement.left = left;
    placement.top = top;
    placement.width = right - left;
    placement.height = bottom - top;
    if (left >= screenWidth || top >= screenHeight)
        placement.hasPosition = false;
    if (placement.width <= 0 || placement.height <= 0 || placement.height > screenHeight)
        placement.hasSize = false;
    return placement;
}

std::string normalizedDataDirectory(const std::string& value)
{
    if (value.size() > 2 && (value.back() == '/' || value.back() == '\\'))
        return value.substr(0, value.size() - 1);
    return value;
}

}  // namespace lumora
