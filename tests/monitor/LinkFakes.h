// A serial port and a frame for the CP290 link in the Monitor's tests.
#pragma once

#include "cp290/ByteChannel.h"
#include "cp290/Cp290Link.h"

#include <deque>
#include <string>
#include <vector>

namespace lumora::testing {

// Bytes the test puts on the line; the link sees them as a serial port.
class FakeChannel : public ByteChannel {
public:
    ChannelOpen open(const std::string&) override
    {
        open_ = true;
        return ChannelOpen::Ok;
    }
    void close() override { open_ = false; }
    bool isOpen() const override { return open_; }
    bool write(std::uint8_t) override { return true; }
    int read() override
    {
        if (queue.empty())
            return -1;
        const int b = queue.front();
        queue.pop_front();
        return b;
    }
    int bytesQueued() override { return static_cast<int>(queue.size()); }
    bool waitForData(int) override { return !queue.empty(); }

    void arrive(const std::vector<int>& bytes)
    {
        queue.insert(queue.end(), bytes.begin(), bytes.end());
        notifyDataArrived();
    }

    std::deque<int> queue;

private:
    bool open_ = false;
};

// The frame's side: posted answers wait until the test runs the loop.
class QueueHost : public LinkHost {
public:
    void startTimer1(int) override {}
    void killTimer1() override {}
    void postAnswer(long lParam) override { posted.push_back(lParam); }
    void setBusy(bool) override {}
    void notifyRequesterTimeout(Requester&) override {}
    std::deque<long> posted;
};

}  // namespace lumora::testing
