// Tests that need a real X server and window manager: Xvfb with openbox is
// started before the QApplication, which then runs on it (xcb). When no X
// server can start, every test is skipped with the reason.
#include "shell/X11Session.h"

#include <QApplication>
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

namespace lumora::testing {

std::string g_noXServer;

}  // namespace lumora::testing

int main(int argc, char** argv)
{
    bool listing = false;
    for (int i = 1; i < argc; ++i)
        listing = listing || std::strncmp(argv[i], "--gtest_list_tests", 18) == 0;
    lumora::testing::XServer server;
    if (listing)
        lumora::testing::g_noXServer = "listing only";
    else if (!server.start())
        lumora::testing::g_noXServer = server.why();
    if (lumora::testing::g_noXServer.empty())
        qputenv("QT_QPA_PLATFORM", "xcb");
    else
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Its own QApplication on the stack, unlike the other test mains: it must
    // go before the X server it is connected to.
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
