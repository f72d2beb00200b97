#include "events/EventRules.h"
#include "EventBuilder.h"

#include <gtest/gtest.h>

namespace lumora {
namespace {

using testing::EventBuilder;

TEST(TimerEvent, FieldsSitAtTheirBytes)
{
    TimerEvent e = EventBuilder()
                       .mode(EventMode::Security)
                       .days(kWeekdays)
                       .at(18, 5)
                       .house('M')
                       .units({1, 9, 16})
                       .function(cp290fn::Dim, 7);
    AuxWord aux;
    aux.setDisabled(true);
    aux.setMonths(0x801);    // January and December
    aux.setUserConds(0x81);  // User1 and User8
    aux.setSunMode(SunMode::SunsetMinus);
    aux.setFreeze(true);
    aux.setVacation(true);
    aux.setOffsetSteps(63);
    e.setAux(aux);

    const std::array<std::uint8_t, 12> expected = {
        9,    31, 18, 5,
        0x81,  // units 9..16: bit 7 unit 9, bit 0 unit 16
        0x80,  // units 1..8: bit 7 unit 1
        0x00,  // house M
        0x75,  // dim level 7, function 5
        0x03,  // DisabledFlag, January
        0x30,  // December (bit 4), User1 (bit 5)
        0xD0,  // User8 (bit 4), SunMode 6 (bits 5..7)
        0xFF,  // Freeze, Vacation, 63 steps
    };
    EXPECT_EQ(e.bytes, expected);
    EXPECT_EQ(e.house(), 12);
    EXPECT_EQ(e.units(), unitBit(1) | unitBit(9) | unitBit(16));
    EXPECT_EQ(e.function(), 5);
    EXPECT_EQ(e.dimLevel(), 7);
    EXPECT_EQ(e.aux(), aux);
    EXPECT_EQ(e.sunMode(), SunMode::SunsetMinus);
    EXPECT_EQ(e.offsetSteps(), 63);

    e.setHouseByte(0x65);  // house A with hidden days in the low nibble
    e.setHouse(3);
    EXPECT_EQ(e.houseByte(), 0xA5) << "setting the house keeps the low nibble";
}

TEST(TimerEvent, FreeSlots)
{
    EventSlots slots{};
    EXPECT_EQ(firstFreeSlot(slots), 0);
    slots[0].bytes = {0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    EXPECT_EQ(firstFreeSlot(slots), 0) << "Mode 0 is free whatever the rest holds";
    for (auto& s : slots)
        s = EventBuilder();
    EXPECT_EQ(firstFreeSlot(slots), kNoFreeSlot);
    EXPECT_EQ(kNoFreeSlot, 129);
    slots[5].setMode(EventMode::Empty);
    EXPECT_EQ(firstFreeSlot(slots), 5);
    EXPECT_EQ(firstFreeSlot(slots, 6), kNoFreeSlot);
}

struct ActiveCase {
    const char* name;
    TimerEvent event;
    bool vacation;
    std::uint8_t trueConds;
    int weekday;  // 0 Monday
    bool active;
};

TEST(TimerEvent, IsActiveToday)
{
    const ActiveCase cases[] = {
        {"plain", EventBuilder(), false, 0, 0, true},
        {"frozen", EventBuilder().freeze(), false, 0, 0, false},
        {"not in March", EventBuilder().months(0xFFB), false, 0, 0, false},
        {"March alone", EventBuilder().months(0x004), false, 0, 0, true},
        {"vacation event, vacation off", EventBuilder().vacation(), false, 0, 0, false},
        {"vacation event, vacation on", EventBuilder().vacation(), true, 0, 0, true},
        {"plain event, vacation on", EventBuilder(), true, 0, 0, true},
        {"User1|User2, none true", EventBuilder().userConds(0x03), false, 0x04, 0, false},
        {"User1|User2, User2 true", EventBuilder().userConds(0x03), false, 0x02, 0, true},
        {"User1|User2, both true", EventBuilder().userConds(0x03), false, 0x03, 0, true},
        {"Now on Monday, today Monday", EventBuilder().mode(EventMode::Now).days(0x01), false, 0, 0, true},
        {"Now on Monday, today Sunday", EventBuilder().mode(EventMode::Now).days(0x01), false, 0, 6, false},
        {"Now on Sunday, today Sunday", EventBuilder().mode(EventMode::Now).days(0x40), false, 0, 6, true},
        {"Normal on Monday, today Sunday", EventBuilder().days(0x01), false, 0, 6, true},
        {"Today event (days 0)", EventBuilder().mode(EventMode::Today).days(0), false, 0, 3, true},
    };
    for (const auto& c : cases) {
        ConditionState conditions;
        conditions.setCurrentMonth(3);
        conditions.setVacation(c.vacation);
        for (int i = 1; i <= 8; ++i)
            conditions.setTrue(i, c.trueConds & (1u << (i - 1)));
        FixedCalendarClock clock({2027, 3, 21, c.weekday, false});
        EXPECT_EQ(isActiveToday(c.event, conditions, clock), c.active) << c.name;
    }
}

TEST(TimerEvent, ConditionStateUsesAuxWordBits)
{
    ConditionState c;
    c.setCurrentMonth(1);
    c.setVacation(true);
    c.setTrue(1, true);
    c.setTrue(8, true);
    EXPECT_EQ(c.bits.value, (1u << 1) | (1u << 25) | (1u << 13) | (1u << 20));
    c.setTrue(1, false);
    EXPECT_FALSE(c.isTrue(1));
    EXPECT_TRUE(c.isTrue(8));
}

TEST(TimerEvent, HideAndRecoverDays)
{
    for (int days = 1; days < 128; ++days) {
        const TimerEvent original = EventBuilder().days(static_cast<std::uint8_t>(days)).at(23, 59).house('P');
        TimerEvent e = original;
        hideDays(e);
        EXPECT_EQ(e.days(), 0);
        recoverDays(e);
        EXPECT_EQ(e.days(), original.days()) << days;
        EXPECT_EQ(e.hour(), original.hour()) << days;
        EXPECT_EQ(e.houseByte(), original.houseByte()) << days;
        EXPECT_TRUE(e.disabled()) << days;
    }
    // Friday..Sunday travel in the hour byte, Monday..Thursday in the house byte.
    TimerEvent e = EventBuilder().days(0x70).at(7, 0).house('A');
    hideDays(e);
    EXPECT_EQ(e.hour(), 0xE7);
    EXPECT_EQ(e.houseByte(), 0x60);
    e = EventBuilder().days(0x0F).at(7, 0).house('A');
    hideDays(e);
    EXPECT_EQ(e.hour(), 0x07);
    EXPECT_EQ(e.houseByte(), 0x6F);
}

TEST(TimerEvent, RecoverDaysLeavesDaylessEventsEnabledAndMasksFields)
{
    for (const EventMode mode : {EventMode::Today, EventMode::Tomorrow}) {
        const TimerEvent original = EventBuilder().mode(mode).days(0).at(6, 30);
        TimerEvent e = original;
        hideDays(e);
        recoverDays(e);
        EXPECT_EQ(e, original);
        EXPECT_FALSE(e.disabled());
    }

    TimerEvent e = EventBuilder().mode(EventMode::Now).days(0xFF).at(0x1F, 0xFF).sun(SunMode::WireMarker, 5).disabled();
    recoverDays(e);
    EXPECT_EQ(e.mode(), EventMode::Empty) << "Now never comes back from the CP290";
    EXPECT_EQ(e.days(), 0x7F);
    EXPECT_EQ(e.minute(), 0x3F);
    EXPECT_EQ(e.sunMode(), SunMode::AsDisplayed);
    EXPECT_EQ(e.offsetSteps(), 5);
    EXPECT_FALSE(e.disabled()) << "days were present, so the event was sent enabled";
}

}  // namespace
}  // namespace lumora
