// Small routines shared by LUMORA and LUMCONF.
#pragma once

#include "core/ConfigStore.h"
#include "core/Settings.h"

#include <string>
#include <string_view>

namespace lumora {

// An integer written as the decimal text "%d".
[[nodiscard]] bool WritePrivateProfileInt(ConfigStore& config, std::string_view section, std::string_view key,
                                          int value);

// Changes the current directory. A leading drive ("C:") names no place on
// this system, so such a text is simply a directory that does not exist,
// except that the drive alone means the root. Negative on failure.
int mychdir(const std::string& directory);

// A point of the screen and the client origin of a window on the screen.
struct Point {
    int x = 0, y = 0;
};
// Both corners of the rectangle moved between screen coordinates and the
// client coordinates of a window whose client area starts at clientOrigin.
void ScreenToClientRect(Point clientOrigin, Rect& rect);
void ClientToScreenRect(Point clientOrigin, Rect& rect);

}  // namespace lumora
