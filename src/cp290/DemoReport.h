// The CP290 report imitated in demo mode: the last direct command comes back
// byte by byte as if the device had sent it, so the Monitor and the unit
// states behave as with a real CP290.
#pragma once

#include "core/X10.h"

#include <cstdint>
#include <deque>

namespace lumora {

class DemoReport {
public:
    // At most this many commands wait for their echo; beyond it the oldest
    // is forgotten (nobody is reading the echoes).
    static constexpr std::size_t kMaxPending = 64;

    // The direct command that was not sent: its function number, the house's
    // CP290 byte and the mask. Each one is echoed once, in order: a command
    // given before the echo of the one before it was read waits its turn,
    // as the device itself would report both.
    void remember(int function, std::uint8_t houseByte, UnitMask mask);
    // Next byte of the 12-byte report: six 0xFF, 0x01, house | function
    // (5 shown as 4, 6 as 5), mask low, mask high, the base house byte and
    // the sum of the five bytes before it; then it starts again, with the
    // next waiting command or, when none waits, the last one again.
    std::uint8_t nextByte(std::uint8_t baseHouseByte);

private:
    struct Command {
        int function = 0;
        std::uint8_t houseByte = 0;
        UnitMask mask = 0;
    };
    std::deque<Command> pending_;
    Command current_;
    int position_ = 0;
    std::uint8_t sum_ = 0;
};

}  // namespace lumora
