// A serial port for shell tests: device paths starting with "/fake/ok"
// open, others do not; written bytes are kept; a status request is
// answered like a CP290 that kept its power (or lost it).
#pragma once

#include "cp290/ByteChannel.h"
#include "core/X10.h"

#include <cerrno>
#include <deque>
#include <string>
#include <vector>

namespace lumora::testing {

class FakeChannel : public ByteChannel {
public:
    // Matches by prefix, so "/fake/ok2" opens as well. Failed attempts count in opens too and
    // report ENOENT.
    ChannelOpen open(const std::string& devicePath) override
    {
        ++opens;
        lastPath = devicePath;
        open_ = devicePath.rfind("/fake/ok", 0) == 0;
        setOpenError(open_ ? 0 : ENOENT);
        return open_ ? ChannelOpen::Ok : ChannelOpen::CannotOpen;
    }
    // Counts only when the port was open, so a repeated close does not distort closes. Unread
    // input is dropped, but written is kept for the test to inspect.
    void close() override
    {
        if (open_)
            ++closes;
        open_ = false;
        in_.clear();
    }
    bool isOpen() const override { return open_; }
    bool write(std::uint8_t byte) override
    {
        // Stored before the check, because endsWithSync() expects the command byte to be the last
        // one in written.
        written.push_back(byte);
        // FF x16 then command 4: the status request.
        if (answerStatus && byte == 0x04 && endsWithSync())
            queueStatus();
        return true;
    }
    int read() override
    {
        if (in_.empty())
            return -1;
        const int b = in_.front();
        in_.pop_front();
        return b;
    }
    int bytesQueued() override { return static_cast<int>(in_.size()); }
    // Answers at once and ignores the timeout, so tests never wait.
    bool waitForData(int) override { return !in_.empty(); }

    void queueStatus()
    {
        const std::uint8_t minute = 5, hour = 9, day = 0x04, house = houseToCp290Byte(baseHouse);
        const std::uint8_t status = powerLost ? 0x00 : 0x01;
        for (int i = 0; i < 6; ++i)
            in_.push_back(0xFF);
        // The last byte is the sum of minute, hour, day and house, cut to eight bits: 5 + 9 + 4 =
        // 18 plus the house byte. The status byte is left out.
        for (std::uint8_t b : {status, minute, hour, day, house,
                               static_cast<std::uint8_t>(minute + hour + day + house)})
            in_.push_back(b);
        // Called after all twelve bytes are queued, so a listener can read the complete answer at
        // once.
        notifyDataArrived();
    }

    bool answerStatus = true;
    bool powerLost = false;
    HouseCode baseHouse = 0;
    int opens = 0;
    int closes = 0;
    std::string lastPath;
    std::vector<std::uint8_t> written;

private:
    // Checks the sixteen bytes before the last one, hence the minimum of 17.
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
    std::deque<std::uint8_t> in_;
};

}  // namespace lumora::testing
