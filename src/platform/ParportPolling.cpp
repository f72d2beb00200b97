#include "platform/ParportPolling.h"

namespace lumora {

ParportPolling::ParportPolling(PlixLink& link, int intervalMs) : link_(link)
{
    // A coarse timer may fire up to 5 % late; a precise one keeps a frame's
    // way to the Monitor within a slice or two.
    timer_.setTimerType(Qt::PreciseTimer);
    timer_.setInterval(intervalMs);
    QObject::connect(&timer_, &QTimer::timeout, [this] {
        runPlixSlice(link_);
        if (!link_.wantsPolling())
            timer_.stop();
    });
}

void ParportPolling::update()
{
    if (link_.wantsPolling() && !timer_.isActive())
        timer_.start();
    else if (!link_.wantsPolling())
        timer_.stop();
}

}  // namespace lumora
