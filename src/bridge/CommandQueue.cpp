#include "bridge/CommandQueue.h"

#include <algorithm>

namespace lumora::bridge {

QueueResult CommandQueue::push(const QueuedCommand& command)
{
    const auto same = std::find_if(waiting_.begin(), waiting_.end(), [&](const QueuedCommand& c) {
        return c.house == command.house && c.unit == command.unit;
    });
    if (same != waiting_.end()) {
        waiting_.erase(same);
        waiting_.push_back(command);
        return QueueResult::Replaced;
    }
    if (waiting_.size() >= kCommandQueueSize)
        return QueueResult::Full;
    waiting_.push_back(command);
    return QueueResult::Added;
}

std::optional<QueuedCommand> CommandQueue::pop()
{
    if (waiting_.empty())
        return std::nullopt;
    QueuedCommand c = waiting_.front();
    waiting_.pop_front();
    return c;
}

}  // namespace lumora::bridge
