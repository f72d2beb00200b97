/*
 * Keeps unsent direct commands in a queue and plays them back as 12-byte reports, one byte per
 * call, carrying the position and running sum between calls.
 */
#include "cp290/DemoReport.h"

#include "cp290/Cp290Frames.h"

namespace lumora {

void DemoReport::remember(int function, std::uint8_t houseByte, UnitMask mask)
{
    pending_.push_back(Command{function, houseByte, mask});
    if (pending_.size() > kMaxPending)
        pending_.pop_front();
}

std::uint8_t DemoReport::nextByte(std::uint8_t baseHouseByte)
{
    using namespace cp290::report;
    // A waiting command is taken up only at a report's first byte, so one remembered midway cannot
    // mix its mask into the report under way.
    if (position_ == 0 && !pending_.empty()) {
        current_ = pending_.front();
        pending_.pop_front();
    }
    std::uint8_t b = cp290::kSync;
    switch (position_) {
    case Status: b = 0x01; break;
    case HouseFunction:
        b = static_cast<std::uint8_t>(current_.houseByte | (cp290::reportedFunction(current_.function) & 0x0F));
        break;
    case MaskLow: b = static_cast<std::uint8_t>(current_.mask & 0xFF); break;
    case MaskHigh: b = static_cast<std::uint8_t>(current_.mask >> 8); break;
    case BaseHouse: b = baseHouseByte; break;
    case Checksum: b = sum_; break;
    default: break;
    }
    // The sum wraps at 256: 0x01, 0x62, 0x04, 0x00 and 0x60 give 0xC7.
    if (position_ >= Status && position_ < Checksum)
        sum_ = static_cast<std::uint8_t>(sum_ + b);
    if (++position_ == Size) {
        position_ = 0;
        sum_ = 0;
    }
    return b;
}

}  // namespace lumora
