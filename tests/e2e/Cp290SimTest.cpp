// The program against cp290sim on a pseudo-terminal: what the simulated
// CP290 reports on its own, and the echo of what the Units window sends,
// become Monitor lines, icon changes and lines of the open log.
#include "ProgramFixture.h"

#include "support/Cp290SimProcess.h"

#include "platform/FileDialogs.h"

#include <QFileDialog>
#include <QWindow>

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

}  // namespace
}  // namespace lumora
