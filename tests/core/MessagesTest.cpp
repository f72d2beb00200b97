// Box texts written to a terminal: their line breaks.
#include "core/Messages.h"

#include <gtest/gtest.h>

namespace lumora {
namespace {

TEST(MessageLines, BoxLineBreaksBecomeNewlines)
{
    struct Case {
        const char* text;
        const char* lines;
    };
    // A lone carriage return becomes one newline and so does a CR LF pair, while a bare newline
    // passes through. "\r\n\r" therefore gives two newlines: the pair counts once, then the last
    // return counts by itself.
    const Case cases[] = {
        {"Cannot write X10.INI: Permission denied\r\rSettings changed in this run are not being saved.",
         "Cannot write X10.INI: Permission denied\n\nSettings changed in this run are not being saved."},
        {"one\r\ntwo", "one\ntwo"},
        {"one\ntwo", "one\ntwo"},
        {"\r", "\n"},
        {"end\r", "end\n"},
        {"\r\n\r", "\n\n"},
        {"", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(messageLines(c.text), c.lines);
    }
}

}  // namespace
}  // namespace lumora
