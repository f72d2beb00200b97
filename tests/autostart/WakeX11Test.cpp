// lumwake as it runs at log-in: the real program on Xvfb with openbox, its
// question answered with a keystroke, and the program it starts recording
// the bytes of its arguments. Skipped with the reason when no X server or
// xdotool is there.
#include "support/Files.h"
#include "support/TempDir.h"
#include "support/XDriver.h"
#include "support/XServer.h"

#include <gtest/gtest.h>

#include <ctime>

namespace lumora {
namespace {

using testfiles::readAll;
using testfiles::writeAll;

TEST(WakeX11, YesStartsLumoraBesideItWithTheMarkedFile)
{
    if (!testing::haveXdotool())
        GTEST_SKIP() << "xdotool is not installed";
    testing::XServer server;
    if (!server.start())
        GTEST_SKIP() << "no X server with a window manager: " << server.why();
    testing::TempDir dir;
    ::setenv("QT_QPA_PLATFORM", "xcb", 1);
    // The space in the folder name checks that the path of the program is passed on in one piece.
    const auto install = dir / "Program Files";
    std::filesystem::create_directories(install);
    std::filesystem::copy_file(testing::buildProgram("src/autostart/lumwake"), install / "lumwake");
    // The "lumora" beside it writes its arguments' bytes in hex.
    const auto record = dir / "argv.hex";
    // $0 is recorded as well, so the first line proves which program was started and the second
    // what it was given.
    writeAll(install / "lumora",
             "#!/bin/sh\nfor a in \"$0\" \"$@\"; do printf '%s' \"$a\" | od -An -tx1 | tr -d ' \\n'; "
             "echo; done > \"" +
                 record.string() + ".part\" && mv \"" + record.string() + ".part\" \"" + record.string() + "\"\n");
    std::filesystem::permissions(install / "lumora", std::filesystem::perms::owner_all);

    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    // Ten days before today, wrapped into 0..364: on day 3 this gives 358, which the check counts
    // as 3 - 358 + 365 = 10 days. The question thus comes on any date.
    const int last = (local.tm_yday + 365 - 10) % 365;
    // The literal is split because the "b" would otherwise be read as another hex digit of \x9C.
    const std::string file = (dir / "\xC3\x9C"
                                    "bersicht week.x10")
                                 .string();
    writeAll(dir / "X10.INI",
             "[Options]\r\nAutoInterval=7\r\nLastDownload=" + std::to_string(last) + "\r\nAutoFile=" + file + "\r\n");

    const auto wake = install / "lumwake";
    std::string program = wake.string(), arg = "LUMORA.EXE";
    char* argv[] = {program.data(), arg.data(), nullptr};
    pid_t pid = -1;
    ASSERT_EQ(posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv, environ), 0);
    // The keystroke goes to the focused window, so the question must be up and focused before it
    // is sent.
    ASSERT_TRUE(testing::focusWindow("LUMWAKE")) << "the question";
    testing::key("alt+y");
    int status = -1;
    // The end of lumwake does not mean that the started program has finished, hence the polling
    // that follows.
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    for (int i = 0; i < 100 && !std::filesystem::exists(record); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));

    // The loop variable is unsigned because a negative char would print as eight digits, ffffffaf
    // instead of af, and overrun the three bytes of b.
    const auto hex = [](const std::string& s) {
        std::string out;
        char b[3];
        for (const unsigned char c : s) {
            std::snprintf(b, sizeof b, "%02x", c);
            out += b;
        }
        return out;
    };
    std::string marked = file;
    marked[0] = static_cast<char>(0xAF);
    EXPECT_EQ(readAll(record), hex((install / "lumora").string()) + "\n" + hex(marked) + "\n")
        << "the program beside lumwake, and the file as one argument, marked on its \"/\"";
}

}  // namespace
}  // namespace lumora
