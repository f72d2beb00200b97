#include "shell/StartupRules.h"

#include "support/TempDir.h"

#include <fstream>
#include <gtest/gtest.h>

namespace lumora {
namespace {

TEST(StartupRules, CommandLineFileAndItsAutomaticDownloadMark)
{
    EXPECT_TRUE(parseCommandLineFile(nullptr).path.empty());
    EXPECT_TRUE(parseCommandLineFile("").path.empty());
    const auto plain = parseCommandLineFile("/home/u/lights.x10");
    EXPECT_EQ(plain.path, "/home/u/lights.x10");
    EXPECT_FALSE(plain.autoDownload);
    // "C" with bit 7 set: 0xC3.
    const char marked[] = "\xC3:/events/week.x10";
    const auto automatic = parseCommandLineFile(marked);
    EXPECT_EQ(automatic.path, "C:/events/week.x10");
    EXPECT_TRUE(automatic.autoDownload);
    const char slash[] = "\xAFhome/u/a.x10";  // '/' with bit 7
    EXPECT_EQ(parseCommandLineFile(slash).path, "/home/u/a.x10");
}

TEST(StartupRules, RelativeCommandLineNamesTryTheStartDirectoryThenTheDataDirectory)
{
    testing::TempDir dir;
    std::filesystem::create_directories(dir.path() / "start");
    std::filesystem::create_directories(dir.path() / "data");
    std::ofstream(dir.path() / "start" / "here.x10") << "x";
    std::ofstream(dir.path() / "data" / "here.x10") << "x";
    std::ofstream(dir.path() / "data" / "week.x10") << "x";
    const auto start = dir.path() / "start", data = dir.path() / "data";
    EXPECT_EQ(resolveCommandLinePath("here.x10", start, data), start / "here.x10");
    EXPECT_EQ(resolveCommandLinePath("week.x10", start, data), data / "week.x10");
    EXPECT_EQ(resolveCommandLinePath("gone.x10", start, data), data / "gone.x10");
    EXPECT_EQ(resolveCommandLinePath("/abs/x.x10", start, data), std::filesystem::path("/abs/x.x10"));
}

TEST(StartupRules, Use3DChoice)
{
    EXPECT_TRUE(decideUse3D(-1, false));
    EXPECT_FALSE(decideUse3D(-1, true));
    EXPECT_TRUE(decideUse3D(1, true));
    EXPECT_FALSE(decideUse3D(0, false));
    EXPECT_TRUE(decideUse3D(2, true));
}

}  // namespace
}  // namespace lumora
