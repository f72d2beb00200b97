/*
 * Checks the clock entry rules without any widgets. Typed text is parsed into hour and minute, and
 * ClockModel combines the result with its AM/PM choice and day mask. Applying a change and leaving
 * the field are separate steps: the first reads the hour in the light of AM/PM, the second also
 * rewrites the field in twelve-hour form. Refused text leaves the model as it was.
 */
#include "shell/ClockEntry.h"

#include <gtest/gtest.h>

namespace lumora {
namespace {

TEST(ClockEntry, TimeEntryTable)
{
    struct Case {
        const char* text;
        bool valid;
        int hour, minute;
    };
    // The colon may be left out, but minutes need two digits: "905" splits into 9 and 05, while
    // "95" and "9:5" are refused. Hour and minute in the refused rows are fillers that are not
    // compared.
    const Case cases[] = {
        {"9:05", true, 9, 5},   {"905", true, 9, 5},   {"0905", true, 9, 5},   {"23:59", true, 23, 59},
        {"0:00", true, 0, 0},   {"9:5", false, 0, 0},  {"12345", false, 0, 0}, {"24:00", false, 0, 0},
        {"12:60", false, 0, 0}, {"95", false, 0, 0},   {"", false, 0, 0},      {"1:2:3", false, 0, 0},
        {"9:055", false, 0, 0}, {"1;00", false, 0, 0}, {"ab:cd", false, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const auto entry = parseTimeEntry(c.text);
        ASSERT_EQ(entry.has_value(), c.valid);
        if (c.valid) {
            EXPECT_EQ(entry->hour, c.hour);
            EXPECT_EQ(entry->minute, c.minute);
        }
    }
}

TEST(ClockEntry, ChangeAppliesAmPm)
{
    struct Case {
        const char* text;
        bool pm;
        int hour;
    };
    const Case cases[] = {
        {"12:30", false, 0}, {"12:30", true, 12}, {"13:15", false, 13},
        {"1:15", true, 13},  {"9:05", false, 9},  {"23:00", true, 23},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text) + (c.pm ? " PM" : " AM"));
        // The starting hour selects the half of the day, 0 for AM and 12 for PM. An hour above 12
        // stands as typed, so 13:15 under AM stays 13 and 23:00 under PM is not shifted again.
        ClockModel model(c.pm ? 12 : 0, 0, 0x01);
        ASSERT_TRUE(model.change(c.text));
        EXPECT_EQ(model.hour(), c.hour);
    }
    ClockModel model(8, 0, 0x01);
    EXPECT_FALSE(model.change("9:5"));
    EXPECT_EQ(model.hour(), 8);
}

TEST(ClockEntry, LeavingTheFieldShowsTwelveHourFormAndMovesAmPm)
{
    ClockModel model(0, 0, 0x01);  // AM
    ASSERT_TRUE(model.leaveField("13:15"));
    EXPECT_EQ(model.hour(), 13);
    EXPECT_TRUE(model.pm());
    EXPECT_EQ(model.fieldText(), "01:15");

    // Hour 0 can only be morning, so it moves a PM model to AM and is shown as 12.
    ClockModel midnight(15, 0, 0x01);  // PM
    ASSERT_TRUE(midnight.leaveField("0:10"));
    EXPECT_FALSE(midnight.pm());
    EXPECT_EQ(midnight.hour(), 0);
    EXPECT_EQ(midnight.fieldText(), "12:10");

    ClockModel keep(14, 20, 0x01);
    EXPECT_FALSE(keep.leaveField("25:00"));
    EXPECT_EQ(keep.fieldText(), "02:20");
}

TEST(ClockEntry, AmPmAndDayButtons)
{
    ClockModel model(12, 0, 0x14);
    EXPECT_EQ(model.selectedDay(), 2);  // 0x14: Wednesday is the lowest bit
    model.chooseAm();
    EXPECT_EQ(model.hour(), 0);
    model.choosePm();
    EXPECT_EQ(model.hour(), 12);
    ClockModel late(18, 0, 0x01);
    late.chooseAm();
    EXPECT_EQ(late.hour(), 6);
    // Choosing a day replaces the whole mask with one bit: day 6 gives 1 << 6 = 0x40.
    late.chooseDay(6);
    EXPECT_EQ(late.dayMask(), 0x40);
}

TEST(ClockEntry, SyncCaptionAndValues)
{
    // PcTime counts weekdays from Sunday as 0, whereas the mask has Monday in bit 0. Monday, 1,
    // therefore becomes 0x01, and Sunday wraps round to the top bit, 0x40.
    const PcTime sunday{0, 14, 7};
    EXPECT_EQ(syncButtonCaption(sunday), "Sun, 02:07 PM");
    EXPECT_EQ(syncButtonCaption(PcTime{1, 0, 5}), "Mon, 12:05 AM");
    EXPECT_EQ(syncButtonCaption(PcTime{6, 12, 0}), "Sat, 12:00 PM");
    ClockModel model(3, 3, 0x01);
    model.sync(sunday);
    EXPECT_EQ(model.hour(), 14);
    EXPECT_EQ(model.minute(), 7);
    EXPECT_EQ(model.dayMask(), 0x40);
    EXPECT_EQ(dayMaskOfWeekday(1), 0x01);  // Monday
    EXPECT_EQ(dayMaskOfWeekday(6), 0x20);  // Saturday
}

}  // namespace
}  // namespace lumora
