#include "shell/StartupRules.h"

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
    const char slash[] = "\xAFhome/u/a.x10";  // '/' with bit 7
    const auto automatic = parseCommandLineFile(slash);
    EXPECT_EQ(automatic.path, "/home/u/a.x10");
    EXPECT_TRUE(automatic.autoDownload);
}

// A UTF-8 name begins with a byte that has bit 7 whenever its first
// letter is not ASCII: such names open plainly, byte for byte.
TEST(StartupRules, NonAsciiNamesAreNoAutomaticDownload)
{
    for (const char* name : {"\xC3\x89t\xC3\xA9.x10", "\xC3\x9C" "bersicht.x10", "\xE6\x97\xA5.x10", "\xC3:/events/week.x10"}) {
        const auto file = parseCommandLineFile(name);
        EXPECT_EQ(file.path, name);
        EXPECT_FALSE(file.autoDownload) << name;
    }
    // A marked name whose first letter is not ASCII: LUMWAKE makes it
    // absolute first, so the mark still falls on the "/".
    const auto marked = parseCommandLineFile("\xAF" "data/\xC3\x9C" "bersicht.x10");
    EXPECT_EQ(marked.path, "/data/\xC3\x9C" "bersicht.x10");
    EXPECT_TRUE(marked.autoDownload);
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
