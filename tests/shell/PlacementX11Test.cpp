// The main window's stored place under a real window manager, which puts a
// frame (title bar, borders) around it: what is written at exit must be
// what the next start places, so a start and an exit move nothing.
#include "core/CommandIds.h"
#include "core/ConfigKeys.h"
#include "core/ConfigStore.h"
#include "shell/X11Session.h"
#include "shell/gui/MainFrame.h"
#include "support/ScriptedMessages.h"
#include "support/TempDir.h"

#include <QApplication>
#include <QTest>

#include <fstream>
#include <memory>

namespace lumora {
namespace {

// One start of the program and File > Exit, as main() runs it; returns the
// "MainWindow" value written at exit.
std::string startAndExit(ConfigStore& config, bool& framed)
{
    MainFrame frame(config, ChildFactories{});
    frame.showAsPlaced();
    QApplication::processEvents();
    EXPECT_TRUE(frame.startUp({config.path().parent_path(), nullptr}));
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&frame));
    // The window manager reparents and frames the window after it maps.
    (void)QTest::qWaitFor([&] { return frame.frameGeometry() != frame.geometry(); }, 3000);
    QTest::qWait(300);
    framed = frame.frameGeometry() != frame.geometry();
    frame.command(cmd::Exit);
    QApplication::processEvents();
    return config.readString(szSec_options, KEY_MainWindow, "");
}

TEST(MainWindowPlacement, ThreeStartsAndExitsKeepTheStoredValue)
{
    LUMORA_NEEDS_X_SERVER();
    testing::TempDir dir;
    testing::ScriptedMessages messages;
    std::ofstream(dir / "X10.INI") << "[Options]\nFirstTime=1\nMainWindow=N 100 100 900 700\n";
    ConfigStore config = ConfigStore::x10Ini();
    for (int round = 1; round <= 3; ++round) {
        SCOPED_TRACE(round);
        bool framed = false;
        EXPECT_EQ(startAndExit(config, framed), "N 100 100 900 700");
        EXPECT_TRUE(framed) << "openbox framed the window, so the frame could make it creep";
    }
}

}  // namespace
}  // namespace lumora
