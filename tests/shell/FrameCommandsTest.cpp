/*
 * Checks, through return values alone and without building a window, which command ids the frame
 * claims for itself and what the close operations do to each kind of child window. The first test
 * guards the split between ids that resolve to a frame command and ids that yield an empty
 * optional. The second holds the close rules as a table with one row per walk and one expected
 * action per child kind.
 */
#include "shell/FrameCommands.h"

#include <gtest/gtest.h>

namespace lumora {
namespace {

TEST(FrameCommands, TheFrameHandlesItsTableAndNothingElse)
{
    // Com1 and Lpt1 are the first ids of consecutive runs, so the other ports are written as
    // offsets from them.
    const int frameIds[] = {cmd::HelpContents,  cmd::HelpSearch,   cmd::HelpOnHelp, cmd::ExitNoSave,
                            cmd::About,         cmd::Exit,         cmd::Close,      cmd::NewEventWindow,
                            cmd::OpenEventFile, cmd::PrintSetup,   cmd::Com1,       cmd::Com1 + 1,
                            cmd::Com1 + 2,      cmd::Com1 + 3,     cmd::Demo,       cmd::Clock,
                            cmd::BaseHouseCode, cmd::TestCp290,    cmd::Lpt1,       cmd::Lpt1 + 1,
                            cmd::Lpt1 + 2,      cmd::AutoDownload, cmd::NoPlix,     cmd::Cascade,
                            cmd::Tile,          cmd::ArrangeIcons, cmd::CloseAll,   cmd::CloseAllEventWindows,
                            cmd::Use3D};
    for (int id : frameIds)
        EXPECT_TRUE(frameCommandFor(id).has_value()) << id;
    // Child commands: Add, Del, Print, On, Dim levels, Monitor options, Download...
    for (int id : {cmd::Add, cmd::Del, cmd::Change, cmd::Print, cmd::On, cmd::DimLevel0, cmd::DimLevel0 + 15,
                   cmd::DateStamp, cmd::OpenLog, cmd::Download, cmd::ImmediateMode, cmd::Bright1, cmd::Bright1 + 15})
        EXPECT_FALSE(frameCommandFor(id).has_value()) << id;
    EXPECT_EQ(frameCommandFor(cmd::FirstChildWindow), FrameCommand::ActivateChild);
    // Port numbers count from 0: Com1 + 3 gives 3 and Lpt1 gives 0.
    EXPECT_EQ(comPortOfCommand(cmd::Com1 + 3), 3);
    EXPECT_EQ(plixPortOfCommand(cmd::Lpt1), 0);
}

TEST(FrameCommands, CloseWalksTreatEachKind)
{
    using A = ChildAction;
    struct Case {
        CloseWalk walk;
        A units, monitor, current, eventFile;
    };
    // An event file is asked in each walk. The current-events window is asked only on Exit, and
    // the other two walks minimize it.
    const Case cases[] = {
        {CloseWalk::CloseAll, A::Minimize, A::Minimize, A::Minimize, A::AskAndClose},
        {CloseWalk::CloseAllEventWindows, A::LeaveAlone, A::LeaveAlone, A::Minimize, A::AskAndClose},
        {CloseWalk::Exit, A::LeaveAlone, A::LeaveAlone, A::AskAndClose, A::AskAndClose},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(closeWalkAction(c.walk, ChildKind::Units), c.units);
        EXPECT_EQ(closeWalkAction(c.walk, ChildKind::Monitor), c.monitor);
        EXPECT_EQ(closeWalkAction(c.walk, ChildKind::Current), c.current);
        EXPECT_EQ(closeWalkAction(c.walk, ChildKind::EventFile), c.eventFile);
    }
    // One refusal must abort an exit, while CloseAll carries on with the remaining windows.
    EXPECT_TRUE(refusalStopsWalk(CloseWalk::Exit));
    EXPECT_FALSE(refusalStopsWalk(CloseWalk::CloseAll));
    EXPECT_EQ(closeCommandAction(ChildKind::Current), A::Minimize);
    EXPECT_EQ(closeCommandAction(ChildKind::EventFile), A::AskAndClose);
}

}  // namespace
}  // namespace lumora
