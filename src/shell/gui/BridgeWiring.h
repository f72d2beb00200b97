// The MQTT bridge inside LUMORA while it runs, when X10.INI names a broker:
// the broker client's arrivals are read on the event loop, commands go the
// Units window's road (the CP290 link, or the PLIX board behind it), every
// tracked change and Monitor line is published, and notes go to the
// Monitor.
#pragma once

#include <memory>

namespace lumora {

class MainFrame;

class BridgeWiring {
public:
    virtual ~BridgeWiring() = default;
    // Publishes "offline" and closes the connection (at exit).
    virtual void shutdown() = 0;
};

// Null when X10.INI names no broker; a setting that cannot be used is said
// in the Monitor, and there is no bridge either.
std::unique_ptr<BridgeWiring> makeBridgeWiring(MainFrame& frame);

}  // namespace lumora
