/*
 * Feeds word lists straight to lumoractl's command line parsers, without starting the program.
 * parseInvocation returns a value for a fault and nothing on success, when the Invocation passed
 * in holds the result.
 */
#include "tools/lumoractl/CommandLine.h"

#include <gtest/gtest.h>

namespace lumora::ctl {
namespace {

TEST(LumoractlCommandLine, GlobalOptionsThenCommandThenArguments)
{
    Invocation inv;
    ASSERT_FALSE(parseInvocation({"--device", "/dev/pts/3", "--ini", "/tmp/x.ini", "dim", "3", "A5", "--help"}, inv));
    EXPECT_EQ(inv.global.device, "/dev/pts/3");
    EXPECT_EQ(inv.global.ini, "/tmp/x.ini");
    EXPECT_EQ(inv.command, "dim");
    EXPECT_EQ(inv.args, (std::vector<std::string>{"3", "A5"}));
    // A --help after the command is taken out of args and sets commandHelp; one before any command
    // sets global.help.
    EXPECT_TRUE(inv.commandHelp);
}

TEST(LumoractlCommandLine, UsageFaults)
{
    const std::vector<std::vector<std::string>> bad = {
        {}, {"--device"}, {"--bogus", "status"}, {"frobnicate"}, {"--device", "x", "--port", "COM1:", "status"},
    };
    for (const auto& argv : bad) {
        Invocation inv;
        EXPECT_TRUE(parseInvocation(argv, inv).has_value()) << (argv.empty() ? "(nothing)" : argv[0]);
    }
    Invocation help;
    EXPECT_FALSE(parseInvocation({"--help"}, help));
    EXPECT_TRUE(help.global.help);
}

TEST(LumoractlCommandLine, SmallParsers)
{
    // Both ends of the range are allowed, and a number with anything after it is refused whole.
    EXPECT_EQ(parseIntInRange("15", 0, 15), 15);
    EXPECT_FALSE(parseIntInRange("16", 0, 15));
    EXPECT_FALSE(parseIntInRange("3x", 0, 15));
    EXPECT_FALSE(parseIntInRange("", 0, 15));
    // Days count from Monday as 0 to Sunday as 6, and case does not matter.
    EXPECT_EQ(parseWeekday("Mon"), 0);
    EXPECT_EQ(parseWeekday("sunday"), 6);
    EXPECT_FALSE(parseWeekday("Xyz"));
}

}  // namespace
}  // namespace lumora::ctl
