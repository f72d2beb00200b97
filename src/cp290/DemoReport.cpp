#include "cp290/DemoReport.h"

#include "cp290/Cp290Frames.h"

namespace lumora {

void DemoReport::remember(int function, std::uint8_t houseByte, UnitMask mask)
{
    function_ = function;
    houseByte_ = houseByte;
    mask_ = mask;
}

std::uint8_t DemoReport::nextByte(std::uint8_t baseHouseByte)
{
    using namespace cp290::report;
    std::uint8_t b = cp290::kSync;
    switch (position_) {
    case Status: b = 0x01; break;
    case HouseFunction:
        b = static_cast<std::uint8_t>(houseByte_ | (cp290::reportedFunction(function_) & 0x0F));
        break;
    case MaskLow: b = static_cast<std::uint8_t>(mask_ & 0xFF); break;
    case MaskHigh: b = static_cast<std::uint8_t>(mask_ >> 8); break;
    case BaseHouse: b = baseHouseByte; break;
    case Checksum: b = sum_; break;
    default: break;
    }
    if (position_ >= Status && position_ < Checksum)
        sum_ = static_cast<std::uint8_t>(sum_ + b);
    if (++position_ == Size) {
        position_ = 0;
        sum_ = 0;
    }
    return b;
}

}  // namespace lumora
