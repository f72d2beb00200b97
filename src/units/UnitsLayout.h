// The Units window's geometry without a window: cells that flow in rows
// like words, the scroll range, the hit test, what one cell paints where,
// reordering and keyboard moves.
#pragma once

#include "units/UnitFont.h"
#include "units/UnitState.h"
#include "units/UnitTable.h"

#include <cstdint>
#include <optional>
#include <string>

namespace lumora {

struct UnitsView {
    int clientWidth = 0;
    int clientHeight = 0;
    int rowHeight = 0;
    int rows = 1;
    int scroll = 0;  // in rows, 0 = top
    int maxScroll = 0;

    int offset() const { return scroll * rowHeight; }
    int wholeRows() const { return rowHeight > 0 ? clientHeight / rowHeight : 0; }
};

// 4 label lines and an icon.
int unitsRowHeight(const UnitFont& font, const IconMetrics& metrics);

// Places every unit's cell, records its row, and sets the rows, the
// maximum scroll position and the clamped scroll position.
void layoutUnits(UnitTable& table, UnitsView& view, const UnitFont& font, const IconMetrics& metrics);

// The first unit whose cell strictly contains the client point.
std::optional<int> hitTestUnit(const UnitTable& table, const UnitsView& view, int x, int y);

// Moves the current unit in front of the unit at target. Returns false when
// nothing changes (target is the current unit or its successor).
bool reorderUnit(UnitTable& table, int target);

enum class UnitsKey { Tab, ShiftTab, Left, Right, Up, Down };
// The unit that becomes current, or nullopt when the key changes nothing.
std::optional<int> navigateUnits(const UnitTable& table, UnitsKey key);

enum class ScrollAction { LineUp, LineDown, PageUp, PageDown, Thumb, Top, Bottom };
// The new scroll position for an action, clamped to 0..maximum.
int scrollTarget(const UnitsView& view, ScrollAction action, int thumbRow = 0);

// Where and what one unit paints, in client coordinates.
struct UnitPaintPlan {
    bool drawIcon = false;
    int iconX = 0, iconY = 0;
    bool onIcon = false;
    bool dimBand = false;
    int bandLeft = 0, bandTop = 0, bandRight = 0, bandBottom = 0;
    std::string addressText;  // "A3" or, for a dimmed lamp, "A3 50%"
    int addressY = 0;
    bool drawLocation = false;
    int locationY = 0;
    int descriptionY = 0;
    int textLeft = 0, textRight = 0, textBottom = 0;
};
UnitPaintPlan planUnitPaint(const UnitRecord& unit, const UnitStateTable& states, const UnitsView& view,
                            const UnitFont& font, const IconMetrics& metrics);

// Text colours (0xRRGGBB). The current unit uses the caption colours, swapped
// when the active caption colour equals the window colour so it still shows.
struct TextColours {
    std::uint32_t text;
    std::uint32_t background;
};
struct SystemColours {
    std::uint32_t windowText, window, captionText, activeCaption;
};
TextColours unitTextColours(bool current, const SystemColours& colours);

}  // namespace lumora
