/*
 * Checks what runDirectCommand sends for a menu id, and when it refuses, asks, beeps or is
 * cancelled instead. CommandFixture supplies a table with two houses, and RecordingPort stands in
 * for the link: it answers the questions about PLIX, base house and chosen house, and stores what
 * is sent as Sent records. Besides the outcome, the tests look at the messages shown and at the
 * commanded levels left in the table, which a later dim report uses. The same ids are also checked
 * against directEntry and the PLIX menu resource.
 */
#include "UnitsFixture.h"

#include "units/UnitCommands.h"

#include "core/MenuResources.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace lumora {
namespace {

// One shape for the three routes, so that a single comparison covers route, address and amount.
// Unit and plix records carry no timeout of their own and are stored with 0.
struct Sent {
    std::string route;  // "unit", "direct", "plix"
    // A command id on the unit and plix routes, but a function number on the direct route, such as
    // 4 for the fades and 5 for the dims.
    int idOrFunction;
    HouseCode house;
    UnitMask mask;
    // A level from 0 to 15 on the unit and direct routes; on the plix route a step count, which
    // starts at 1.
    int levelOrSteps;
    int timeoutMs;
    bool operator==(const Sent&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Sent& s)
{
    // The mask is printed in hex to match the constants in the tests. std::hex stays in force on a
    // stream, so std::dec has to follow before the level.
    return os << s.route << " " << s.idOrFunction << " house " << s.house << " mask " << std::hex << s.mask << std::dec
              << " level " << s.levelOrSteps << " " << s.timeoutMs << "ms";
}

struct RecordingPort : UnitCommandPort {
    std::vector<Sent> sent;
    bool plix = false;
    HouseCode base = 0;
    // House C, which has two lamps in CommandFixture. A negative value, as -2 in
    // AnyHouseCancelAbandons, plays the user cancelling the choice.
    int chosen = 2;
    // Counts the prompts, so a test can show that a base house command does not ask and an any
    // house command asks once.
    int asked = 0;
    void sendUnitCommand(int id, HouseCode h, UnitMask m, int level) override
    {
        sent.push_back({"unit", id, h, m, level, 0});
    }
    void sendDirectCommand(int fn, HouseCode h, UnitMask m, int level, int timeout) override
    {
        sent.push_back({"direct", fn, h, m, level, timeout});
    }
    void plixQueueCommand(int id, HouseCode h, UnitMask m, int steps) override
    {
        sent.push_back({"plix", id, h, m, steps, 0});
    }
    bool plixActive() const override { return plix; }
    HouseCode baseHouseCode() const override { return base; }
    int chooseAnyHouseCode() override
    {
        ++asked;
        return chosen;
    }
};

// A3 lamp (current), A5 fan, C2 lamp, C4 lamp.
struct CommandFixture : testing::UnitsFixture {
    RecordingPort port;
    CommandFixture()
    {
        // Table order is A3, A5, C2, C4, indexes 0 to 3. C4 has the type DeskLamp, so the lamp
        // masks show that lamps are chosen by class and not by the type name Lamp.
        writeIni(
            "[Units]\nA3=\nA5=\nC2=\nC4=\n[A3]\nTYPE=Lamp\n[A5]\nTYPE=Fan\n[C2]\nTYPE=Lamp\n[C4]\nTYPE=DeskLamp\n");
        load();
    }
};

// Unit 1 is the top bit of a mask, so A3 is 0x2000, and C2 with C4 is 0x4000 | 0x1000. Lamp
// commands for on, off and fade go out with the mask of the house's lamps, while the lamp dims
// address the whole house with 0xFFFF. An any house entry reuses the id of its base entry and
// differs in the house code. All Units On is left to its own test because it asks first.
TEST(UnitCommands, WhatEachEntrySendsWithoutPlix)
{
    struct Case {
        int id;
        Sent expected;
    };
    const Case cases[] = {
        {cmd::On, {"unit", cmd::On, 0, 0x2000, 0, 0}},
        {cmd::Off, {"unit", cmd::Off, 0, 0x2000, 0, 0}},
        {cmd::DimLevel0 + 7, {"unit", cmd::Dim, 0, 0x2000, 7, 0}},
        {cmd::Fade, {"unit", cmd::Fade, 0, 0x2000, 0, 0}},
        {cmd::Up, {"unit", cmd::Up, 0, 0x2000, 0, 0}},
        {cmd::AllLampsOnBase, {"unit", cmd::AllUnitsOnBase, 0, 0x2000, 0, 0}},
        {cmd::AllLampsOffBase, {"unit", cmd::AllUnitsOffBase, 0, 0x2000, 0, 0}},
        {cmd::AllLampsFadeBase, {"direct", 4, 0, 0x2000, 0, 20000}},
        {cmd::AllLampsDimBase0 + 8, {"direct", 5, 0, 0xFFFF, 8, 20000}},
        {cmd::AllUnitsOffBase, {"unit", cmd::AllUnitsOffBase, 0, 0xFFFF, 0, 0}},
        {cmd::AllUnitsFadeBase, {"direct", 4, 0, 0xFFFF, 0, 20000}},
        {cmd::AllLampsOnAny, {"unit", cmd::AllUnitsOnBase, 2, 0x4000 | 0x1000, 0, 0}},
        {cmd::AllLampsOffAny, {"unit", cmd::AllUnitsOffBase, 2, 0x4000 | 0x1000, 0, 0}},
        {cmd::AllLampsFadeAny, {"direct", 4, 2, 0x4000 | 0x1000, 0, 20000}},
        {cmd::AllLampsDimAny0 + 15, {"direct", 5, 2, 0xFFFF, 15, 20000}},
        {cmd::AllUnitsOffAny, {"unit", cmd::AllUnitsOffBase, 2, 0xFFFF, 0, 0}},
        {cmd::AllUnitsFadeAny, {"direct", 4, 2, 0xFFFF, 0, 20000}},
    };
    for (const Case& c : cases) {
        CommandFixture f;
        EXPECT_EQ(runDirectCommand(c.id, f.table, f.port), CommandOutcome::Sent) << c.id;
        // Stops the test before sent[0] is read from an empty vector.
        ASSERT_EQ(f.port.sent.size(), 1u) << c.id;
        EXPECT_EQ(f.port.sent[0], c.expected) << c.id;
        // Relies on the numeric order of the ids: each any house group is one unbroken range, and
        // no base id in this table lies at or above AllLampsDimAny0. A renumbered id breaks this
        // check even if the command still works.
        const bool anyHouse = (c.id >= cmd::AllUnitsOnAny && c.id <= cmd::AllUnitsFadeAny) ||
                              (c.id >= cmd::AllLampsOnAny && c.id <= cmd::AllLampsFadeAny) ||
                              c.id >= cmd::AllLampsDimAny0;
        EXPECT_EQ(f.port.asked, anyHouse ? 1 : 0) << c.id;
    }
    // Every level of both Dim popups, their first and last ids included.
    for (int k = 0; k < 16; ++k) {
        for (const bool any : {false, true}) {
            const int id = (any ? cmd::AllLampsDimAny0 : cmd::AllLampsDimBase0) + k;
            CommandFixture f;
            EXPECT_EQ(runDirectCommand(id, f.table, f.port), CommandOutcome::Sent) << id;
            ASSERT_EQ(f.port.sent.size(), 1u) << id;
            EXPECT_EQ(f.port.sent[0], (Sent{"direct", 5, static_cast<HouseCode>(any ? 2 : 0), 0xFFFF, k, 20000})) << id;
            EXPECT_EQ(f.port.asked, any ? 1 : 0) << id;
        }
    }
}

// Reads the table entry without sending. For the dim ids the level counts from 0 and the steps
// from 1, so DimLevel0 + 15 is level 15 and 16 steps. Zero steps marks an entry with no PLIX form,
// such as Up; function 0 marks Bright, which has no other form.
TEST(UnitCommands, TableTimeoutsAndFunctions)
{
    struct Case {
        int id;
        int function;
        int level;
        int timeout;
        int steps;
    };
    for (const Case& c :
         {Case{cmd::On, 2, 0, 2000, 1}, Case{cmd::Off, 3, 0, 2000, 1}, Case{cmd::DimLevel0, 5, 0, 10000, 1},
          Case{cmd::DimLevel0 + 15, 5, 15, 10000, 16}, Case{cmd::Fade, 4, 0, 10000, 1}, Case{cmd::Up, 6, 0, 10000, 0},
          Case{cmd::AllLampsOnBase, 2, 0, 10000, 1}, Case{cmd::AllUnitsOnBase, 2, 0, 10000, 0},
          Case{cmd::AllUnitsOffAny, 3, 0, 10000, 1}, Case{cmd::Bright1 + 15, 0, 0, 0, 16}}) {
        const auto e = directEntry(c.id);
        ASSERT_TRUE(e) << c.id;
        EXPECT_EQ(e->function, c.function) << c.id;
        EXPECT_EQ(e->level, c.level) << c.id;
        EXPECT_EQ(e->timeoutMs, c.timeout) << c.id;
        EXPECT_EQ(e->plixSteps, c.steps) << c.id;
    }
    // Ids that are not unit commands yield an empty entry, so callers must test the result before
    // using it.
    EXPECT_FALSE(directEntry(cmd::Add));
    EXPECT_FALSE(directEntry(cmd::OpenLog));
}

TEST(UnitCommands, AllUnitsOnAsksFirst)
{
    // Both ids end as AllUnitsOnBase with the full mask; the any house choice shows up in the
    // house code alone.
    for (int id : {cmd::AllUnitsOnBase, cmd::AllUnitsOnAny}) {
        CommandFixture f;
        f.messages.answer(MsgAnswer::Cancel);
        EXPECT_EQ(runDirectCommand(id, f.table, f.port), CommandOutcome::Cancelled);
        EXPECT_TRUE(f.port.sent.empty());
        // Counted before the second run, which may add its own message to the list.
        ASSERT_EQ(f.messages.shown.size(), 1u);
        EXPECT_EQ(f.messages.shown[0].text, "This will turn on all units, including appliance units");
        EXPECT_EQ(f.messages.shown[0].caption, "All Units On");
        EXPECT_EQ(f.messages.shown[0].buttons, MsgButtons::OkCancel);
        f.messages.answer(MsgAnswer::Ok);
        EXPECT_EQ(runDirectCommand(id, f.table, f.port), CommandOutcome::Sent);
        EXPECT_EQ(f.port.sent.at(0).idOrFunction, cmd::AllUnitsOnBase);
        EXPECT_EQ(f.port.sent.at(0).mask, 0xFFFF);
    }
}

// The three commands that build a lamp mask refuse a house where that mask would be empty. The dim
// sends 0xFFFF and needs no lamp list, so it goes out to house B as well.
TEST(UnitCommands, NoLampsForTheHouse)
{
    for (int id : {cmd::AllLampsOnBase, cmd::AllLampsOffBase, cmd::AllLampsFadeBase}) {
        CommandFixture f;
        f.port.base = 1;  // house B has no unit
        EXPECT_EQ(runDirectCommand(id, f.table, f.port), CommandOutcome::Refused) << id;
        EXPECT_TRUE(f.port.sent.empty());
        EXPECT_EQ(f.messages.texts(), std::vector<std::string>{"No lamps defined for this house code."});
        EXPECT_EQ(f.messages.shown[0].caption, "");
    }
    CommandFixture dim;
    dim.port.base = 1;
    EXPECT_EQ(runDirectCommand(cmd::AllLampsDimBase0, dim.table, dim.port), CommandOutcome::Sent)
        << "All Lamps Dim has no check";
}

// Cancelling the house choice ends the command quietly: the outcome is Cancelled, with nothing
// sent and no message.
TEST(UnitCommands, AnyHouseCancelAbandons)
{
    CommandFixture f;
    f.port.chosen = -2;
    EXPECT_EQ(runDirectCommand(cmd::AllLampsOnAny, f.table, f.port), CommandOutcome::Cancelled);
    EXPECT_TRUE(f.port.sent.empty());
    EXPECT_TRUE(f.messages.shown.empty());
}

TEST(UnitCommands, CommandedLevels)
{
    CommandFixture f;
    runDirectCommand(cmd::DimLevel0 + 5, f.table, f.port);
    EXPECT_EQ(f.table[0].commandedLevel, 5);
    runDirectCommand(cmd::Fade, f.table, f.port);
    EXPECT_EQ(f.table[0].commandedLevel, 0);
    // Set to 9 first because Fade already left 0; otherwise the next check would pass even if Up
    // wrote nothing.
    f.table[0].commandedLevel = 9;
    runDirectCommand(cmd::Up, f.table, f.port);
    EXPECT_EQ(f.table[0].commandedLevel, 0);

    // Index 2 and 3 are C2 and C4. The send covers the whole house, but the level is noted for
    // lamps of that house, so A3 keeps its 0 and, in the base case below, the fan keeps no
    // commanded level.
    runDirectCommand(cmd::AllLampsDimAny0 + 8, f.table, f.port);  // any house: C
    EXPECT_EQ(f.table[2].commandedLevel, 8);
    EXPECT_EQ(f.table[3].commandedLevel, 8);
    EXPECT_EQ(f.table[0].commandedLevel, 0) << "house A untouched";
    runDirectCommand(cmd::AllLampsDimBase0 + 3, f.table, f.port);  // base: A
    EXPECT_EQ(f.table[0].commandedLevel, 3);
    EXPECT_EQ(f.table[1].commandedLevel, kNoCommandedLevel) << "the fan is no lamp";
}

TEST(UnitCommands, PlixForm)
{
    CommandFixture f;
    f.port.plix = true;
    // Bright1 + 2 is the third entry of its popup, so the first id is sent with 3 steps.
    EXPECT_EQ(runDirectCommand(cmd::Bright1 + 2, f.table, f.port), CommandOutcome::Sent);
    EXPECT_EQ(f.port.sent.back(), (Sent{"plix", cmd::Bright1, 0, 0x2000, 3, 0}));
    EXPECT_EQ(runDirectCommand(cmd::DimLevel0 + 4, f.table, f.port), CommandOutcome::Sent);
    EXPECT_EQ(f.table[0].commandedLevel, 4) << "also with PLIX";
    EXPECT_EQ(f.port.sent.back(), (Sent{"unit", cmd::Dim, 0, 0x2000, 4, 0})) << "the link adds one step";
    // House B has no lamps, which would be refused without PLIX.
    f.port.base = 1;
    EXPECT_EQ(runDirectCommand(cmd::AllLampsOnBase, f.table, f.port), CommandOutcome::Sent)
        << "no lamp check with PLIX";
    // Refused in silence: no send, and no message by the end of the loop. The two lamp dims belong
    // here although plixGreyedAllUnitsIds does not list them.
    for (int id : {cmd::Up, cmd::AllUnitsOnBase, cmd::AllUnitsOnAny, cmd::AllLampsOffBase, cmd::AllLampsOffAny,
                   cmd::AllLampsFadeBase, cmd::AllLampsFadeAny, cmd::AllUnitsFadeBase, cmd::AllUnitsFadeAny,
                   cmd::AllLampsDimBase0, cmd::AllLampsDimAny0 + 2}) {
        const auto before = f.port.sent.size();
        EXPECT_EQ(runDirectCommand(id, f.table, f.port), CommandOutcome::Refused) << id;
        EXPECT_EQ(f.port.sent.size(), before) << id;
    }
    EXPECT_TRUE(f.messages.shown.empty());
}

// The PLIX form of the menu: the step popup under the Dim ids, the step
// count each of them sends, and the greyed entries, all read from the one
// table and the one menu resource.
TEST(PlixMenus, FormsAndStepItems)
{
    const auto& items = menuResource(MenuKind::PlixDim);
    ASSERT_EQ(items.size(), 16u);
    EXPECT_EQ(items.front().id, cmd::DimLevel0);
    EXPECT_EQ(items.front().text, "&1 step");
    EXPECT_EQ(items[9].text, "&a (10) steps");
    EXPECT_EQ(items.back().id, cmd::DimLevel0 + 15);
    EXPECT_EQ(items.back().text, "&0 (16) steps");
    for (const MenuEntry& item : items)
        EXPECT_EQ(directEntry(item.id)->plixSteps, item.id - cmd::DimLevel0 + 1) << item.id;
    EXPECT_EQ(directEntry(cmd::Up)->plixSteps, 0) << "Up is greyed with PLIX";
    // The order is free, but an extra or absent id fails.
    EXPECT_THAT(plixGreyedAllUnitsIds(),
                ::testing::UnorderedElementsAre(cmd::AllUnitsOnBase, cmd::AllUnitsOnAny, cmd::AllLampsOffBase,
                                                cmd::AllLampsOffAny, cmd::AllLampsFadeBase, cmd::AllLampsFadeAny,
                                                cmd::AllUnitsFadeBase, cmd::AllUnitsFadeAny));
}

// Bright has no function number to send outside PLIX, so the user gets a beep instead of a
// message.
TEST(UnitCommands, BrightWithoutPlixBeeps)
{
    CommandFixture f;
    EXPECT_EQ(runDirectCommand(cmd::Bright1 + 1, f.table, f.port), CommandOutcome::Beeped);
    EXPECT_EQ(f.messages.beeps, 1);
    EXPECT_TRUE(f.port.sent.empty());
}

// No ini text is written, so the table is empty and there is no current unit for either call to
// work on.
TEST(UnitCommands, DirectNeedsAUnit)
{
    testing::UnitsFixture f;
    f.load();
    RecordingPort port;
    EXPECT_EQ(runDirectCommand(cmd::On, f.table, port), CommandOutcome::Refused);
    EXPECT_EQ(toggleCommand(f.table, f.states), std::nullopt);
}

TEST(UnitCommands, ToggleOfTheCurrentUnit)
{
    CommandFixture f;
    EXPECT_EQ(toggleCommand(f.table, f.states), cmd::On);
    f.states.setOn(0, 3, true);
    EXPECT_EQ(toggleCommand(f.table, f.states), cmd::Off);
    f.states.setOn(0, 3, false);
    // The on flag is false here, so the level alone decides: 16 is treated as a lamp that still
    // has to be switched off.
    f.states.setTrackedLevel(0, 3, 16);
    EXPECT_EQ(toggleCommand(f.table, f.states), cmd::Off) << "a lamp at 0 % gets Off";
}

}  // namespace
}  // namespace lumora
