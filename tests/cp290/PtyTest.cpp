// The link over a real pseudo-terminal against the cp290sim program, with
// the termios channel and with the QSerialPort channel of the GUI.
#include "core/ConfigKeys.h"
#include "core/ConfigStore.h"
#include "cp290/Cp290Frames.h"
#include "cp290/Cp290Link.h"
#include "cp290/PollingLinkHost.h"
#include "cp290/PosixSerialChannel.h"
#include "platform/SerialPortChannel.h"
#include "support/Cp290SimProcess.h"
#include "support/LinkFakes.h"
#include "support/ScriptedMessages.h"
#include "support/TempDir.h"

#include <QCoreApplication>
#include <QThread>
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <sstream>

namespace lumora {
namespace {

using Clock = std::chrono::steady_clock;
using testing::Bytes;

const Bytes kOnA1Report = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x01, 0x62, 0x00, 0x80, 0x60, 0x43};

// One link on one channel kind, pointed at the simulator as COM1.
template <typename Channel>
class Rig {
public:
    explicit Rig(const testing::Cp290SimProcess& sim)
    {
        config.writeString(SEC_DEVICES, "COM1", std::string_view(sim.slavePath()));
    }
    // Lets the port, timer 1 and the frame's message handling run until
    // done() holds or ms have passed; true when done() held.
    bool pump(const std::function<bool()>& done, int ms)
    {
        const auto end = Clock::now() + std::chrono::milliseconds(ms);
        while (Clock::now() < end) {
            waitForInput(10);
            for (auto r : host.turn(link))
                routes.push_back(r);
            if (done())
                return true;
        }
        return done();
    }
    Bytes readReport() { return testing::readReport(link); }

    testing::TempDir dir;
    testing::ScriptedMessages messages;
    ConfigStore config = ConfigStore::x10Ini();
    Channel channel;
    PollingLinkHost host;
    testing::RecordTarget target;
    Cp290Link link{channel, host, config};
    std::vector<AnswerRoute> routes;

private:
    void waitForInput(int ms)
    {
        if constexpr (std::is_same_v<Channel, PosixSerialChannel>) {
            channel.poll(ms);
        } else {
            QCoreApplication::processEvents(QEventLoop::AllEvents, ms);
            QThread::msleep(1);
        }
    }
};

template <typename Channel>
void statusAndDirectCommand(Rig<Channel>& rig)
{
    ASSERT_TRUE(rig.link.openPort(0));
    rig.link.requestStatus();
    ASSERT_TRUE(rig.pump([&] { return rig.link.idle(); }, 3000));
    EXPECT_TRUE(rig.messages.shown.empty());
    EXPECT_EQ(std::popcount(rig.link.clock().dayMask), 1);
    EXPECT_EQ(rig.config.readString(SEC_INTERFACE, KEY_BASE), "A");

    rig.link.sendUnitCommand(nullptr, cmd::On, 0, 0x8000, 0);
    ASSERT_TRUE(rig.pump([&] { return rig.link.idle(); }, 3000));
    EXPECT_EQ(rig.routes.back(), AnswerRoute::ToMonitor);
    EXPECT_EQ(rig.readReport(), kOnA1Report);
}

TEST(Pty, StatusAndDirectCommand)
{
    testing::Cp290SimProcess sim;
    ASSERT_FALSE(sim.slavePath().empty());
    Rig<PosixSerialChannel> rig(sim);
    statusAndDirectCommand(rig);
}

TEST(Pty, QSerialPortChannelStatusAndDirectCommand)
{
    int argc = 1;
    char name[] = "cp290_pty_tests";
    char* argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);
    testing::Cp290SimProcess sim;
    Rig<SerialPortChannel> rig(sim);
    statusAndDirectCommand(rig);

    // The device goes away: the port closes and the request ends by its timeout.
    int lost = 0;
    rig.link.setPortLost([&] { ++lost; });
    rig.link.setBaseHouseCode(0);
    sim.stop(SIGKILL);
    rig.link.startWait(LinkState::AwaitAck, 500);
    EXPECT_TRUE(rig.pump([&] { return rig.link.idle(); }, 3000));
    EXPECT_TRUE(rig.messages.sawText("No response from X10, check COM Port (Interface Menu)"));
    EXPECT_EQ(lost, 1);
    EXPECT_EQ(rig.link.portHandle(), kNoPortHandle);
}

TEST(Pty, UnsolicitedReportFromTheSimulatorsInput)
{
    testing::Cp290SimProcess sim;
    Rig<PosixSerialChannel> rig(sim);
    ASSERT_TRUE(rig.link.openPort(0));
    sim.send("report A1 on");
    ASSERT_TRUE(rig.pump([&] { return !rig.routes.empty(); }, 3000));
    EXPECT_EQ(rig.routes, std::vector{AnswerRoute::ToMonitor});
    EXPECT_EQ(rig.readReport(), kOnA1Report);
}

TEST(Pty, SilentDeviceTimesOut)
{
    testing::Cp290SimProcess sim({"--fast", "--silent"});
    Rig<PosixSerialChannel> rig(sim);
    ASSERT_TRUE(rig.link.openPort(0));
    rig.link.setBaseHouseCode(0);
    rig.link.startWait(LinkState::AwaitAck, 300);
    ASSERT_TRUE(rig.pump([&] { return rig.link.idle(); }, 3000));
    ASSERT_EQ(rig.messages.shown.size(), 1u);
    EXPECT_EQ(rig.messages.shown[0].caption, "Comm Error");
    EXPECT_TRUE(rig.link.portOpen());
}

TEST(Pty, PortsThatCannotBeUsed)
{
    testing::Cp290SimProcess sim;
    Rig<PosixSerialChannel> rig(sim);
    const auto plainFile = rig.dir / "not-a-tty";
    std::ofstream(plainFile) << "x";
    rig.config.writeString(SEC_DEVICES, "COM2", std::string_view("/nonexistent/ttyS9"));
    rig.config.writeString(SEC_DEVICES, "COM3", std::string_view(plainFile.string()));
    EXPECT_FALSE(rig.link.openPort(1));
    EXPECT_FALSE(rig.link.openPort(2));
    EXPECT_EQ(rig.link.portHandle(), kNoPortHandle);
    EXPECT_EQ(rig.messages.texts(), (std::vector<std::string>{
                                        "Cannot open COM port, running in demo mode",
                                        "Cannot set port parameters "}));
}

TEST(Pty, SimulatorLogsFramesAndShrugsOffBadInput)
{
    testing::TempDir logDir(false);
    const auto logPath = logDir / "frames.log";
    testing::Cp290SimProcess sim({"--fast", "--log", logPath.string()});
    Rig<PosixSerialChannel> rig(sim);
    ASSERT_TRUE(rig.link.openPort(0));
    for (const char* line : {"report", "report Z9 on", "\x01\xff garbage", "silent maybe"})
        sim.send(line);
    for (std::uint8_t b : testing::frameBytes({0x01, 0x02, 0x60, 0x00, 0x80, 0x00}))  // bad checksum
        rig.link.writeByte(b);
    rig.link.requestStatus();
    ASSERT_TRUE(rig.pump([&] { return rig.link.idle(); }, 3000));
    EXPECT_TRUE(rig.messages.shown.empty());

    std::ifstream log(logPath);
    std::stringstream text;
    text << log.rdbuf();
    EXPECT_NE(text.str().find("01 02 60 00 80 00  (bad checksum, ignored)"), std::string::npos) << text.str();
    EXPECT_NE(text.str().find("FF FF FF FF FF FF FF FF FF FF FF FF FF FF FF FF 04  (status request)"),
              std::string::npos)
        << text.str();
}

// About 26 seconds: 1,552 bytes at the real pace.
TEST(Pty, FullMemoryUploadAtTheRealPace)
{
    testing::Cp290SimProcess sim({"--fill"});
    Rig<PosixSerialChannel> rig(sim);
    ASSERT_TRUE(rig.link.openPort(0));
    rig.link.setUploadTarget(&rig.target);
    std::vector<long> results;
    rig.link.setUploadEventsDone([&](long l) {
        results.push_back(l);
        rig.link.requestAuxUpload();
    });
    rig.link.setUploadDone([&](long l) {
        results.push_back(l);
        rig.link.endWait();
    });
    rig.link.requestEventUpload();
    ASSERT_TRUE(rig.pump([&] { return results.size() == 2; }, 40000));
    EXPECT_EQ(results, (std::vector<long>{128, 0}));
    EXPECT_TRUE(rig.messages.shown.empty());

    sim::Cp290Device expected;
    expected.fillMemory();
    const auto& mem = expected.memory();
    for (int s = 0; s < 128; ++s)
        for (int i = 0; i < 8; ++i)
            ASSERT_EQ(rig.target.records[s][cp290::kWireToRecord[i]], mem[s * 8 + i]);
    for (int c = 0; c < 256; ++c)
        ASSERT_EQ(rig.target.records[c / 2][8 + 2 * (c % 2)], mem[0x400 + 2 * c]);
}

TEST(Pty, DeviceVanishingMidUploadEndsInTheTimeout)
{
    testing::Cp290SimProcess sim({"--fill"});
    Rig<PosixSerialChannel> rig(sim);
    ASSERT_TRUE(rig.link.openPort(0));
    rig.link.requestEventUpload();
    rig.link.startWait(LinkState::UploadHeader, 1500);
    ASSERT_TRUE(rig.pump([&] { return rig.link.uploadEventCount() >= 2; }, 3000)) << "mid-stream";
    sim.stop(SIGKILL);
    ASSERT_TRUE(rig.pump([&] { return rig.link.idle(); }, 4000));
    EXPECT_EQ(rig.link.portHandle(), kNoPortHandle);
    EXPECT_TRUE(rig.messages.sawText("No response from X10, check COM Port (Interface Menu)"));
}

}  // namespace
}  // namespace lumora
