#include "core/Utf8.h"

#include <gtest/gtest.h>

namespace lumora {
namespace {

TEST(Utf8, LimitsCountCharactersAndNeverCutOne)
{
    struct Case {
        std::string text;
        std::size_t limit;
        std::string left;
        std::size_t length;
    };
    const std::string u = "\xC3\xBC";             // ü, 2 bytes
    const std::string euro = "\xE2\x82\xAC";      // €, 3 bytes
    const std::string note = "\xF0\x9D\x84\x9E";  // 𝄞, 4 bytes
    const Case cases[] = {
        {"Hall", 2, "Ha", 4},
        {u + u + u, 2, u + u, 3},
        {"a" + euro + "b", 2, "a" + euro, 3},
        {note + note, 1, note, 2},
        {u, 0, "", 1},
        {"\xC3", 1, "\xC3", 1},  // a lone lead byte is one character
        {"\xC3"
         "a",
         1, "\xC3", 2},
        {"\xE2\x82"
         "a",
         2, "\xE2\x82", 3},              // a cut-off sequence: each byte counts
        {"\xED\xA0\x80", 1, "\xED", 3},  // a surrogate is no character
        {"\xC0\x80", 1, "\xC0", 2},      // nor an overlong form
    };
    for (const Case& c : cases) {
        EXPECT_EQ(std::string(utf8Left(c.text, c.limit)), c.left) << c.text;
        EXPECT_EQ(utf8Length(c.text), c.length) << c.text;
    }
    std::string forty;
    for (int i = 0; i < 40; ++i)
        forty += u;
    std::string cut = forty;
    utf8Truncate(cut, 63);
    EXPECT_EQ(cut, forty);
    cut = forty + forty;
    utf8Truncate(cut, 63);
    EXPECT_EQ(cut.size(), 126u);
    EXPECT_EQ(utf8Length(cut), 63u);
}

}  // namespace
}  // namespace lumora
