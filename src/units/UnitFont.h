// The small label font of unit texts and the system metrics the unit
// pictures are laid out with. Logic takes them as values; the GUI measures
// them from a real font.
#pragma once

#include <functional>
#include <string_view>

namespace lumora {

struct UnitFont {
    int averageCharWidth = 0;
    int maxCharWidth = 0;
    int charHeight = 0;
    int externalLeading = 0;
    std::function<int(std::string_view)> textWidth;

    int lineHeight() const { return charHeight + externalLeading; }
    int measure(std::string_view text) const { return textWidth ? textWidth(text) : 0; }
};

struct IconMetrics {
    int iconWidth = 32;
    int iconHeight = 32;
    int frameWidth = 4;  // the sizing-frame width: height of the dim band
};

}  // namespace lumora
