/*
 * Checks the conversions between the program's own X10 values and the codes, key numbers, bit
 * masks and menu texts that stand for them. Where a conversion exists in both directions, the same
 * table row is run through both, so the two cannot drift apart. Houses count from 0 for A to 15
 * for P, while units count from 1 to 16.
 */
#include "core/X10.h"

#include <gtest/gtest.h>

namespace lumora {
namespace {

struct HouseRow {
    char letter;
    std::uint8_t cp290;
    std::uint8_t plix;
};

// The CP290 code sits in the high nibble with the low one zero. Both code columns use each of
// their sixteen values once, which is what makes the way back unambiguous.
constexpr HouseRow kHouses[] = {
    {'A', 0x60, 6},  {'B', 0xE0, 7},  {'C', 0x20, 4},  {'D', 0xA0, 5},  {'E', 0x10, 8},  {'F', 0x90, 9},
    {'G', 0x50, 10}, {'H', 0xD0, 11}, {'I', 0x70, 14}, {'J', 0xF0, 15}, {'K', 0x30, 12}, {'L', 0xB0, 13},
    {'M', 0x00, 0},  {'N', 0x80, 1},  {'O', 0x40, 2},  {'P', 0xC0, 3},
};

TEST(X10Vocabulary, HouseCodesInEveryFormBothWays)
{
    for (const auto& row : kHouses) {
        SCOPED_TRACE(row.letter);
        const auto house = houseFromLetter(row.letter);
        // The value is dereferenced below, so a missing one has to end the test here.
        ASSERT_TRUE(house.has_value());
        EXPECT_EQ(houseLetter(*house), row.letter);
        EXPECT_EQ(houseToCp290Byte(*house), row.cp290);
        EXPECT_EQ(cp290ByteToHouse(row.cp290), *house);
        // For A, 0x60 | 0x0F is 0x6F and must still read as A.
        EXPECT_EQ(cp290ByteToHouse(row.cp290 | 0x0F), *house) << "only the high nibble counts";
        EXPECT_EQ(houseToPlixCode(*house), row.plix);
        EXPECT_EQ(plixCodeToHouseLetter(row.plix), row.letter);
        EXPECT_EQ(plixCodeToHouse(row.plix), *house);
    }
    // 'Q' and '@' are the direct neighbours of the range A to P, so they catch a bound that is off
    // by one; lower case is not converted.
    EXPECT_FALSE(houseFromLetter('Q'));
    EXPECT_FALSE(houseFromLetter('a'));
    EXPECT_FALSE(houseFromLetter('@'));
}

TEST(X10Vocabulary, UnitCodesAndMasks)
{
    // The index is the code and the entry its unit: code 0 is unit 13 and code 6 is unit 1.
    const int unitOrder[16] = {13, 14, 15, 16, 3, 4, 1, 2, 5, 6, 7, 8, 11, 12, 9, 10};
    for (int code = 0; code < 16; ++code) {
        EXPECT_EQ(plixCodeToUnit(static_cast<std::uint8_t>(code)), unitOrder[code]);
        EXPECT_EQ(unitToPlixCode(unitOrder[code]), code);
    }
    // Unit 1 is the highest bit, so unit n is 0x8000 shifted right by n - 1: for unit 9, 0x8000 >>
    // 8 = 0x0080.
    EXPECT_EQ(unitBit(1), 0x8000);
    EXPECT_EQ(unitBit(8), 0x0100);
    EXPECT_EQ(unitBit(9), 0x0080);
    EXPECT_EQ(unitBit(16), 0x0001);
    EXPECT_EQ(unitsInMask(0x8000 | 0x2000), (std::vector<int>{1, 3}));
    EXPECT_EQ(unitsInMask(kAllUnits).size(), 16u);
    EXPECT_TRUE(unitsInMask(0).empty());
}

TEST(X10Vocabulary, FunctionKeysAndNames)
{
    struct Row {
        X10Function fn;
        int key;
        const char* name;
    };
    // The keys fill 16 to 31, above the sixteen unit codes. Each is 16 plus the row number with
    // its four bits reversed: row 1 is 0001, reversed 1000, so 24.
    const Row rows[] = {
        {X10Function::AllUnitsOff, 16, "All Off"},
        {X10Function::AllLightsOn, 24, "All Lights On"},
        {X10Function::On, 20, "On"},
        {X10Function::Off, 28, "Off"},
        {X10Function::Dim, 18, "Dim"},
        {X10Function::Bright, 26, "Bright"},
        {X10Function::AllLightsOff, 22, "All Lights Off"},
        {X10Function::ExtendedCode, 30, "Extended Code"},
        {X10Function::HailRequest, 17, "Hail Request"},
        {X10Function::HailAcknowledge, 25, "Hail Acknowledge"},
        {X10Function::PresetDim1, 21, "Preset Dim Low"},
        {X10Function::PresetDim2, 29, "Preset Dim High"},
        {X10Function::ExtendedData, 19, "Extended Data"},
        {X10Function::StatusOn, 27, "Status is ON"},
        {X10Function::StatusOff, 23, "Status is OFF"},
        {X10Function::StatusRequest, 31, "Status Request"},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(functionToPlixKey(row.fn), row.key) << row.name;
        EXPECT_EQ(plixKeyName(row.key), row.name);
    }
    EXPECT_EQ(plixKeyName(15), "") << "a key below 16 is a unit";
}

TEST(X10Vocabulary, Cp290FunctionNames)
{
    EXPECT_EQ(cp290ReportFunctionName(2), "On");
    EXPECT_EQ(cp290ReportFunctionName(3), "Off");
    EXPECT_EQ(cp290ReportFunctionName(4), "Dim");
    EXPECT_EQ(cp290ReportFunctionName(5), "Up");
    EXPECT_EQ(cp290ReportFunctionName(6), "Function 6");
    EXPECT_EQ(cp290ReportFunctionName(0), "Function 0");
    // Event and report numbers do not mean the same: 4 is Fade here but Dim in a report, and 6 is
    // Up here but 5 there. The two functions are not interchangeable.
    EXPECT_EQ(cp290EventFunctionName(4, 0), "Fade");
    // A one-digit level is padded with a space, so the name is as wide as "Dim12".
    EXPECT_EQ(cp290EventFunctionName(5, 3), "Dim3 ");
    EXPECT_EQ(cp290EventFunctionName(5, 12), "Dim12");
    EXPECT_EQ(cp290EventFunctionName(6, 0), "Up");
}

TEST(X10Vocabulary, DimLevelsAndBrightSteps)
{
    // Level 0 is full brightness. The value is (16 - level) * 100 / 16 rounded down, so level 9
    // gives 43.75, shown as 43.
    const int percents[16] = {100, 93, 87, 81, 75, 68, 62, 56, 50, 43, 37, 31, 25, 18, 12, 6};
    for (int level = 0; level < 16; ++level)
        EXPECT_EQ(dimLevelPercent(level), percents[level]) << level;
    EXPECT_EQ(dimLevelMenuText(0), "&0 (100%)");
    EXPECT_EQ(dimLevelMenuText(9), "&9 (43%)");
    // The character after & is the level as a hexadecimal digit, which keeps the menu keys to one
    // character; percentages are padded to two places.
    EXPECT_EQ(dimLevelMenuText(10), "&a (37%)");
    EXPECT_EQ(dimLevelMenuText(15), "&f ( 6%)");
    EXPECT_EQ(brightStepsMenuText(1), "&1 step");
    EXPECT_EQ(brightStepsMenuText(2), "&2 steps");
    EXPECT_EQ(brightStepsMenuText(9), "&9 steps");
    EXPECT_EQ(brightStepsMenuText(10), "&a (10) steps");
    EXPECT_EQ(brightStepsMenuText(15), "&f (15) steps");
    // Sixteen has no single hexadecimal digit, so it takes 0, which is free because the steps
    // start at 1.
    EXPECT_EQ(brightStepsMenuText(16), "&0 (16) steps");
    EXPECT_EQ(unitAddressText({15, 16}), "P16");
}

}  // namespace
}  // namespace lumora
