// The program's start-up against cp290sim on a pseudo-terminal.
#include "core/ConfigKeys.h"
#include "shell/gui/MainFrame.h"
#include "support/Cp290SimProcess.h"
#include "support/ScriptedMessages.h"
#include "support/TempDir.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <gtest/gtest.h>

#include <fstream>

namespace lumora {
namespace {

TEST(StartupAgainstCp290Sim, StatusRequestAnsweredWithPowerLostWritesBase)
{
    testing::Cp290SimProcess sim({"--fast", "--power-lost", "--base", "C"});
    ASSERT_FALSE(sim.slavePath().empty());
    testing::TempDir dir;
    // COM1 is mapped to the simulator's pseudo-terminal under [Devices], so the port named in
    // [Interface] leads there. No Base is given, so the "C" expected at the end can only come from
    // the simulator's answer.
    std::ofstream(dir / "X10.INI") << "[Interface]\nPort=COM1:\n[Options]\nFirstTime=1\n[Devices]\nCOM1="
                                   << sim.slavePath() << "\n";
    testing::ScriptedMessages messages;
    ConfigStore config = ConfigStore::x10Ini();
    MainFrame frame(config, ChildFactories{});
    ASSERT_TRUE(frame.startUp({dir.path(), nullptr}));
    ASSERT_TRUE(frame.link().portOpen());
    // The status request is in flight.
    EXPECT_EQ(frame.link().state(), LinkState::AwaitStatus);
    QElapsedTimer clock;
    clock.start();
    // Ends when the link has nothing left to do or after five seconds; the assertion after it
    // tells the two apart, so later checks never look at a half-finished exchange.
    while (!frame.link().idle() && clock.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    ASSERT_TRUE(frame.link().idle());
    EXPECT_TRUE(messages.sawText("The CP290 lost power and all timer events were lost"));
    EXPECT_EQ(config.readString(SEC_INTERFACE, KEY_BASE), "C");
    EXPECT_FALSE(messages.sawText("No response from X10, check COM Port (Interface Menu)"));
}

TEST(StartupAgainstCp290Sim, AnExistingBaseIsLeftAndNoPowerLossIsReported)
{
    testing::Cp290SimProcess sim({"--fast", "--base", "C"});
    ASSERT_FALSE(sim.slavePath().empty());
    testing::TempDir dir;
    // The file says B while the simulator reports C, so the final value shows which one wins.
    // Without --power-lost the configured letter must survive the same status exchange.
    std::ofstream(dir / "X10.INI") << "[Interface]\nPort=COM1:\nBase=B\n[Options]\nFirstTime=1\n[Devices]\nCOM1="
                                   << sim.slavePath() << "\n";
    testing::ScriptedMessages messages;
    ConfigStore config = ConfigStore::x10Ini();
    MainFrame frame(config, ChildFactories{});
    ASSERT_TRUE(frame.startUp({dir.path(), nullptr}));
    QElapsedTimer clock;
    clock.start();
    while (!frame.link().idle() && clock.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    ASSERT_TRUE(frame.link().idle());
    EXPECT_FALSE(messages.sawText("The CP290 lost power and all timer events were lost"));
    EXPECT_EQ(config.readString(SEC_INTERFACE, KEY_BASE), "B");
}

}  // namespace
}  // namespace lumora
