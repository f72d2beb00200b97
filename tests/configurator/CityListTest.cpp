#include "configurator/CityList.h"

#include <gtest/gtest.h>

namespace lumora {
namespace {

std::vector<std::string> texts(const std::vector<CityEntry>& entries)
{
    std::vector<std::string> out;
    for (const auto& e : entries)
        out.push_back(e.text);
    return out;
}

TEST(CityList, AnEntryIsTheNamePaddedTo25AndTheNumbersIn4)
{
    const auto entries = readCityList("Alpha, BB, 42, 71\r\n");
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].name, "Alpha, BB");
    EXPECT_EQ(entries[0].text, "Alpha, BB" + std::string(16, ' ') + "\t  42,   71");
    EXPECT_EQ(cityEntryText("Nowhere, XX", -33, -151), "Nowhere, XX" + std::string(14, ' ') + "\t -33, -151");
}

TEST(CityList, NamesAreCutByCharactersNeverInsideOne)
{
    // 24 ASCII letters and then a two-byte letter: 25 characters, kept whole.
    const std::string name = std::string(23, 'x') + ",\xC3\xA9" + "t\xC3\xA9";
    const std::string text = cityEntryText(name, 1, 2);
    EXPECT_EQ(text.substr(0, text.find('\t')), std::string(23, 'x') + ",\xC3\xA9");
    const std::string accented = "\xC3\x89vora, Portugal";  // 15 characters, 16 bytes
    const std::string t2 = cityEntryText(accented, 38, 8);
    EXPECT_EQ(t2.substr(0, t2.find('\t')), accented + std::string(10, ' '));
}

// File text and the names listed, in file order.
struct ReadCase {
    const char* what;
    std::string data;
    std::vector<std::string> names;
};

TEST(CityList, ReadingRules)
{
    const std::string longLine = std::string(510 - 11, 'n') + ", R, 10, 20";  // 510 bytes
    const std::string tooLong = std::string(511 - 11, 'n') + ", R, 10, 20";   // 511 bytes
    const ReadCase cases[] = {
        {"CR LF", "A, B, 1, 2\r\nC, D, 3, 4\r\n", {"A, B", "C, D"}},
        {"LF only", "A, B, 1, 2\nC, D, 3, 4\n", {"A, B", "C, D"}},
        {"last line without an end", "A, B, 1, 2\r\nC, D, 3, 4", {"A, B", "C, D"}},
        {"zero latitude", "Gamma, DD, 0, 78\r\nA, B, 1, 2\r\n", {"A, B"}},
        {"zero longitude", "Quito, EC, -1, 0\r\n", {}},
        {"headings and comments", "; City, Region, lat, lon\r\nCities of the world\r\n\r\nA, B, 1, 2\r\n", {"A, B"}},
        {"fewer than three commas", "A, B, 1\r\nA, 1, 2\r\n", {}},
        {"latitude field empty", "A, B,, 5\r\n", {}},
        {"text after a fourth comma", "A, B, 5, 6, capital\r\n", {"A, B"}},
        {"signs and blanks", "A, B,   -45,  +170\r\n", {"A, B"}},
        {"510-byte line", longLine + "\r\nA, B, 1, 2\r\n", {longLine.substr(0, longLine.size() - 8), "A, B"}},
        {"511-byte line ends the reading", "A, B, 1, 2\r\n" + tooLong + "\r\nC, D, 3, 4\r\n", {"A, B"}},
        {"same line twice", "A, B, 1, 2\r\nA, B, 1, 2\r\n", {"A, B", "A, B"}},
    };
    for (const auto& c : cases) {
        std::vector<std::string> names;
        for (const auto& e : readCityList(c.data))
            names.push_back(e.name);
        EXPECT_EQ(names, c.names) << c.what;
    }
}

TEST(CityList, NumbersOfTheLineAreRead)
{
    const auto entries = readCityList("Sydney, Australia, -34, -151\r\nOslo, Norway, 60, -11");
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].latitude, -34);
    EXPECT_EQ(entries[0].longitude, -151);
    EXPECT_EQ(entries[1].latitude, 60);
    EXPECT_EQ(entries[1].longitude, -11);
}

TEST(CityList, SortedIgnoringCaseAndPreselectedByTheStoredValues)
{
    const auto fileOrder = readCityList("delta, X, 5, 6\r\nBravo, X, 3, 4\r\nalpha, X, 1, 2\r\nCharlie, X, 3, 4\r\n");
    const auto sorted = sortedCityList(fileOrder);
    EXPECT_EQ(texts(sorted)[0].substr(0, 5), "alpha");
    EXPECT_EQ(texts(sorted)[1].substr(0, 5), "Bravo");
    EXPECT_EQ(texts(sorted)[3].substr(0, 5), "delta");
    EXPECT_EQ(preselectedCity(fileOrder, sorted, 3, 4), 1) << "the first line in file order with both values";
    EXPECT_EQ(preselectedCity(fileOrder, sorted, 5, 6), 3);
    EXPECT_EQ(preselectedCity(fileOrder, sorted, 9, 9), 0) << "no match: the first entry beginning with A";
    const auto noA = sortedCityList(readCityList("Bravo, X, 3, 4\r\n"));
    EXPECT_EQ(preselectedCity(noA, noA, 9, 9), -1);
    const std::string longName = std::string(30, 'L') + ", X";
    const auto longList = readCityList(longName + ", 7, 8\r\n");
    EXPECT_EQ(preselectedCity(longList, longList, 7, 8), 0) << "a name longer than the column still matches";
}

TEST(CityList, ADoubleClickReadsTheNumbersBehindTheTab)
{
    EXPECT_EQ(cityEntryNumbers(cityEntryText("Alpha, BB", 42, 71)), std::pair(42, 71));
    EXPECT_EQ(cityEntryNumbers(cityEntryText("Hobart, Tasmania", -43, -147)), std::pair(-43, -147));
    EXPECT_EQ(cityEntryNumbers("no tab here"), std::nullopt);
    // A tab typed inside a place's name (after its comma, in a hand-made
    // file) is not the one before the numbers.
    const auto entries = readCityList("Alpha,\tBB, 42, 71\r\nGamma\t\tCity, DD, -12, 130\r\n");
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(cityEntryNumbers(entries[0].text), std::pair(42, 71));
    EXPECT_EQ(cityEntryNumbers(entries[1].text), std::pair(-12, 130));
}

}  // namespace
}  // namespace lumora
