/*
 * Checks the way from the PLIX driver down to the ppdev calls, with a fake in place of the kernel
 * device. The lower tests look at single register values, the order of claim and release, and the
 * texts given when opening fails. Others put a simulated board behind the fake and run a whole
 * PlixLink over it. The rest covers the choice between device and simulation by a configuration
 * text, and the Qt timer that polls the link. The fake is held by a shared pointer, so its records
 * can still be read after the port is gone.
 */
#include "platform/ParportDevice.h"

#include "PlixTestSupport.h"

#include <gmock/gmock.h>
#include <linux/ppdev.h>
#include <sys/ioctl.h>

#include <cerrno>

using namespace lumora;
using namespace lumora::testing;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

namespace {

// A ppdev that records the calls and puts an optional simulated board behind
// the three register ioctls, as the port chip would.
class FakePpdev : public PpdevIo {
public:
    // A result below zero stands for a failed open and is the negated errno; zero or more is the
    // descriptor.
    int open(const std::string& path) override
    {
        opened.push_back(path);
        return openResult;
    }
    // The value is recorded before a status read fills it in, so PPRSTATUS is listed with what the
    // caller passed and not with the status returned. Claim and release pass no argument and are
    // listed with 0.
    int ioctl(int fd, unsigned long request, unsigned char* arg) override
    {
        calls.push_back({request, static_cast<unsigned char>(arg ? *arg : 0)});
        if (request == PPCLAIM)
            return claimResult;
        if (request == PPRSTATUS)
            *arg = board ? board->readStatus() : status;
        else if (request == PPWDATA && board)
            board->writeData(*arg);
        else if (request == PPWCONTROL && board)
            board->writeControl(*arg);
        return 0;
    }
    void close(int fd) override { closed.push_back(fd); }

    struct Call {
        unsigned long request;
        unsigned char value;
        // ElementsAre compares whole calls and needs this.
        bool operator==(const Call&) const = default;
    };
    // Just a number that is recognisable when it turns up again in the list of closed descriptors.
    int openResult = 7;
    int claimResult = 0;
    unsigned char status = 0;
    SimulatedPlixBoard* board = nullptr;
    std::vector<std::string> opened;
    std::vector<Call> calls;
    std::vector<int> closed;
};

TEST(PpdevPort, RegisterValuesPassUnchanged)
{
    auto io = std::make_shared<FakePpdev>();
    // Bit 7 is set on purpose: the BUSY line is inverted in PC hardware, and this layer must hand
    // the register bit on as it is.
    io->status = 0x87;  // BUSY register bit set, handshake clear
    {
        OpenedPort opened = openPpdevPort("/dev/parport1", io);
        ASSERT_TRUE(opened.port) << opened.error;
        opened.port->writeData(0xE5);
        opened.port->writeControl(0x0B);
        // 0xF4 & 0x0F = 0x04, which is the value expected among the recorded calls.
        opened.port->writeControl(0xF4);  // only the four control lines
        EXPECT_EQ(opened.port->readStatus(), 0x87);
        EXPECT_TRUE(io->closed.empty());
    }
    // The port went out of scope above, so release and close must have happened by now, release
    // first since it needs the open descriptor.
    EXPECT_THAT(io->opened, ElementsAre("/dev/parport1"));
    EXPECT_THAT(io->calls, ElementsAre(FakePpdev::Call{PPCLAIM, 0}, FakePpdev::Call{PPWDATA, 0xE5},
                                       FakePpdev::Call{PPWCONTROL, 0x0B}, FakePpdev::Call{PPWCONTROL, 0x04},
                                       FakePpdev::Call{PPRSTATUS, 0}, FakePpdev::Call{PPRELEASE, 0}));
    EXPECT_THAT(io->closed, ElementsAre(7));
}

// If openResult is negative the claim is never reached, so claimResult matters only in the case
// that gets a descriptor.
struct OpenFailureCase {
    const char* name;
    int openResult, claimResult;
    const char* hint;
};

// GoogleTest finds this by the argument type and prints the case name instead of the raw bytes of
// the struct.
void PrintTo(const OpenFailureCase& c, std::ostream* os)
{
    *os << c.name;
}

const OpenFailureCase kOpenFailures[] = {
    {"NoPermission", -EACCES, 0, "\"lp\" group"},
    {"NoDevice", -ENOENT, 0, "modprobe ppdev"},
    {"ClaimFails", 7, -EBUSY, "cannot be claimed"},
};

class PpdevOpenFailure : public ::testing::TestWithParam<OpenFailureCase> {};

TEST_P(PpdevOpenFailure, ClearMessage)
{
    auto io = std::make_shared<FakePpdev>();
    io->openResult = GetParam().openResult;
    io->claimResult = GetParam().claimResult;
    OpenedPort opened = openPpdevPort("/dev/parport0", io);
    EXPECT_FALSE(opened.port);
    EXPECT_THAT(opened.error, HasSubstr("/dev/parport0"));
    EXPECT_THAT(opened.error, HasSubstr(GetParam().hint));
    // Only a descriptor that was really handed out may be closed. In ClaimFails that is 7, which
    // would otherwise stay open.
    if (GetParam().openResult >= 0) {
        EXPECT_THAT(io->closed, ElementsAre(GetParam().openResult));
    }
}

INSTANTIATE_TEST_SUITE_P(Errors, PpdevOpenFailure, ::testing::ValuesIn(kOpenFailures), caseName);

// The driver over ppdev over a board: if this layer turned any bit around,
// the presence test or the handshake would fail.
TEST_F(PlixFixture, DriverWorksThroughPpdev)
{
    auto io = std::make_shared<FakePpdev>();
    SimulatedPlixBoard simulated(line, clock.fn());
    io->board = &simulated;
    PlixLink viaPpdev(
        host, [io](int) { return openPpdevPort("/dev/parport0", io); }, clock.fn(), &config);
    viaPpdev.selectPlixPort(0);
    // The timer call runs the detection, which reads and writes through the fake; without it
    // nothing is polled or sent.
    viaPpdev.onTimer2();
    ASSERT_TRUE(viaPpdev.wantsPolling()) << (messages.shown.empty() ? "" : messages.shown[0].text);
    simulated.injectText("A1");
    viaPpdev.plixQueueCommand(cmd::On, 0, 0x8000, 1);
    for (int i = 0; i < 20; ++i)
        runPlixSlice(viaPpdev);
    // 0, 0, 0, 31 is the start sequence, 6, 6, 2 addresses A1 and 6, 20, 2 is the On command.
    EXPECT_THAT(simulated.valuesReceived(), ElementsAre(0, 0, 0, 31, 6, 6, 2, 6, 20, 2));
    // After the reset report comes the injected A1 and then the link's own two frames. In
    // 0x00020614 the high word is the count 2, followed by house 6 and command 0x14 = 20.
    EXPECT_THAT(host.reports, ElementsAre(kPlixResetReport, 0x0606u, 0x0606u, 0x00020614u));
    viaPpdev.shutdown();
}

TEST_F(PlixFixture, NoPermissionLeavesNoPlixSelected)
{
    auto io = std::make_shared<FakePpdev>();
    io->openResult = -EACCES;
    PlixLink viaPpdev(
        host, [io](int) { return openPpdevPort("/dev/parport0", io); }, clock.fn(), &config);
    viaPpdev.selectPlixPort(0);
    // The reason from the opener must reach the user in a single box, and the menu must fall back
    // to "no PLIX".
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].caption, "Open PLIX");
    EXPECT_THAT(messages.shown[0].text, HasSubstr("\"lp\" group"));
    EXPECT_FALSE(viaPpdev.selection().has_value());
    EXPECT_TRUE(host.checked(cmd::NoPlix));
}

TEST(ParallelPortFactory, SimValueGivesTheSimulatedBoard)
{
    OpenedPort sim = openParallelPort("sim:remote=A1 On");
    ASSERT_TRUE(sim.port);
    // The port is returned through its interface, so only the cast shows which kind was made.
    EXPECT_NE(dynamic_cast<SimulatedPlixBoard*>(sim.port.get()), nullptr);

    OpenedPort bad = openParallelPort("sim:bogus");
    EXPECT_FALSE(bad.port);
    EXPECT_THAT(bad.error, HasSubstr("bogus"));
}

TEST(ParallelPortFactory, DevicesSectionChoosesTheDevice)
{
    TempDir dir;
    ConfigStore config(dir / "X10.INI");
    EXPECT_TRUE(config.writeString(SEC_DEVICES, "LPT2", "sim"));
    PortOpener opener = configuredPortOpener(config);
    // Ports count from 0, so index 1 reads the entry LPT2.
    OpenedPort second = opener(1);
    EXPECT_NE(dynamic_cast<SimulatedPlixBoard*>(second.port.get()), nullptr);
}

}  // namespace

#include "platform/ParportPolling.h"

#include <QCoreApplication>
#include <QEventLoop>

namespace {

TEST_F(PlixFixture, PollingTimerRunsOnlyWhileAPortIsSelected)
{
    int argc = 0;
    QCoreApplication app(argc, nullptr);
    ParportPolling polling(*link);
    // update() starts or stops the timer according to the state of the link, so it has to be
    // called again after a port is selected.
    polling.update();
    EXPECT_FALSE(polling.active());

    openFound();
    polling.update();
    EXPECT_TRUE(polling.active());
    board->injectText("A1 On");
    QEventLoop loop;
    // The polling timer runs in real time, unlike the test clock of the link, and needs a running
    // event loop. 200 ms leave room for many polls.
    QTimer::singleShot(200, &loop, &QEventLoop::quit);
    loop.exec();
    EXPECT_THAT(host.reports, ElementsAre(0x0606u, 0x0614u));

    // A board that stops answering in a send: the link gives the port up,
    // the timer stops.
    board->stopAnsweringAfter(5);
    link->plixQueueCommand(cmd::On, 0, 0x8000, 1);
    QTimer::singleShot(200, &loop, &QEventLoop::quit);
    loop.exec();
    EXPECT_TRUE(messages.sawText("PLIX Timeout."));
    // No update() was called after the failure: the polling has to notice by itself that the link
    // gave the port up.
    EXPECT_FALSE(polling.active());
}

}  // namespace
