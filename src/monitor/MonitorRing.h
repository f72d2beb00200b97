// The last 100 Monitor lines. Line i (0 = oldest) is in slot
// (newest - count + 1 + i) mod 100; the 101st line replaces the oldest.
#pragma once

#include "monitor/MonitorLine.h"

#include <array>

namespace lumora {

inline constexpr int kMonitorLines = 100;

class MonitorRing {
public:
    int count() const { return count_; }
    int newestSlot() const { return newest_; }  // -1 when empty
    const MonitorLine& line(int i) const;       // 0 = oldest, i < count()

    // Moves to the next slot and hands it out empty; the step can be undone
    // (a frame that made no line, a line that is not to be shown).
    MonitorLine& advance();
    void undoAdvance();
    void clear();

private:
    std::array<MonitorLine, kMonitorLines> slots_{};
    int newest_ = -1;
    int count_ = 0;
    int previousNewest_ = -1;
    int previousCount_ = 0;
    MonitorLine saved_;
};

}  // namespace lumora
