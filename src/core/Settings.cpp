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

namespace {

// A stored 0 reads as the default; so does a value outside the range that
// the Lat/Longitude dialog accepts (-180..180), which the sun calculation
// could not take.
int configuredDegrees(const ConfigStore& config, const char* key, int fallback)
{
    const int value = config.readInt(szSec_options, key, fallback);
    return value == 0 || value < -kMaxDegrees || value > kMaxDegrees ? fallback : value;
}

// One integer of a placement: an optional sign, digits, in 16-bit range;
// false for anything else. Skips the blanks before it.
bool placementNumber(const char*& p, int& out)
{
    while (*p == ' ' || *p == '\t')
        ++p;
    const bool negative = *p == '-';
    if (*p == '-' || *p == '+')
        ++p;
    if (*p < '0' || *p > '9')
        return false;
    long value = 0;
    for (; *p >= '0' && *p <= '9'; ++p) {
        value = value * 10 + (*p - '0');
        if (value > 32768)
            return false;
    }
    value = negative ? -value : value;
    if (value < -32768 || value > 32767)
        return false;
    out = static_cast<int>(value);
    return true;
}

}  // namespace

int configuredLatitude(const ConfigStore& config)
{
    return configuredDegrees(config, KEY_Latitude, 41);
}

int configuredLongitude(const ConfigStore& config)
{
    return configuredDegrees(config, KEY_Longitude, 74);
}

std::string formatPlacement(ShowState state, const Rect& normal)
{
    const char letter = state == ShowState::Maximized ? 'M' : state == ShowState::Minimized ? 'I' : 'N';
    char text[64];
    std::snprintf(text, sizeof text, "%c %d %d %d %d", letter, normal.left, normal.top, normal.right, normal.bottom);
    return text;
}

Placement readPlacement(const std::optional<std::string>& value, int screenWidth, int screenHeight, bool allowMaximized)
{
    Placement placement;
    if (!value || value->empty())
        return placement;
    const char letter = (*value)[0];
    if (letter == 'M' && allowMaximized)
        placement.state = ShowState::Maximized;
    else if (letter == 'I')
        placement.state = ShowState::Minimized;

    // Coordinates are 16-bit, as the old window calls had them; a number
    // outside that range makes the placement unusable like any bad text.
    int left = 0, top = 0, right = 0, bottom = 0;
    const char* p = value->c_str() + 1;
    if (!placementNumber(p, left) || !placementNumber(p, top) || !placementNumber(p, right) ||
        !placementNumber(p, bottom))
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
