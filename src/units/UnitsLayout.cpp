#include "units/UnitsLayout.h"

#include <algorithm>
#include <cstdlib>

namespace lumora {

int unitsRowHeight(const UnitFont& font, const IconMetrics& metrics)
{
    return 4 * font.lineHeight() + metrics.iconHeight;
}

void layoutUnits(UnitTable& table, UnitsView& view, const UnitFont& font, const IconMetrics& metrics)
{
    view.rowHeight = unitsRowHeight(font, metrics);
    int x = 0;
    int row = 0;
    int y = metrics.iconHeight / 6;
    for (UnitRecord& r : table) {
        const int w = std::max({r.descriptionWidth, r.locationWidth, metrics.iconWidth}) + font.maxCharWidth;
        // Also for the first cell of a row: a cell wider than the client
        // leaves that row empty and sits alone below it.
        if (x + w > view.clientWidth) {
            ++row;
            y += view.rowHeight;
            x = 0;
        }
        r.left = x;
        r.right = x + w;
        r.top = y;
        r.bottom = y + metrics.iconHeight + 3 * font.lineHeight();
        r.row = row;
        x = r.right;
    }
    view.rows = row + 1;
    view.maxScroll = std::max(0, view.rows - view.wholeRows());
    view.scroll = std::clamp(view.scroll, 0, view.maxScroll);
}

std::optional<int> hitTestUnit(const UnitTable& table, const UnitsView& view, int x, int y)
{
    const int offset = view.offset();
    for (int i = 0; i < table.count(); ++i) {
        const UnitRecord& r = table[i];
        if (r.left < x && x < r.right && r.top - offset < y && y < r.bottom - offset)
            return i;
    }
    return std::nullopt;
}

bool reorderUnit(UnitTable& table, int target)
{
    const int i = table.currentIndex();
    if (!table.valid(i) || !table.valid(target) || target == i || target == i + 1)
        return false;
    UnitRecord moving = table[i];
    if (target < i) {
        for (int k = i; k > target; --k)
            table[k] = table[k - 1];
        table[target] = moving;
        table.setCurrentIndex(target);
    } else {
        for (int k = i; k < target - 1; ++k)
            table[k] = table[k + 1];
        table[target - 1] = moving;
        table.setCurrentIndex(target - 1);
    }
    return true;
}

namespace {

std::optional<int> nearestInRow(const UnitTable& table, int row, int left)
{
    std::optional<int> best;
    int bestDistance = 0;
    for (int i = 0; i < table.count(); ++i) {
        if (table[i].row != row)
            continue;
        const int d = std::abs(table[i].left - left);
        if (!best || d < bestDistance) {
            best = i;
            bestDistance = d;
        }
    }
    return best;
}

}  // namespace

std::optional<int> navigateUnits(const UnitTable& table, UnitsKey key)
{
    const int n = table.count();
    const int i = table.currentIndex();
    if (n == 0 || !table.valid(i))
        return std::nullopt;
    const int next = (i + 1) % n;
    const int previous = (i + n - 1) % n;
    switch (key) {
    case UnitsKey::Tab: return next;
    case UnitsKey::ShiftTab: return previous;
    case UnitsKey::Left:
    case UnitsKey::Right: {
        const int candidate = key == UnitsKey::Left ? previous : next;
        if (table[candidate].top != table[i].top)
            return std::nullopt;
        return candidate;
    }
    case UnitsKey::Up:
        if (table[i].row == 0)
            return std::nullopt;
        return nearestInRow(table, table[i].row - 1, table[i].left);
    case UnitsKey::Down: return nearestInRow(table, table[i].row + 1, table[i].left);
    }
    return std::nullopt;
}

int scrollTarget(const UnitsView& view, ScrollAction action, int thumbRow)
{
    const int page = std::max(1, view.wholeRows());
    int target = view.scroll;
    switch (action) {
    case ScrollAction::LineUp: target -= 1; break;
    case ScrollAction::LineDown: target += 1; break;
    case ScrollAction::PageUp: target -= page; break;
    case ScrollAction::PageDown: target += page; break;
    case ScrollAction::Thumb: target = thumbRow; break;
    case ScrollAction::Top: target = 0; break;
    case ScrollAction::Bottom: target = view.maxScroll; break;
    }
    return std::clamp(target, 0, view.maxScroll);
}

UnitPaintPlan planUnitPaint(const UnitRecord& unit, const UnitStateTable& states, const UnitsView& view,
                            const UnitFont& font, const IconMetrics& metrics)
{
    UnitPaintPlan p;
    const int offset = view.offset();
    const int level = states.trackedLevel(unit.house, unit.unit);
    const bool dimmed = unit.isLamp() && level >= 1 && level <= kFullyDimmed;

    p.drawIcon = unit.row >= view.scroll;
    p.iconX = unit.left + (unit.right - unit.left) / 2 - unit.iconWidth / 2;
    p.iconY = unit.top - offset;
    p.onIcon = states.isOn(unit.house, unit.unit);
    if (dimmed) {
        const int m = std::min(level, 15);
        p.dimBand = true;
        p.bandLeft = p.iconX;
        p.bandTop = p.iconY + unit.dimBandHeight * m / 17;
        p.bandRight = p.iconX + unit.iconWidth;
        p.bandBottom = p.bandTop + metrics.frameWidth;
    }

    p.addressText = unitKeyName(unit.house, unit.unit);
    if (dimmed)
        p.addressText += " " + std::to_string(levelPercent(level)) + "%";
    p.textLeft = unit.left;
    p.textRight = unit.right;
    p.textBottom = unit.bottom - offset;
    p.addressY = p.textBottom - 3 * font.charHeight - font.externalLeading;
    p.drawLocation = !unit.location.empty();
    p.locationY = p.textBottom - 2 * font.lineHeight();
    p.descriptionY = p.drawLocation ? p.textBottom - font.lineHeight() : p.textBottom - 2 * font.lineHeight();
    return p;
}

TextColours unitTextColours(bool current, const SystemColours& c)
{
    if (!current)
        return {c.windowText, c.window};
    if (c.activeCaption == c.window)
        return {c.activeCaption, c.captionText};
    return {c.captionText, c.activeCaption};
}

}  // namespace lumora
