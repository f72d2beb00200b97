#include "core/AutoDownload.h"
#include "core/LocalTime.h"
#include "core/ConfigKeys.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

namespace lumora {
namespace {

struct DueCase {
    int last, interval, today;
    bool due;
};

TEST(AutoDownload, DueRuleAcrossTheYearEnd)
{
    const DueCase cases[] = {
        {100, 7, 106, false},  {100, 7, 107, true},  // a week later
        {360, 10, 4, false},   {360, 10, 5, true},   // over the year end (T counts 369, 370)
        {100, 0, 300, false},                        // 0 disables
        {-1, 7, 300, false},   {-5, 7, 300, false},  // absent or negative: no check
        {0, 7, 6, false},      {0, 7, 7, true},      // 1 January is a real day, not "absent"
        {44, 7, 51, true},     {44, 7, 50, false},
        {10, 364, 9, true},    {10, 364, 8, false},  // the longest interval the day count tells apart
        {0, 365, 365, true},   {10, 365, 9, false},
        {10, 40000, 9, false},  // counted as 365, never wrapped into a short one
        {50, 1, 50, false},    {50, 1, 51, true},
    };
    for (const DueCase& c : cases)
        EXPECT_EQ(isDownloadDue(c.today, c.last, c.interval), c.due)
            << "last " << c.last << " interval " << c.interval << " today " << c.today;
}

TEST(AutoDownload, CancelPutsTheQuestionOffUntilTomorrow)
{
    EXPECT_EQ(postponedLastDownload(50, 7), 44);
    EXPECT_FALSE(isDownloadDue(50, 44, 7));
    EXPECT_TRUE(isDownloadDue(51, 44, 7));
    // Early in the year the value wraps to the end of the last one.
    EXPECT_EQ(postponedLastDownload(2, 7), 361);
    EXPECT_FALSE(isDownloadDue(2, 361, 7));
    EXPECT_TRUE(isDownloadDue(3, 361, 7));
}

TEST(AutoDownload, IntervalField)
{
    const std::pair<const char*, std::optional<int>> cases[] = {
        {"7", 7},    {" 12", 12}, {"0", 0},    {"365", 365},  {"10 days", 10}, {"", {}},
        {"   ", {}}, {"-1", {}},  {"366", {}}, {"40000", {}}, {"abc", {}},     {"-0", 0},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(parseAutoInterval(text), expected) << '"' << text << '"';
}

TEST(AutoDownload, SettingsAndFileNames)
{
    testing::TempDir dir;
    ConfigStore config(dir.path() / "X10.INI");
    AutoDownloadSettings s = readAutoDownloadSettings(config);
    EXPECT_EQ(s.file, "");
    EXPECT_EQ(s.interval, 0);
    EXPECT_EQ(s.lastDownload, -1);
    EXPECT_TRUE(config.writeString(szSec_options, KEY_AutoFile, "week.x10"));
    EXPECT_TRUE(config.writeInt(szSec_options, KEY_AutoInterval, 40000));
    EXPECT_TRUE(config.writeInt(szSec_options, KEY_LastDownload, 0));
    s = readAutoDownloadSettings(config);
    EXPECT_EQ(s.file, "week.x10");
    EXPECT_EQ(s.interval, 365);
    EXPECT_EQ(s.lastDownload, 0);

    // Bare names of older configurations still lead into the data directory.
    EXPECT_EQ(resolveAutoFile("week.x10", "/data"), std::filesystem::path("/data/week.x10"));
    EXPECT_EQ(resolveAutoFile("/elsewhere/week.x10", "/data"), std::filesystem::path("/elsewhere/week.x10"));
    EXPECT_EQ(storedAutoFile("/data/./sub/../week.x10"), "/data/week.x10");
}

}  // namespace
// The day of the year comes from the one local clock, which a test can set.
TEST(AutoDownload, TodayIsReadFromTheLocalClock)
{
    std::tm fixed{};
    fixed.tm_year = 2026 - 1900;
    fixed.tm_yday = 364;
    const LocalTimeHook before = setLocalTimeHookForTesting([&] { return fixed; });
    EXPECT_EQ(todayDayOfYear(), 364);
    setLocalTimeHookForTesting(before);
    EXPECT_GE(localTimeNow().tm_year, 2024 - 1900) << "the system clock is back";
}

}  // namespace lumora
