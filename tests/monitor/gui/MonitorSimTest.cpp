// The Monitor against the cp290sim program on a pseudo-terminal, through the
// QSerialPort channel the program uses: unprompted reports become lines and
// icon changes, and the log holds the same lines.
#include "../MonitorFixture.h"
#include "FrameFake.h"
#include "support/Cp290SimProcess.h"
#include "support/ScriptedMessages.h"
#include "support/TempDir.h"

#include "core/ConfigKeys.h"
#include "core/ConfigStore.h"
#include "cp290/Cp290Link.h"
#include "monitor/gui/MonitorWindow.h"
#include "platform/SerialPortChannel.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QMdiArea>

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

namespace lumora {
namespace {

using testing::readFile;

using testing::Frame;

// Ties the simulator program, a real serial channel, the link and the Monitor together. The order
// of the members matters: the area takes the monitor over in addSubWindow and is declared after
// the house, config, frame and link, so it is destroyed before them and deletes the monitor while
// they still exist.
struct SimRig {
    explicit SimRig(std::vector<std::string> args) : sim(std::move(args))
    {
        // Points COM1 at the simulator's end of the pseudo-terminal. It has to be in the config
        // before a test calls openPort(0).
        EXPECT_TRUE(config.writeString(SEC_DEVICES, "COM1", std::string_view(sim.slavePath())));
        frame.link = &link;
        frame.monitor = monitor;
        area.addSubWindow(monitor);
        monitor->connectToLink(link);
        // With date and time stamps off, a line is fixed text and can be compared whole.
        monitor->model().decoder().stamps = StampOptions{false, false};
    }
    bool waitForLines(int n, int ms)
    {
        // Reports arrive as posted calls, so events must be processed while waiting. The count is
        // checked once more after the loop, so a line that comes in the last round still counts
        // even if the time is up.
        QElapsedTimer t;
        t.start();
        while (monitor->model().ring().count() < n && t.elapsed() < ms)
            QApplication::processEvents(QEventLoop::AllEvents, 20);
        return monitor->model().ring().count() >= n;
    }
    std::vector<std::string> lines() const
    {
        std::vector<std::string> out;
        for (int i = 0; i < monitor->model().ring().count(); ++i)
            out.push_back(monitor->model().ring().line(i).text());
        return out;
    }

    testing::TempDir dir;
    testing::ScriptedMessages messages;
    testing::Cp290SimProcess sim;
    testing::House house;
    ConfigStore config = ConfigStore::x10Ini();
    SerialPortChannel channel;
    Frame frame;
    Cp290Link link{channel, frame, config};
    QMdiArea area;
    MonitorWindow* monitor = new MonitorWindow(house.table, house.states, config);
};

TEST(MonitorAgainstSimulator, UnpromptedReportsBecomeLinesIconChangesAndLogLines)
{
    SimRig rig({"--fast"});
    ASSERT_FALSE(rig.sim.slavePath().empty());
    // The device must exist before the report arrives: its location and name end the line, and its
    // index is what the repaint list is compared with.
    const int a1 = rig.house.add(0, 1, IconClass::Lamp, "Hall", "Lamp");
    ASSERT_TRUE(rig.link.openPort(0));
    const auto log = rig.dir.path() / "sim.log";
    // Stands in for the file dialog, which would block the test.
    rig.monitor->setLogFileChooser([&](QWidget*) { return std::optional<ChosenLogFile>({log.string(), false}); });
    rig.monitor->handleCommand(cmd::OpenLog);
    ASSERT_TRUE(rig.monitor->model().log().isOpen());

    rig.sim.send("report A1 on");
    ASSERT_TRUE(rig.waitForLines(1, 5000));
    EXPECT_TRUE(rig.house.states.isOn(0, 1));
    EXPECT_EQ(rig.house.repainted, std::vector<int>{a1});
    // Two reports in quick succession, as the simulator writes them at once.
    rig.sim.send("report A1,3 off");
    rig.sim.send("report B5 dim");
    ASSERT_TRUE(rig.waitForLines(3, 5000));
    // A1,3 still ends in "Hall Lamp" though only unit 1 has a device; B5 has none, so its line
    // stops after the command.
    const std::vector<std::string> expected = {"001 House A, Unit(1), On - Hall Lamp",
                                               "002 House A, Unit(1,3), Off - Hall Lamp", "003 House B, Unit(5), Dim"};
    EXPECT_EQ(rig.lines(), expected);
    EXPECT_FALSE(rig.house.states.isOn(0, 1));
    // The log must be complete while it is still open, with each line ended by CR LF.
    EXPECT_EQ(readFile(log), expected[0] + "\r\n" + expected[1] + "\r\n" + expected[2] + "\r\n");
    rig.link.closePort();
}

TEST(MonitorAgainstSimulator, ReportsAtTheRealPaceAreShownOnceEach)
{
    // Without --fast the bytes of one report come in over a longer time, so a report may be seen
    // in parts.
    SimRig rig({});
    ASSERT_FALSE(rig.sim.slavePath().empty());
    ASSERT_TRUE(rig.link.openPort(0));
    rig.sim.send("report A2 on");
    rig.sim.send("report A2 off");
    ASSERT_TRUE(rig.waitForLines(2, 5000));
    // One more round of events after the second line, so that a repeated line already on its way
    // would show up in the comparison.
    QApplication::processEvents(QEventLoop::AllEvents, 100);
    EXPECT_EQ(rig.lines(), (std::vector<std::string>{"001 House A, Unit(2), On", "002 House A, Unit(2), Off"}));
    rig.link.closePort();
}

}  // namespace
}  // namespace lumora
