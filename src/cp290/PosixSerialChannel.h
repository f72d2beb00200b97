// A ByteChannel over a POSIX terminal device (a serial port or the slave of
// a pseudo-terminal): 600 baud, 8N1, raw, no flow control, non-blocking.
// It has no event loop of its own: its owner calls poll() (or watches fd())
// and poll() reports arrivals through the "data arrived" callback.
#pragma once

#include "cp290/ByteChannel.h"

#include <cstdint>
#include <deque>

namespace lumora {

class PosixSerialChannel : public ByteChannel {
public:
    PosixSerialChannel() = default;
    ~PosixSerialChannel() override;
    PosixSerialChannel(const PosixSerialChannel&) = delete;
    PosixSerialChannel& operator=(const PosixSerialChannel&) = delete;

    ChannelOpen open(const std::string& devicePath) override;
    void close() override;
    bool isOpen() const override { return fd_ >= 0; }
    bool write(std::uint8_t byte) override;
    int read() override;
    int bytesQueued() override;
    bool waitForData(int ms) override;

    int fd() const { return fd_; }
    // Waits up to ms for input, takes what came into the queue and, if
    // anything did, calls the "data arrived" callback. False once the
    // device is gone.
    bool poll(int ms);

private:
    // Moves what the kernel holds into queue_; false when the device is gone.
    bool fill();
    void lose();

    int fd_ = -1;
    std::deque<std::uint8_t> queue_;
};

}  // namespace lumora
