// What the Units window's icons show: the tracked on bit and dim level of
// every address. All clear at start-up, never saved. Only ApplyFunction and
// the unit dialog (which clears the on bit of an added address) change it.
#pragma once

#include "core/X10.h"

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

namespace lumora {

inline constexpr int kFullyDimmed = 16;

class UnitStateTable {
public:
    // Bit (unit - 1) set: the unit is tracked as on. Note the bit order is
    // the opposite of UnitMask's.
    std::uint16_t onMask(HouseCode house) const { return onMask_[idx(house)]; }
    void setOnMask(HouseCode house, std::uint16_t mask) { onMask_[idx(house)] = mask; }
    bool isOn(HouseCode house, int unit) const { return (onMask_[idx(house)] >> (unit - 1)) & 1U; }
    void setOn(HouseCode house, int unit, bool on)
    {
        const auto bit = static_cast<std::uint16_t>(1U << (unit - 1));
        if (on)
            onMask_[idx(house)] |= bit;
        else
            onMask_[idx(house)] &= static_cast<std::uint16_t>(~bit);
    }

    // 0 = full brightness or not dimmed, 1..15 sixteenths dimmed, 16 fully
    // dimmed (which is not on).
    int trackedLevel(HouseCode house, int unit) const { return level_[idx(house)][idx(unit - 1)]; }
    void setTrackedLevel(HouseCode house, int unit, int level)
    {
        level_[idx(house)][idx(unit - 1)] = static_cast<std::uint8_t>(level);
    }

    // Told after every change of a unit, with its table index, so the Units
    // window can repaint that one cell. Called synchronously.
    std::function<void(int unitIndex)> onUnitChanged;
    // Listeners beside the window (the MQTT bridge), told after it; they
    // stay for the table's life.
    void addChangeListener(std::function<void(int unitIndex)> listener) { listeners_.push_back(std::move(listener)); }
    void unitChanged(int unitIndex) const
    {
        if (onUnitChanged)
            onUnitChanged(unitIndex);
        for (const auto& listener : listeners_)
            listener(unitIndex);
    }

    void clear()
    {
        onMask_.fill(0);
        for (auto& row : level_)
            row.fill(0);
    }

private:
    static std::size_t idx(int i) { return static_cast<std::size_t>(i & 15); }
    std::array<std::uint16_t, 16> onMask_{};
    std::array<std::array<std::uint8_t, 16>, 16> level_{};
    std::vector<std::function<void(int)>> listeners_;
};

}  // namespace lumora
