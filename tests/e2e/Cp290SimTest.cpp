// The program against cp290sim on a pseudo-terminal: what the simulated
// CP290 reports on its own, and the echo of what the Units window sends,
// become Monitor lines, icon changes and lines of the open log.
#include "ProgramFixture.h"

#include "shell/gui/FrameLinkHost.h"

#include "support/Cp290SimProcess.h"

#include "platform/FileDialogs.h"

#include <QFileDialog>
#include <QWindow>

#include <filesystem>
#include <memory>

namespace lumora {
namespace {

using testing::fileText;
using testing::waitUntil;

std::string g_logPick;

void pickLog(QFileDialog& dialog)
{
    dialog.selectFile(QString::fromStdString(g_logPick));
    QMetaObject::invokeMethod(&dialog, "accept");
}

class AgainstCp290Sim : public testing::ProgramFixture {
protected:
    void SetUp() override
    {
        ASSERT_FALSE(sim.slavePath().empty()) << "cp290sim did not start";
        writeIni("[Interface]\nPort=COM1:\nBase=A\n[Options]\nFirstTime=1\n[Devices]\nCOM1=" + sim.slavePath() +
                 "\n[Units]\nA1=\nA2=\n[A1]\nTYPE=Lamp\nLocation=Hall\nDESCR=Ceiling\n[A2]\nTYPE=Lamp\nDESCR=Desk\n");
        previousDriver = platform::setFileDialogDriver(pickLog);
        start();
        ASSERT_TRUE(frame->link().portOpen());
        // The status request of the start-up is answered first.
        ASSERT_TRUE(waitUntil([&] { return frame->link().idle(); }));
        monitorWithoutStamps();
    }
    void TearDown() override
    {
        platform::setFileDialogDriver(previousDriver);
        ProgramFixture::TearDown();
    }

    // "Open &Log" from the Monitor's menu, through the file dialog.
    void openLog(const std::filesystem::path& path)
    {
        g_logPick = path.string();
        activate(ChildKind::Monitor);
        frame->command(cmd::OpenLog);
        activate(ChildKind::Units);
    }

    testing::Cp290SimProcess sim{{"--fast"}};
    platform::FileDialogDriver previousDriver = nullptr;
};

TEST_F(AgainstCp290Sim, UnpromptedReportsBecomeLinesIconsAndLogLines)
{
    const auto log = dir / "traffic.log";
    openLog(log);
    ASSERT_TRUE(monitor()->model().log().isOpen());
    const int a1 = unitIndex(0, 1);
    EXPECT_TRUE(showsOff(a1));

    sim.send("report A1 on");
    ASSERT_TRUE(waitForLines(1));
    EXPECT_EQ(lines(), std::vector<std::string>{"001 House A, Unit(1), On - Hall Ceiling"});
    EXPECT_TRUE(trackedOn(0, 1));
    EXPECT_TRUE(waitUntil([&] { return showsOn(a1); }));

    sim.send("report A1,2 off");
    sim.send("report B5 dim");
    ASSERT_TRUE(waitForLines(3));
    const std::vector<std::string> expected = {"001 House A, Unit(1), On - Hall Ceiling",
                                               "002 House A, Unit(1,2), Off - Hall Ceiling",
                                               "003 House B, Unit(5), Dim"};
    EXPECT_EQ(lines(), expected);
    EXPECT_TRUE(waitUntil([&] { return showsOff(a1); }));
    EXPECT_EQ(fileText(log), expected[0] + "\r\n" + expected[1] + "\r\n" + expected[2] + "\r\n")
        << "the log holds the lines the Monitor shows";
}

TEST_F(AgainstCp290Sim, ADoubleClickSwitchesTheUnitAndItsEchoLightsTheIcon)
{
    const int a2 = unitIndex(0, 2);
    QWindow* window = frame->windowHandle();
    const QPoint at = window->mapFromGlobal(units()->viewport()->mapToGlobal(centreOf(a2)));
    QTest::mouseDClick(window, Qt::LeftButton, {}, at);
    ASSERT_TRUE(waitForLines(1));
    EXPECT_EQ(lines(), std::vector<std::string>{"001 House A, Unit(2), On - Desk"});
    EXPECT_TRUE(waitUntil([&] { return frame->link().idle(); }));
    EXPECT_TRUE(waitUntil([&] { return showsOn(a2); }));
    EXPECT_FALSE(messages.sawText("No response from X10, check COM Port (Interface Menu)"));
}

// The CP290's device vanishes while the program runs (cp290sim killed) and
// comes back under the same path (a restarted cp290sim behind the link
// that [Devices] names, as udev gives an adapter plugged in again).
class LostDevice : public testing::ProgramFixture {
protected:
    void SetUp() override
    {
        sim = std::make_unique<testing::Cp290SimProcess>(std::vector<std::string>{"--fast"});
        ASSERT_FALSE(sim->slavePath().empty()) << "cp290sim did not start";
        std::filesystem::create_symlink(sim->slavePath(), device);
        writeIni("[Interface]\nPort=COM1:\nBase=A\n[Options]\nFirstTime=1\n[Devices]\nCOM1=" + device.string() +
                 "\n[Units]\nA1=\n[A1]\nTYPE=Lamp\nLocation=Hall\nDESCR=Ceiling\n");
        start();
        ASSERT_TRUE(frame->link().portOpen());
        ASSERT_TRUE(waitUntil([&] { return frame->link().idle(); }));
        monitorWithoutStamps();
    }
    int lossMessages() const
    {
        int n = 0;
        for (const auto& m : messages.shown)
            n += m.text.rfind("The CP290 on COM1: (" + device.string() + ") was lost", 0) == 0;
        return n;
    }
    bool demoChecked() const { return frame->isCheckedEverywhere(cmd::Demo) && !frame->isCheckedEverywhere(cmd::Com1); }

    std::filesystem::path device = dir / "ttyCP290";
    std::unique_ptr<testing::Cp290SimProcess> sim;
};

TEST_F(LostDevice, IsSaidOnceRunsAsDemoWithoutEchoesAndIsReopenedWhenItReturns)
{
    const int a1 = unitIndex(0, 1);
    sim.reset();  // SIGTERM: the pseudo-terminal goes, as an adapter pulled out
    ASSERT_TRUE(waitUntil([&] { return frame->link().deviceLost(); }));
    EXPECT_EQ(lossMessages(), 1);
    EXPECT_TRUE(demoChecked());
    EXPECT_EQ(config->readString(SEC_INTERFACE, KEY_PORT), "COM1:") << "an unplugged adapter changes no setting";

    // Direct On while it is gone: nothing is emulated, nothing lights.
    messages.shown.clear();
    frame->link().sendUnitCommand(frame->child(ChildKind::Units), cmd::On, 0, unitBit(1), 0);
    QTest::qWait(300);
    EXPECT_TRUE(lines().empty());
    EXPECT_FALSE(trackedOn(0, 1));
    EXPECT_TRUE(showsOff(a1));
    EXPECT_TRUE(messages.sawText(kNoResponseText));
    frame->command(cmd::TestCp290);
    settle();
    EXPECT_FALSE(messages.sawText("The CP290 passed diagnostics"));
    EXPECT_EQ(lossMessages(), 0) << "the loss was said once";

    // It comes back: reopened within the 2-second look, the check mark on
    // COM1 again, and the start-up status request answered.
    sim = std::make_unique<testing::Cp290SimProcess>(std::vector<std::string>{"--fast"});
    ASSERT_FALSE(sim->slavePath().empty());
    std::filesystem::remove(device);
    std::filesystem::create_symlink(sim->slavePath(), device);
    ASSERT_TRUE(waitUntil([&] { return frame->link().portOpen(); }, 5000));
    EXPECT_TRUE(frame->isCheckedEverywhere(cmd::Com1));
    EXPECT_FALSE(frame->isCheckedEverywhere(cmd::Demo));
    EXPECT_FALSE(frame->linkHost().reconnecting());
    ASSERT_TRUE(waitUntil([&] { return frame->link().idle(); }));
    EXPECT_EQ(config->readString(SEC_INTERFACE, KEY_PORT), "COM1:");

    frame->link().sendUnitCommand(frame->child(ChildKind::Units), cmd::On, 0, unitBit(1), 0);
    ASSERT_TRUE(waitForLines(1));
    EXPECT_EQ(lines(), std::vector<std::string>{"001 House A, Unit(1), On - Hall Ceiling"});
    EXPECT_TRUE(waitUntil([&] { return showsOn(a1); }));
    EXPECT_EQ(lossMessages(), 0);
}

}  // namespace
}  // namespace lumora
