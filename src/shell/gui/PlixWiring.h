// The PLIX board behind the frame: the PLIX link, its timer 2, its polling,
// and the host calls that reach the frame's menus, cursor and Monitor. The
// CP290 link hands it the direct commands while a board is selected.
#pragma once

#include "cp290/Cp290Link.h"

#include <functional>
#include <memory>
#include <optional>

namespace lumora {

class MainFrame;
class ParallelPort;

class PlixWiring : public PlixSink {
public:
    virtual void startFromConfiguration(std::optional<int> port) = 0;
    virtual void select(int port) = 0;  // -1: "&No PLIX"
    // The port selected, also while the board is being looked for.
    virtual std::optional<int> selection() const = 0;
    // The open port (the simulated board for "sim"), or null.
    virtual ParallelPort* port() const = 0;
    virtual void shutdown() = 0;
    // A queued command has not gone to the board yet (the board holds one).
    virtual bool sendPending() const = 0;

    // A download's Now command went out through the board (or the board
    // stopped answering): the download goes on.
    std::function<void(bool sent)> onSendDone;
};

std::unique_ptr<PlixWiring> makePlixWiring(MainFrame& frame);

}  // namespace lumora
