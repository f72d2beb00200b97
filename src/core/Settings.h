// The reading rules of the settings in "X10.INI".
#pragma once

#include "core/ConfigStore.h"
#include "core/X10.h"

#include <optional>
#include <string>

namespace lumora {

// "Port": compared exactly with "COM1:".."COM4:". Absent or empty: no port
// (demo mode). Any other value selects COM1: (index 0).
std::optional<int> configuredComPort(const ConfigStore& config);
// "Base": the first character, "A".."P"; anything else gives house A.
HouseCode configuredBaseHouse(const ConfigStore& config);
// "PLIX": the fourth character "1".."3" selects LPT1..LPT3 (0..2).
std::optional<int> configuredPlixPort(const ConfigStore& config);
// "Latitude"/"Longitude": 41 and 74 when absent, 0 or outside -180..180.
inline constexpr int kMaxDegrees = 180;
int configuredLatitude(const ConfigStore& config);
int configuredLongitude(const ConfigStore& config);

// A window placement "%c %d %d %d %d".
enum class ShowState { Normal, Maximized, Minimized };

struct Rect {
    int left = 0, top = 0, right = 0, bottom = 0;
    int width() const { return right - left; }
    int height() const { return bottom - top; }
    bool operator==(const Rect&) const = default;
};

struct Placement {
    ShowState state = ShowState::Normal;
    bool hasPosition = false;  // false: the platform's default position
    bool hasSize = false;      // false: the platform's default size
    int left = 0, top = 0, width = 0, height = 0;
};

std::string formatPlacement(ShowState state, const Rect& normal);
// allowMaximized: only the main window honours "M". Each number must lie
// in -32768..32767, else the placement counts as absent.
Placement readPlacement(const std::optional<std::string>& value, int screenWidth, int screenHeight,
                        bool allowMaximized);

// "Data_Directory" longer than 2 characters and ending in the separator
// loses it. On this system the separator is "/", and "C:\" style values
// are treated by the same rule with "\" too.
std::string normalizedDataDirectory(const std::string& value);

}  // namespace lumora
