// The CP290 report imitated in demo mode: the last direct command comes back
// byte by byte as if the device had sent it, so the Monitor and the unit
// states behave as with a real CP290.
#pragma once

#include "core/X10.h"

#include <cstdint>

namespace lumora {

class DemoReport {
public:
    // The direct command that was not sent: its function number, the house's
    // CP290 byte and the mask.
    void remember(int function, std::uint8_t houseByte, UnitMask mask);
    // Next byte of the 12-byte report: six 0xFF, 0x01, house | function
    // (5 shown as 4, 6 as 5), mask low, mask high, the base house byte and
    // the sum of the five bytes before it; then it starts again.
    std::uint8_t nextByte(std::uint8_t baseHouseByte);

private:
    int function_ = 0;
    std::uint8_t houseByte_ = 0;
    UnitMask mask_ = 0;
    int position_ = 0;
    std::uint8_t sum_ = 0;
};

}  // namespace lumora
