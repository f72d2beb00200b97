// The termios byte channel with the GUI's event loop watching its file
// descriptor: arrivals reach the link as the port's "received data" notice.
#pragma once

#include "cp290/PosixSerialChannel.h"

#include <memory>

class QSocketNotifier;

namespace lumora {

class WatchedSerialChannel : public PosixSerialChannel {
public:
    WatchedSerialChannel();
    ~WatchedSerialChannel() override;

    ChannelOpen open(const std::string& devicePath) override;
    void close() override;

private:
    QSocketNotifier* notifier_ = nullptr;
};

}  // namespace lumora
