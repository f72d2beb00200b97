/*
 * Drives a Cp290Link by polling: the link arms a deadline and posts answers, turn() fires the
 * timeout and then delivers those answers, and runUntil() alternates port polling with turns until
 * a condition holds or time runs out.
 */
#include "cp290/PollingLinkHost.h"

#include "cp290/PosixSerialChannel.h"

#include <thread>

namespace lumora {

void PollingLinkHost::startTimer1(int ms)
{
    deadline_ = Clock::now() + std::chrono::milliseconds(ms);
}

void PollingLinkHost::reportWaiting()
{
    if (onReport)
        onReport();
}

std::vector<AnswerRoute> PollingLinkHost::turn(Cp290Link& link)
{
    if (deadline_ && Clock::now() >= *deadline_)
        link.onTimer1();
    std::vector<AnswerRoute> routes;
    // Answers posted while these are handled wait for the next turn, as
    // posted messages do.
    std::deque<long> now;
    now.swap(posted_);
    for (long lParam : now) {
        routes.push_back(link.handleAnswer(lParam));
        if (routes.back() == AnswerRoute::ToMonitor && onReport)
            onReport();
    }
    return routes;
}

// The condition is tested before the limit, so one already true succeeds even with ms 0; a slow
// turn can overrun the limit.
bool PollingLinkHost::runUntil(Cp290Link& link, PosixSerialChannel& channel, const std::function<bool()>& done, int ms)
{
    const auto end = Clock::now() + std::chrono::milliseconds(ms);
    while (!done()) {
        if (Clock::now() >= end)
            return false;
        if (!channel.poll(10)) {
            if (posted_.empty() && !deadline_)
                return done();  // no port, nothing pending: nothing can change
            // Keeps the loop from spinning while only a timer or posted answer is pending.
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        turn(link);
    }
    return true;
}

}  // namespace lumora
