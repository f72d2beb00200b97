// Runs the PLIX idle step from a timer instead of the old busy idle loop:
// every kPlixPollIntervalMs one slice (PlixPoller.h) while a port is
// selected, and no wake-ups at all while none is.
#pragma once

#include "plix/PlixLink.h"
#include "plix/PlixPoller.h"

#include <QTimer>

namespace lumora {

class ParportPolling {
public:
    explicit ParportPolling(PlixLink& link, int intervalMs = kPlixPollIntervalMs);
    ParportPolling(const ParportPolling&) = delete;
    ParportPolling& operator=(const ParportPolling&) = delete;

    // Starts or stops the timer to match PlixLink::wantsPolling(); call it
    // after selecting a port, "&No PLIX" and at start-up. The timer stops by
    // itself when the link gives the port up (a timeout while sending).
    void update();
    bool active() const { return timer_.isActive(); }

private:
    PlixLink& link_;
    QTimer timer_;
};

}  // namespace lumora
