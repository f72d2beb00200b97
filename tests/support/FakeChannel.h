// The serial port of the tests: bytes from the device are what the test
// feeds, bytes to it are kept. By default every device opens (or none,
// with openResult); the shell's port (AnsweringPort) opens only devices
// whose path starts with "/fake/ok" and answers a status request like a
// CP290 that kept (or lost) its power.
#pragma once

#include "core/X10.h"
#include "cp290/ByteChannel.h"

#include <cerrno>
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

namespace lumora::testing {

class FakeChannel : public ByteChannel {
public:
    struct AnsweringPort {};

    FakeChannel() = default;
    explicit FakeChannel(AnsweringPort) : okPrefix("/fake/ok"), answerStatus(true) {}

    ChannelOpen open(const std::string& path) override
    {
        ++opens;
        openedPath = path;
        const ChannelOpen result =
            !okPrefix.empty() && path.rfind(okPrefix, 0) != 0 ? ChannelOpen::CannotOpen : openResult;
        open_ = result == ChannelOpen::Ok;
        setOpenError(open_ ? 0 : failErrno);
        return result;
    }
    void close() override
    {
        if (open_)
            ++closes;
        open_ = false;
        in.clear();
    }
    bool isOpen() const override { return open_; }
    bool write(std::uint8_t b) override
    {
        written.push_back(b);
        // FF x16 then command 4: the status request.
        if (answerStatus && b == 0x04 && endsWithSync())
            queueStatus();
        return open_;
    }
    int read() override
    {
        if (!open_ || in.empty())
            return -1;
        const int b = in.front();
        in.pop_front();
        return b;
    }
    int bytesQueued() override { return static_cast<int>(in.size()); }
    bool waitForData(int) override { return !in.empty(); }

    // Bytes from the device; with notify the "data arrived" notice follows.
    void feed(const std::vector<std::uint8_t>& bytes, bool notify = true)
    {
        in.insert(in.end(), bytes.begin(), bytes.end());
        if (notify)
            notifyDataArrived();
    }
    // The same for the byte lists of the Monitor's tests (0..255 as int).
    void arrive(const std::vector<int>& bytes)
    {
        for (int b : bytes)
            in.push_back(static_cast<std::uint8_t>(b));
        notifyDataArrived();
    }
    // The device goes away (an adapter pulled out).
    void pull() { notifyLost(), open_ = false; }

    // The status answer of a CP290 at 09:05 on day bit 2.
    void queueStatus()
    {
        const std::uint8_t minute = 5, hour = 9, day = 0x04, house = houseToCp290Byte(baseHouse);
        const std::uint8_t status = powerLost ? 0x00 : 0x01;
        for (int i = 0; i < 6; ++i)
            in.push_back(0xFF);
        for (std::uint8_t b :
             {status, minute, hour, day, house, static_cast<std::uint8_t>(minute + hour + day + house)})
            in.push_back(b);
        notifyDataArrived();
    }

    std::string okPrefix;  // empty: every path opens with openResult
    ChannelOpen openResult = ChannelOpen::Ok;
    int failErrno = ENOENT;  // the reason a failing open gives
    bool answerStatus = false;
    bool powerLost = false;
    HouseCode baseHouse = 0;

    int opens = 0;
    int closes = 0;
    std::string openedPath;
    std::vector<std::uint8_t> written;
    std::deque<std::uint8_t> in;

private:
    bool endsWithSync() const
    {
        if (written.size() < 17)
            return false;
        for (std::size_t i = written.size() - 17; i < written.size() - 1; ++i)
            if (written[i] != 0xFF)
                return false;
        return true;
    }

    bool open_ = false;
};

}  // namespace lumora::testing
