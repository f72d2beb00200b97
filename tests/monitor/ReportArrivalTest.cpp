// CP290 reports as they really arrive: byte by byte at 600 baud, or several
// in one piece. Each must give exactly one whole line.
#include "support/LinkFakes.h"
#include "MonitorFixture.h"
#include "support/ScriptedMessages.h"
#include "support/TempDir.h"

#include "core/ConfigStore.h"
#include "cp290/Cp290Link.h"
#include "monitor/MonitorLinkWiring.h"
#include "monitor/MonitorModel.h"

#include <gtest/gtest.h>

#include <chrono>
#include <deque>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <thread>
#include <unistd.h>

namespace lumora {
namespace {

using testing::FakeChannel;
using testing::FakeHost;
using testing::House;
using testing::ManualClock;
using testing::reportBytes;

// The slave side of a pseudo-terminal in raw mode, polled by the test as
// the GUI's event loop watches a serial port. A raw terminal read with
// nothing waiting gives 0, which is not the end of the line.
class PtyChannel : public ByteChannel {
public:
    explicit PtyChannel(int fd) : fd_(fd)
    {
        termios tio{};
        ::tcgetattr(fd_, &tio);
        ::cfmakeraw(&tio);
        tio.c_cc[VMIN] = 0;
        tio.c_cc[VTIME] = 0;
        ::tcsetattr(fd_, TCSANOW, &tio);
        ::fcntl(fd_, F_SETFL, ::fcntl(fd_, F_GETFL) | O_NONBLOCK);
    }
    ChannelOpen open(const std::string&) override { return ChannelOpen::Ok; }
    void close() override {}
    bool isOpen() const override { return true; }
    bool write(std::uint8_t) override { return true; }
    int read() override
    {
        fill();
        if (queue_.empty())
            return -1;
        const int b = queue_.front();
        queue_.pop_front();
        return b;
    }
    int bytesQueued() override
    {
        fill();
        return static_cast<int>(queue_.size());
    }
    bool waitForData(int ms) override
    {
        pollfd p{fd_, POLLIN, 0};
        return ::poll(&p, 1, ms) > 0;
    }
    // One turn of the event loop: wait a little, and tell of what came.
    void poll(int ms)
    {
        if (waitForData(ms)) {
            fill();
            notifyDataArrived();
        }
    }

private:
    void fill()
    {
        std::uint8_t buf[64];
        ssize_t n;
        while ((n = ::read(fd_, buf, sizeof buf)) > 0)
            queue_.insert(queue_.end(), buf, buf + n);
    }
    int fd_;
    std::deque<int> queue_;
};

struct Arrival : ::testing::Test {
    testing::TempDir dir;
    testing::ScriptedMessages messages;
    House house;
    ManualClock clock;
    ConfigStore config{dir.path() / "X10.INI"};
    FakeHost host;
    MonitorModel monitor{house.table, house.states, clock.clock()};

    FakeChannel channel;
    Cp290Link link{channel, host, config};

    Arrival()
    {
        monitor.decoder().stamps = StampOptions{false, false};
        house.add(0, 1, IconClass::Lamp, "", "Lamp");
    }
    // The link on the fake port (without it: demo mode), read by the Monitor.
    void connect(bool openPort = true)
    {
        if (openPort) {
            ASSERT_TRUE(link.openPort(0));
        }
        connectMonitorToLink(monitor, link);
    }

    // What the frame does with each posted answer: by LinkState, and an
    // Idle answer is a report for the Monitor.
    void runPosted() { runPosted(link); }
    void runPosted(Cp290Link& link)
    {
        while (!host.posted.empty()) {
            const long lParam = host.posted.front();
            host.posted.pop_front();
            if (link.handleAnswer(lParam) == AnswerRoute::ToMonitor)
                monitor.onCp290Report();
        }
    }
    std::vector<std::string> lines() const
    {
        std::vector<std::string> out;
        for (int i = 0; i < monitor.ring().count(); ++i)
            out.push_back(monitor.ring().line(i).text());
        return out;
    }
};

const std::vector<std::string> kThreeLines = {
    "001 House A, Unit(1), On - Lamp",
    "002 House A, Unit(2), Off",
    "003 House B, Unit(5), Dim",
};

std::vector<int> threeReports()
{
    std::vector<int> all;
    for (const auto& r : {reportBytes(0x62, 0x8000), reportBytes(0x63, 0x4000), reportBytes(0xE4, 0x0800)})
        all.insert(all.end(), r.begin(), r.end());
    return all;
}

TEST_F(Arrival, ReportsArrivingByteByByteAreEachShownOnce)
{
    connect();
    for (int b : threeReports()) {
        channel.arrive({b});
        runPosted();
    }
    EXPECT_EQ(lines(), kThreeLines);
    EXPECT_TRUE(channel.in.empty());
}

// One notification for all three: only the Monitor's word to the link after
// each report brings the next one.
TEST_F(Arrival, ReportsArrivingInOnePieceAreEachShownOnce)
{
    connect();
    channel.arrive(threeReports());
    runPosted();
    EXPECT_EQ(lines(), kThreeLines);
    EXPECT_TRUE(channel.in.empty());
}

// The frame was busy while the next report began: the dispatcher posted
// once more for bytes the Monitor had already read, and that second read
// took the first bytes of the next report. Its rest, fewer than 12 bytes,
// makes the link post nothing; the Monitor reads it on its own.
TEST_F(Arrival, ReportWhoseStartWasReadEarlyIsStillShown)
{
    connect();
    const std::vector<int> all = threeReports();
    for (std::size_t i = 0; i < all.size(); ++i) {
        channel.arrive({all[i]});
        if (i % 5 == 4 || i == all.size() - 1)  // the frame gets round to its messages
            runPosted();
        if (monitor.cp290ReportInProgress())  // the window's short timer
            monitor.retryCp290Report();
    }
    EXPECT_EQ(lines(), kThreeLines);
    EXPECT_TRUE(channel.in.empty());
}

TEST_F(Arrival, RestOfAReportIsNotReadWhileTheLinkAwaitsAnAnswer)
{
    connect();
    const std::vector<int> report = reportBytes(0x62, 0x8000);
    channel.in.assign(report.begin(), report.begin() + 5);
    monitor.onCp290Report();
    ASSERT_TRUE(monitor.cp290ReportInProgress());
    link.sendUnitCommand(nullptr, cmd::Off, 0, 0x4000, 0);  // now awaiting its acknowledgement
    channel.in.assign({0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x01});
    EXPECT_FALSE(monitor.retryCp290Report());
    EXPECT_EQ(channel.in.size(), 7u);
}

TEST_F(Arrival, ReportAfterTheAcknowledgementOfADirectCommand)
{
    connect();
    link.sendUnitCommand(nullptr, cmd::On, 0, 0x8000, 0);
    std::vector<int> answer = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x01};
    for (const auto& r : {reportBytes(0x62, 0x8000), reportBytes(0x63, 0x4000)})
        answer.insert(answer.end(), r.begin(), r.end());
    channel.arrive(answer);
    runPosted();
    EXPECT_EQ(lines(), (std::vector<std::string>{kThreeLines[0], kThreeLines[1]}));
    EXPECT_TRUE(link.idle());
}

TEST_F(Arrival, DemoModeReadsTheEmulatedEchoOfEachCommand)
{
    connect(false);
    ASSERT_EQ(link.portHandle(), kNoPortHandle);
    link.sendUnitCommand(nullptr, cmd::Dim, 1, unitBit(5), 3);  // Dim B5 to level 3
    runPosted();
    link.sendUnitCommand(nullptr, cmd::On, 0, 0x8000, 0);
    runPosted();
    EXPECT_EQ(lines(), (std::vector<std::string>{"001 House B, Unit(5), Dim", "002 House A, Unit(1), On - Lamp"}));
}

// The real pace, through a pseudo-terminal: one byte every 1/60 s.
TEST_F(Arrival, ReportsAtTheReal600BaudPace)
{
    int master = -1, slave = -1;
    ASSERT_EQ(::openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
    PtyChannel pty(slave);
    Cp290Link ptyLink(pty, host, config);
    ASSERT_TRUE(ptyLink.openPort(0));
    connectMonitorToLink(monitor, ptyLink);

    const std::vector<int> bytes = threeReports();
    std::thread line([&] {
        for (int b : bytes) {
            const auto c = static_cast<unsigned char>(b);
            (void)!::write(master, &c, 1);
            std::this_thread::sleep_for(std::chrono::microseconds(16667));
        }
    });
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (monitor.ring().count() < 3 && std::chrono::steady_clock::now() < deadline) {
        pty.poll(20);
        runPosted(ptyLink);
    }
    line.join();
    pty.poll(50);
    runPosted(ptyLink);
    EXPECT_EQ(lines(), kThreeLines);
    ptyLink.closePort();
    ::close(slave);
    ::close(master);
}

}  // namespace
}  // namespace lumora
