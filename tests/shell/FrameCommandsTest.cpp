#include "shell/FrameCommands.h"

#include <gtest/gtest.h>

namespace lumora {
namespace {

TEST(FrameCommands, TheFrameHandlesItsTableAndNothingElse)
{
    const int frameIds[] = {170, 171, 172, 173, 200, 201, 202, 204, 205, 219, 240, 241, 242, 243, 244, 245, 246,
                            247, 248, 249, 250, 251, 254, 350, 351, 352, 353, 356, 357};
    for (int id : frameIds)
        EXPECT_TRUE(frameCommandFor(id).has_value()) << id;
    // Child commands: Add, Del, Print, On, Dim levels, Monitor options, Download...
    for (int id : {210, 211, 212, 218, 222, 256, 271, 300, 304, 326, 330, 360, 375})
        EXPECT_FALSE(frameCommandFor(id).has_value()) << id;
    EXPECT_EQ(frameCommandFor(400), FrameCommand::ActivateChild);
    EXPECT_EQ(comPortOfCommand(243), 3);
    EXPECT_EQ(plixPortOfCommand(248), 0);
}

TEST(FrameCommands, CloseWalksTreatEachKind)
{
    using A = ChildAction;
    struct Case {
        CloseWalk walk;
        A units, monitor, current, eventFile;
    };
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
    EXPECT_TRUE(refusalStopsWalk(CloseWalk::Exit));
    EXPECT_FALSE(refusalStopsWalk(CloseWalk::CloseAll));
    EXPECT_EQ(closeCommandAction(ChildKind::Current), A::Minimize);
    EXPECT_EQ(closeCommandAction(ChildKind::EventFile), A::AskAndClose);
}

}  // namespace
}  // namespace lumora
