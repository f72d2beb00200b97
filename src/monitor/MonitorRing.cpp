#include "monitor/MonitorRing.h"

namespace lumora {

const MonitorLine& MonitorRing::line(int i) const
{
    const int slot = ((newest_ - count_ + 1 + i) % kMonitorLines + kMonitorLines) % kMonitorLines;
    return slots_[static_cast<std::size_t>(slot)];
}

MonitorLine& MonitorRing::advance()
{
    previousNewest_ = newest_;
    previousCount_ = count_;
    newest_ = (newest_ + 1) % kMonitorLines;
    if (count_ < kMonitorLines)
        ++count_;
    // With a full ring the new slot holds the oldest line; keep it so that an
    // undone step (a hidden line) gives it back instead of leaving the
    // hidden line's text in its place.
    MonitorLine& slot = slots_[static_cast<std::size_t>(newest_)];
    saved_ = slot;
    slot.clear();
    return slot;
}

void MonitorRing::undoAdvance()
{
    slots_[static_cast<std::size_t>(newest_)] = saved_;
    newest_ = previousNewest_;
    count_ = previousCount_;
}

void MonitorRing::clear()
{
    newest_ = -1;
    count_ = 0;
    previousNewest_ = -1;
    previousCount_ = 0;
}

}  // namespace lumora
