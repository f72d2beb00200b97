// The program in demo mode (no "Port"): commands from the Units window come
// back as the emulated CP290 report, which the Monitor reads, shows, and
// hands to the state tracker, so the icons follow without hardware.
#include "ProgramFixture.h"

#include "core/MenuResources.h"
#include "shell/StartupRules.h"

#include <QAction>
#include <QMenu>
#include <QWindow>

namespace lumora {
namespace {

using testing::waitUntil;

class DemoMode : public testing::ProgramFixture {
protected:
    void SetUp() override
    {
        writeIni("[Options]\nFirstTime=1\n"
                 "[Units]\nA1=\nA2=\nA3=\nB5=\n"
                 "[A1]\nTYPE=Lamp\nLocation=Hall\nDESCR=Ceiling\n"
                 "[A2]\nTYPE=Lamp\nDESCR=Desk\n"
                 "[A3]\nTYPE=Fan\nDESCR=Attic fan\n"
                 "[B5]\nTYPE=Lamp\n");
        start();
        ASSERT_TRUE(messages.sawText(kDemoModeText)) << "demo mode is announced";
        ASSERT_FALSE(frame->link().portOpen());
        monitorWithoutStamps();
    }

    // The item of the frame's "MODULE" bar, as the user picks it.
    QAction* moduleItem(int popup, int id) const
    {
        for (QAction* a : frame->menuPopups(MenuKind::Module).at(popup)->actions())
            if (!a->menu() && a->data().toInt() == id)
                return a;
        return nullptr;
    }

    // Through the window system, as a screen delivers it: press, release,
    // press, double-click, release (QTest's widget form sends only the
    // double-click event).
    void doubleClick(int index)
    {
        QWidget* viewport = units()->viewport();
        QWindow* window = frame->windowHandle();
        QTest::mouseDClick(window, Qt::LeftButton, {}, window->mapFromGlobal(viewport->mapToGlobal(centreOf(index))));
    }
    // The same four events handed straight to the window with no turn of
    // the event loop, as when the user's clicks wait in the window system's
    // queue while the program is busy and are then taken in one go.
    void doubleClickQueued(int index)
    {
        QWidget* viewport = units()->viewport();
        const QPoint at = centreOf(index);
        QTest::mousePress(viewport, Qt::LeftButton, {}, at);
        QTest::mouseRelease(viewport, Qt::LeftButton, {}, at);
        QTest::mouseDClick(viewport, Qt::LeftButton, {}, at);
        QTest::mouseRelease(viewport, Qt::LeftButton, {}, at);
    }
};

// Started as main() starts it (the frame shown first): the Units window is
// the active one and its menu bar is installed; the Monitor, without a
// stored size, sits minimized.
class ProgramStart : public testing::ProgramFixture {};

TEST_F(ProgramStart, TheUnitsWindowIsActiveWithItsMenu)
{
    writeIni("[Options]\nFirstTime=1\n[Units]\nA1=\n[A1]\nTYPE=Lamp\n");
    start();
    // The frame is the active window by now, which activates the child
    // that holds the keyboard focus.
    ASSERT_TRUE(QTest::qWaitForWindowActive(frame.get()));
    settle();
    EXPECT_EQ(frame->activeChild(), frame->child(ChildKind::Units));
    EXPECT_EQ(frame->installedMenu(), MenuKind::Module);
    EXPECT_TRUE(frame->subWindowOf(frame->child(ChildKind::Monitor))->isMinimized());
}

TEST_F(DemoMode, DirectOnFromTheMenuGivesTheMonitorLineAndTheOnIcon)
{
    const int a1 = unitIndex(0, 1);
    ASSERT_GE(a1, 0);
    EXPECT_TRUE(showsOff(a1));
    QTest::mouseClick(units()->viewport(), Qt::LeftButton, {}, centreOf(a1));
    ASSERT_EQ(frame->units().currentIndex(), a1);
    ASSERT_EQ(frame->installedMenu(), MenuKind::Module);

    QAction* on = moduleItem(kModuleDirectPopup, cmd::On);
    ASSERT_NE(on, nullptr);
    on->trigger();
    ASSERT_TRUE(waitForLines(1));
    EXPECT_EQ(lines(), std::vector<std::string>{"001 House A, Unit(1), On - Hall Ceiling"});
    EXPECT_TRUE(trackedOn(0, 1));
    EXPECT_TRUE(waitUntil([&] { return showsOn(a1); })) << "the Units window paints the on icon";

    moduleItem(kModuleDirectPopup, cmd::Off)->trigger();
    ASSERT_TRUE(waitForLines(2));
    EXPECT_EQ(lines().back(), "002 House A, Unit(1), Off - Hall Ceiling");
    EXPECT_TRUE(waitUntil([&] { return showsOff(a1); }));
}

TEST_F(DemoMode, DoubleClickTurnsTheIconOnThroughTheEchoAndTheMonitor)
{
    const int a1 = unitIndex(0, 1);
    doubleClick(a1);
    EXPECT_FALSE(trackedOn(0, 1)) << "only the echo read by the Monitor changes the state";
    ASSERT_TRUE(waitForLines(1));
    EXPECT_EQ(lines(), std::vector<std::string>{"001 House A, Unit(1), On - Hall Ceiling"});
    EXPECT_TRUE(trackedOn(0, 1));
    EXPECT_TRUE(waitUntil([&] { return showsOn(a1); }));

    doubleClick(a1);
    ASSERT_TRUE(waitForLines(2));
    EXPECT_EQ(lines().back(), "002 House A, Unit(1), Off - Hall Ceiling");
    EXPECT_TRUE(waitUntil([&] { return showsOff(a1); }));
}

// Double-clicking A1 and then A2 must leave both shown on.
TEST_F(DemoMode, TwoUnitsSwitchedOnOneAfterTheOtherBothShowOn)
{
    const int a1 = unitIndex(0, 1);
    const int a2 = unitIndex(0, 2);
    doubleClick(a1);
    ASSERT_TRUE(waitForLines(1));
    ASSERT_TRUE(waitUntil([&] { return showsOn(a1); }));
    doubleClick(a2);
    ASSERT_TRUE(waitForLines(2));
    EXPECT_EQ(lines(),
              (std::vector<std::string>{"001 House A, Unit(1), On - Hall Ceiling", "002 House A, Unit(2), On - Desk"}));
    EXPECT_TRUE(trackedOn(0, 1));
    EXPECT_TRUE(trackedOn(0, 2));
    settle();
    EXPECT_TRUE(waitUntil([&] { return showsOn(a2); }));
    EXPECT_TRUE(showsOn(a1)) << "A1 stays lit after A2 is switched on";
    // A whole repaint of the window shows the same.
    units()->viewport()->repaint();
    EXPECT_TRUE(showsOn(a1));
    EXPECT_TRUE(showsOn(a2));
}

// The user double-clicks A1 and A2 faster than the program reads the first
// echo: each command still comes back as its own report, so the Monitor
// shows A1 and then A2 and both icons end up lit.
TEST_F(DemoMode, CommandsSentBeforeTheEchoIsReadEachComeBackAsTheirOwnReport)
{
    const int a1 = unitIndex(0, 1);
    const int a2 = unitIndex(0, 2);
    doubleClickQueued(a1);
    doubleClickQueued(a2);
    EXPECT_EQ(frame->units().currentIndex(), a2);
    ASSERT_TRUE(waitForLines(2));
    settle();
    EXPECT_EQ(lines(),
              (std::vector<std::string>{"001 House A, Unit(1), On - Hall Ceiling", "002 House A, Unit(2), On - Desk"}));
    EXPECT_TRUE(trackedOn(0, 1));
    EXPECT_TRUE(trackedOn(0, 2));
    EXPECT_TRUE(waitUntil([&] { return showsOn(a1) && showsOn(a2); }));

    // The same through the keyboard: Enter, Right, Enter taken in one go.
    QTest::keyClick(units(), Qt::Key_Left);
    QTest::keyClick(units(), Qt::Key_Return);
    QTest::keyClick(units(), Qt::Key_Right);
    QTest::keyClick(units(), Qt::Key_Return);
    ASSERT_TRUE(waitForLines(4));
    settle();
    EXPECT_EQ(lines().at(2), "003 House A, Unit(1), Off - Hall Ceiling");
    EXPECT_EQ(lines().at(3), "004 House A, Unit(2), Off - Desk");
    EXPECT_EQ(lines().size(), 4u) << "one line for each command";
    EXPECT_TRUE(waitUntil([&] { return showsOff(a1) && showsOff(a2); }));
}

}  // namespace
}  // namespace lumora
