/*
 * Drives the Monitor window inside an MDI area and checks its lines, menus, scroll bars, log and
 * stored placement. Most tests use a fixture whose link has no open port: a unit command then
 * comes back as an answer, which the fake frame passes to the link in one posted call and to the
 * Monitor in a second one. Such tests must run the event loop before they look at the result. PLIX
 * reports are handed directly to the window and show at once. The last part opens a fake port
 * instead and feeds it a report in pieces.
 */
#include "../MonitorFixture.h"
#include "support/FakeChannel.h"
#include "FrameFake.h"
#include "support/ScriptedMessages.h"
#include "support/TempDir.h"

#include "core/ConfigKeys.h"
#include "core/ConfigStore.h"
#include "cp290/Cp290Link.h"
#include "monitor/gui/MonitorWindow.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QElapsedTimer>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QScrollBar>

#include <gtest/gtest.h>

#include <deque>
#include <fstream>
#include <iterator>

namespace lumora {
namespace {

using testing::readFile;

using testing::Frame;
using testing::House;
using testing::ManualClock;
using testing::ScriptedMessages;
using testing::TempDir;

// The area comes after the house, config, frame and link, so it is destroyed first and deletes the
// monitor it has taken over while the objects the monitor refers to are still there.
struct Window : ::testing::Test {
    TempDir dir;
    ScriptedMessages messages;
    House house;
    ManualClock clock;
    ConfigStore config{dir.path() / "X10.INI"};
    testing::FakeChannel port;  // never opened: the link stays in demo mode
    Frame frame;
    Cp290Link link{port, frame, config};
    QMdiArea area;
    MonitorWindow* monitor = new MonitorWindow(house.table, house.states, config, nullptr, clock.clock());
    QMdiSubWindow* sub = nullptr;

    // The window gets a fixed normal size and one round of events, so that tests of scrolling and
    // placement start from a real layout rather than from a window never shown.
    Window()
    {
        area.resize(900, 700);
        sub = area.addSubWindow(monitor);
        frame.link = &link;
        frame.monitor = monitor;
        monitor->connectToLink(link);
        monitor->model().decoder().stamps = StampOptions{false, false};
        area.show();
        sub->showNormal();
        sub->resize(500, 300);
        QApplication::processEvents();
    }
    // Runs several rounds because one posted call may post the next: the frame's handling of an
    // answer queues the Monitor's report call.
    void settle()
    {
        for (int i = 0; i < 5; ++i)
            QApplication::processEvents();
    }
    // Copies the ring from index 0, the oldest line still held, so the result is in order of
    // arrival.
    std::vector<std::string> lines() const
    {
        std::vector<std::string> out;
        for (int i = 0; i < monitor->model().ring().count(); ++i)
            out.push_back(monitor->model().ring().line(i).text());
        return out;
    }
};

TEST_F(Window, DirectOnInDemoModeGivesTheLineAndTheIconChange)
{
    const int a1 = house.add(0, 1, IconClass::Lamp, "Hall", "Lamp");
    // Bit 15 of the mask is unit 1, the next lower bit unit 2 and so on, so 0x8000 is A1 alone.
    link.sendUnitCommand(nullptr, cmd::On, 0, 0x8000, 0);
    settle();
    EXPECT_EQ(lines(), std::vector<std::string>{"001 House A, Unit(1), On - Hall Lamp"});
    EXPECT_TRUE(house.states.isOn(0, 1));
    EXPECT_EQ(house.repainted, std::vector<int>{a1});
}

TEST_F(Window, MenuCarriesTheCommandIdsAndTheOptionChecks)
{
    QMenuBar* bar = monitor->menuBar();
    ASSERT_EQ(bar->actions().size(), 2);
    EXPECT_EQ(bar->actions()[0]->text(), "&File");
    EXPECT_EQ(bar->actions()[1]->text(), "&Options");
    std::vector<int> fileIds;
    // Separators carry no command id and would come out as 0 in the list.
    for (QAction* a : monitor->fileMenu()->actions())
        if (!a->isSeparator())
            fileIds.push_back(a->data().toInt());
    EXPECT_EQ(fileIds,
              (std::vector<int>{cmd::NewEventWindow, cmd::OpenEventFile, cmd::OpenLog, cmd::Exit, cmd::ExitNoSave}));
    EXPECT_EQ(monitor->action(cmd::OpenLog)->text(), "Open &Log");

    // The fixture switched the stamps off. Setting them in the model goes past the menu, so the
    // check marks are brought up to date by hand before they are compared.
    monitor->model().decoder().stamps = StampOptions{};  // the start values
    monitor->updateOptionChecks();
    for (int id : {cmd::DateStamp, cmd::TimeStamp, cmd::ShowPlix, cmd::ShowCp290})
        EXPECT_TRUE(monitor->action(id)->isChecked()) << id;
    EXPECT_FALSE(monitor->action(cmd::PlixBeep)->isChecked());
    // Triggering must change the check mark and the option behind it together; if only one moved,
    // the menu would show the wrong state.
    monitor->action(cmd::ShowCp290)->trigger();
    EXPECT_FALSE(monitor->action(cmd::ShowCp290)->isChecked());
    EXPECT_FALSE(monitor->model().options().showCp290);
    monitor->action(cmd::PlixBeep)->trigger();
    EXPECT_TRUE(monitor->action(cmd::PlixBeep)->isChecked());
}

TEST_F(Window, FrameCommandsAreHandedToTheFrame)
{
    // DateStamp is triggered as well to show that a command the window carries out itself does not
    // reach the frame: three triggers, two ids.
    std::vector<int> seen;
    QObject::connect(monitor, &MonitorWindow::frameCommand, [&](int id) { seen.push_back(id); });
    monitor->action(cmd::NewEventWindow)->trigger();
    monitor->action(cmd::Exit)->trigger();
    monitor->action(cmd::DateStamp)->trigger();
    EXPECT_EQ(seen, (std::vector<int>{cmd::NewEventWindow, cmd::Exit}));
}

TEST_F(Window, ClearScreenFromTheMenuEmptiesTheWindow)
{
    // House value 6 with 20 is "On" for house A. No unit was addressed before it, which is why the
    // line reads "Unit()".
    for (int i = 0; i < 3; ++i)
        monitor->onPlixReport(static_cast<long>(makePlixFrame(6, 20)));
    EXPECT_EQ(monitor->model().ring().count(), 3);
    monitor->action(cmd::ClearScreen)->trigger();
    EXPECT_EQ(monitor->model().ring().count(), 0);
    monitor->onPlixReport(static_cast<long>(makePlixFrame(6, 20)));
    // Clearing empties the ring but does not restart the numbering: three lines were cleared, so
    // the next one is 004.
    EXPECT_EQ(lines(), std::vector<std::string>{"004 PLIX: House A, Unit(), On"});
}

TEST_F(Window, ScrollBarFollowsTheNewestLine)
{
    // Sixty lines are more than a window 300 pixels high can show, so the bar gets a range.
    for (int i = 0; i < 60; ++i)
        monitor->onPlixReport(static_cast<long>(makePlixFrame(6, 20)));
    settle();
    QScrollBar* bar = monitor->verticalScrollBar();
    EXPECT_GT(bar->maximum(), 0);
    EXPECT_EQ(bar->value(), bar->maximum());
    EXPECT_EQ(monitor->model().view().topLine(), bar->maximum());
    bar->setValue(5);
    EXPECT_EQ(monitor->model().view().topLine(), 5);
    monitor->onPlixReport(static_cast<long>(makePlixFrame(6, 20)));
    EXPECT_EQ(bar->value(), 5);
}

TEST_F(Window, LogOpensThroughTheChooserAndRecordsTheShownLines)
{
    const auto path = dir.path() / "x.log";
    // The file must exist beforehand, or the overwrite question would not come up. The answer is
    // also laid ready before the trigger, since the box is answered while the command runs.
    std::ofstream(path) << "old";
    monitor->setLogFileChooser([&](QWidget*) { return std::optional<ChosenLogFile>({path.string(), true}); });
    messages.answer(MsgAnswer::Yes);
    monitor->action(cmd::OpenLog)->trigger();
    ASSERT_TRUE(messages.sawText("File exists, overwrite?"));
    EXPECT_EQ(monitor->action(cmd::OpenLog)->text(), "Close &Log");
    EXPECT_EQ(monitor->windowTitle().toStdString(), "Monitor:" + path.string());
    // The MDI frame around the monitor has a title of its own and must show the log path too.
    EXPECT_EQ(sub->windowTitle().toStdString(), "Monitor:" + path.string());

    link.sendUnitCommand(nullptr, cmd::On, 0, 0x8000, 0);
    settle();
    // The whole file is compared, so this also shows that "old" was overwritten and not appended
    // to.
    EXPECT_EQ(readFile(path), "001 House A, Unit(1), On\r\n");

    // The same command id closes an open log, and the menu text and title go back with it.
    monitor->action(cmd::OpenLog)->trigger();
    EXPECT_EQ(monitor->action(cmd::OpenLog)->text(), "Open &Log");
    EXPECT_EQ(monitor->windowTitle(), "Monitor");
}

TEST_F(Window, CancelledChooserOpensNothing)
{
    // An empty optional means that the user cancelled, which must lead to no message and no change
    // of the menu text.
    monitor->setLogFileChooser([](QWidget*) { return std::optional<ChosenLogFile>(); });
    monitor->action(cmd::OpenLog)->trigger();
    EXPECT_FALSE(monitor->model().log().isOpen());
    EXPECT_TRUE(messages.shown.empty());
    EXPECT_EQ(monitor->action(cmd::OpenLog)->text(), "Open &Log");
}

TEST_F(Window, CloseMinimizesInstead)
{
    // The sub window must stay in the area's list: closing it for good would leave the frame and
    // the link with a monitor that is gone.
    sub->close();
    settle();
    EXPECT_TRUE(sub->isMinimized());
    EXPECT_EQ(area.subWindowList().size(), 1);
}

TEST_F(Window, PlacementIsSavedAndRestored)
{
    sub->move(10, 20);
    sub->resize(400, 250);
    settle();
    monitor->restorePlacement();  // no key yet: default size, minimized
    settle();
    EXPECT_TRUE(sub->isMinimized());
    const QSize expected = monitor->defaultSize();
    // Saved while minimized, the entry starts with 'I' but holds the rectangle of the normal
    // state, so right minus left is the default width and not that of the minimized bar.
    EXPECT_EQ(monitor->savePlacement(), 1);
    const std::string saved = config.readString(szSec_options, KEY_MonitorWindow, "");
    EXPECT_EQ(saved[0], 'I');
    int l, t, r, b;
    char c;
    ASSERT_EQ(std::sscanf(saved.c_str(), "%c %d %d %d %d", &c, &l, &t, &r, &b), 5);
    EXPECT_EQ(r - l, expected.width());
    EXPECT_EQ(b - t, expected.height());

    // The four numbers are left, top, right and bottom. "N 30 40 530 340" is therefore a window at
    // 30,40 that is 530 - 30 = 500 wide and 340 - 40 = 300 high, and saving it must give the same
    // text again.
    EXPECT_TRUE(config.writeString(szSec_options, KEY_MonitorWindow, std::string("N 30 40 530 340")));
    monitor->restorePlacement();
    settle();
    EXPECT_FALSE(sub->isMinimized());
    EXPECT_EQ(sub->geometry(), QRect(30, 40, 500, 300));
    monitor->savePlacement();
    EXPECT_EQ(config.readString(szSec_options, KEY_MonitorWindow, ""), "N 30 40 530 340");
}

TEST_F(Window, WithoutAStoredPlaceItOpensUnderTheWindowsAlreadyShown)
{
    auto* units = area.addSubWindow(new QWidget);
    // This window ends at y = 300, which is where the Monitor has to start. The minimized one
    // reached down to 400 + 200 = 600 and would push the Monitor there if it counted.
    units->setGeometry(0, 0, 560, 300);
    units->show();
    auto* minimized = area.addSubWindow(new QWidget);
    minimized->setGeometry(0, 400, 200, 200);
    minimized->showMinimized();  // a minimized window leaves the place free
    settle();
    monitor->restorePlacement();
    settle();
    EXPECT_TRUE(sub->isMinimized());
    // The place was chosen while the window was minimized and can only be seen in its normal
    // state.
    sub->showNormal();
    settle();
    EXPECT_EQ(sub->geometry().topLeft(), QPoint(0, 300));
    EXPECT_EQ(sub->size(), monitor->defaultSize());
}

TEST_F(Window, DefaultSizeFollowsTheLabelFont)
{
    const MonitorView& view = monitor->model().view();
    const QSize size = monitor->defaultSize();
    // The limits are lower bounds, since margins and frame come on top of the text. Doubling the
    // font then shows that the size is worked out anew at each call.
    EXPECT_GT(size.width(), 76 * view.averageCharWidth());
    EXPECT_GT(size.height(), 11 * view.lineHeight());
    QFont big = monitor->font();
    big.setPointSize(big.pointSize() * 2);
    monitor->setFont(big);
    EXPECT_GT(monitor->defaultSize().width(), size.width());
}

TEST_F(Window, WideLinesWidenTheHorizontalRange)
{
    house.add(0, 1, IconClass::Lamp, "A rather long location", "with a long description");
    // Both stamps and the long device name make the line wide, while the sub window is only 200
    // pixels across.
    monitor->model().decoder().stamps = StampOptions{true, true};
    sub->resize(200, 200);
    // Fifteen address frames gather units for one line; the frame after the loop is the command
    // that ends it.
    for (int u = 1; u <= 15; ++u)
        monitor->onPlixReport(static_cast<long>(makePlixFrame(6, unitToPlixCode(u))));
    monitor->onPlixReport(static_cast<long>(makePlixFrame(6, 25)));
    // The widest line is known only after painting, so the picture has to be taken before the
    // range is checked.
    const QImage shot = monitor->grab().toImage();  // paints the line
    settle();
    EXPECT_GT(monitor->model().view().widestLine(), 24 * monitor->model().view().averageCharWidth() + 50);
    EXPECT_GT(monitor->horizontalScrollBar()->maximum(), 0);
    EXPECT_FALSE(shot.isNull());
}

// Builds its own rig because the port must be open here, while the fixture leaves it closed. What
// matters is who reads the end of a report when no further post announces it.
TEST(WindowOnAPort, RestOfAReportReadEarlyIsReadByTheWindowItself)
{
    TempDir dir;
    ScriptedMessages messages;
    House house;
    ConfigStore config{dir.path() / "X10.INI"};
    testing::FakeChannel channel;
    Frame frame;
    Cp290Link link{channel, frame, config};
    QMdiArea area;
    auto* monitor = new MonitorWindow(house.table, house.states, config);
    area.addSubWindow(monitor);
    frame.link = &link;
    frame.monitor = monitor;
    monitor->connectToLink(link);
    monitor->model().decoder().stamps = StampOptions{false, false};
    ASSERT_TRUE(link.openPort(0));

    // The first report and the start of the second are there before the
    // frame handles its messages: two posts, the second reads early.
    std::vector<int> bytes = testing::reportBytes(0x62, 0x8000);
    const std::vector<int> second = testing::reportBytes(0x63, 0x4000);
    // Byte by byte, as a serial line delivers them, and without processing events in between, so
    // that the posts pile up.
    for (int b : bytes)
        channel.arrive({b});
    channel.arrive({second.begin(), second.begin() + 8});
    for (int i = 0; i < 5; ++i)
        QApplication::processEvents();
    // Eight bytes of the second report have been read, but a part of a report must not give a
    // line.
    EXPECT_EQ(monitor->model().ring().count(), 1);
    channel.arrive({second.begin() + 8, second.end()});  // 4 bytes: no post
    QElapsedTimer t;
    t.start();
    // Nothing announces the last four bytes, so the window has to fetch them on a later turn of
    // the event loop. The limit of two seconds keeps a failure from hanging the test.
    while (monitor->model().ring().count() < 2 && t.elapsed() < 2000)
        QApplication::processEvents(QEventLoop::AllEvents, 10);
    ASSERT_EQ(monitor->model().ring().count(), 2);
    EXPECT_EQ(monitor->model().ring().line(1).text(), "002 House A, Unit(2), Off");
}

TEST_F(Window, PopupsOutliveAMenuBarTheFrameDeletes)
{
    // The popups and their actions must not belong to the bar, or the action used below would be
    // deleted along with it.
    delete monitor->menuBar();
    EXPECT_EQ(monitor->menuBar(), nullptr);
    ASSERT_NE(monitor->action(cmd::DateStamp), nullptr);
    monitor->action(cmd::DateStamp)->trigger();
    EXPECT_TRUE(monitor->model().decoder().stamps.date);  // the fixture starts with it off
}

}  // namespace
}  // namespace lumora
