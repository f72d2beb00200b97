// The byte pipe the CP290 link talks through: a serial port opened by device
// path, one byte written at a time, non-blocking reads, a count of bytes
// waiting, and a "data arrived" notice. The GUI gives a QSerialPort one,
// lumoractl and the tests a termios one, and logic tests a fake.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <utility>

namespace lumora {

enum class ChannelOpen {
    Ok,
    CannotOpen,       // the device is not there or not ours
    CannotConfigure,  // opened, but 600 baud 8N1 raw could not be set; already closed again
    InUse,            // another program holds the port (it is opened exclusively)
};

class ByteChannel {
public:
    virtual ~ByteChannel() = default;

    // Opens the port for this program alone (see SerialLock.h).
    [[nodiscard]] virtual ChannelOpen open(const std::string& devicePath) = 0;
    virtual void close() = 0;
    virtual bool isOpen() const = 0;
    // False when the byte could not be handed to the port.
    virtual bool write(std::uint8_t byte) = 0;
    // 0..255, or -1 when nothing is waiting. Never blocks.
    virtual int read() = 0;
    virtual int bytesQueued() = 0;
    // Blocks up to ms for at least one more byte; true when one came.
    virtual bool waitForData(int ms) = 0;

    // The system's reason (an errno value) for the last failed open; 0 when
    // the last open worked or the channel does not know.
    int openError() const { return openError_; }

    // Called when bytes have arrived (may be called with nothing new).
    void setDataArrived(std::function<void()> callback) { dataArrived_ = std::move(callback); }
    // Called once when the device went away (adapter unplugged, peer closed);
    // the channel is closed by then.
    void setLost(std::function<void()> callback) { lost_ = std::move(callback); }

protected:
    void setOpenError(int error) { openError_ = error; }
    void notifyDataArrived()
    {
        if (dataArrived_)
            dataArrived_();
    }
    void notifyLost()
    {
        if (lost_)
            lost_();
    }

private:
    std::function<void()> dataArrived_;
    std::function<void()> lost_;
    int openError_ = 0;
};

}  // namespace lumora
