#include "UnitsFixture.h"

#include "units/UnitCommands.h"

#include <gtest/gtest.h>

namespace lumora {
namespace {

struct Sent {
    std::string route;  // "unit", "direct", "plix"
    int idOrFunction;
    HouseCode house;
    UnitMask mask;
    int levelOrSteps;
    int timeoutMs;
    bool operator==(const Sent&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Sent& s)
{
    return os << s.route << " " << s.idOrFunction << " house " << s.house << " mask " << std::hex << s.mask
              << std::dec << " level " << s.levelOrSteps << " " << s.timeoutMs << "ms";
}

struct RecordingPort : UnitCommandPort {
    std::vector<Sent> sent;
    bool plix = false;
    HouseCode base = 0;
    int chosen = 2;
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
        writeIni("[Units]\nA3=\nA5=\nC2=\nC4=\n[A3]\nTYPE=Lamp\n[A5]\nTYPE=Fan\n[C2]\nTYPE=Lamp\n[C4]\nTYPE=DeskLamp\n");
        load();
    }
};

TEST(UnitCommands, WhatEachEntrySendsWithoutPlix)
{
    struct Case { int id; Sent expected; };
    const Case cases[] = {
        {222, {"unit", 222, 0, 0x2000, 0, 0}},
        {223, {"unit", 223, 0, 0x2000, 0, 0}},
        {256 + 7, {"unit", 225, 0, 0x2000, 7, 0}},
        {224, {"unit", 224, 0, 0x2000, 0, 0}},
        {226, {"unit", 226, 0, 0x2000, 0, 0}},
        {233, {"unit", 227, 0, 0x2000, 0, 0}},
        {234, {"unit", 228, 0, 0x2000, 0, 0}},
        {235, {"direct", 4, 0, 0x2000, 0, 20000}},
        {272 + 8, {"direct", 5, 0, 0xFFFF, 8, 20000}},
        {228, {"unit", 228, 0, 0xFFFF, 0, 0}},
        {229, {"direct", 4, 0, 0xFFFF, 0, 20000}},
        {236, {"unit", 227, 2, 0x4000 | 0x1000, 0, 0}},
        {237, {"unit", 228, 2, 0x4000 | 0x1000, 0, 0}},
        {238, {"direct", 4, 2, 0x4000 | 0x1000, 0, 20000}},
        {288 + 15, {"direct", 5, 2, 0xFFFF, 15, 20000}},
        {231, {"unit", 228, 2, 0xFFFF, 0, 0}},
        {232, {"direct", 4, 2, 0xFFFF, 0, 20000}},
    };
    for (const Case& c : cases) {
        CommandFixture f;
        EXPECT_EQ(runDirectCommand(c.id, f.table, f.port), CommandOutcome::Sent) << c.id;
        ASSERT_EQ(f.port.sent.size(), 1u) << c.id;
        EXPECT_EQ(f.port.sent[0], c.expected) << c.id;
        const bool anyHouse = (c.id >= 230 && c.id <= 232) || (c.id >= 236 && c.id <= 238) || c.id >= 288;
        EXPECT_EQ(f.port.asked, anyHouse ? 1 : 0) << c.id;
    }
}

TEST(UnitCommands, TableTimeoutsAndFunctions)
{
    struct Case { int id; int function; int level; int timeout; int steps; };
    for (const Case& c : {Case{222, 2, 0, 2000, 1}, Case{223, 3, 0, 2000, 1}, Case{256, 5, 0, 10000, 1},
                          Case{271, 5, 15, 10000, 16}, Case{224, 4, 0, 10000, 1}, Case{226, 6, 0, 10000, 0},
                          Case{233, 2, 0, 10000, 1}, Case{227, 2, 0, 10000, 0}, Case{231, 3, 0, 10000, 1},
                          Case{375, 0, 0, 0, 16}}) {
        const auto e = directEntry(c.id);
        ASSERT_TRUE(e) << c.id;
        EXPECT_EQ(e->function, c.function) << c.id;
        EXPECT_EQ(e->level, c.level) << c.id;
        EXPECT_EQ(e->timeoutMs, c.timeout) << c.id;
        EXPECT_EQ(e->plixSteps, c.steps) << c.id;
    }
    EXPECT_FALSE(directEntry(210));
    EXPECT_FALSE(directEntry(304));
}

TEST(UnitCommands, AllUnitsOnAsksFirst)
{
    for (int id : {227, 230}) {
        CommandFixture f;
        f.messages.answer(MsgAnswer::Cancel);
        EXPECT_EQ(runDirectCommand(id, f.table, f.port), CommandOutcome::Cancelled);
        EXPECT_TRUE(f.port.sent.empty());
        ASSERT_EQ(f.messages.shown.size(), 1u);
        EXPECT_EQ(f.messages.shown[0].text, "This will turn on all units, including appliance units");
        EXPECT_EQ(f.messages.shown[0].caption, "All Units On");
        EXPECT_EQ(f.messages.shown[0].buttons, MsgButtons::OkCancel);
        f.messages.answer(MsgAnswer::Ok);
        EXPECT_EQ(runDirectCommand(id, f.table, f.port), CommandOutcome::Sent);
        EXPECT_EQ(f.port.sent.at(0).idOrFunction, 227);
        EXPECT_EQ(f.port.sent.at(0).mask, 0xFFFF);
    }
}

TEST(UnitCommands, NoLampsForTheHouse)
{
    for (int id : {233, 234, 235}) {
        CommandFixture f;
        f.port.base = 1;  // house B has no unit
        EXPECT_EQ(runDirectCommand(id, f.table, f.port), CommandOutcome::Refused) << id;
        EXPECT_TRUE(f.port.sent.empty());
        EXPECT_EQ(f.messages.texts(), std::vector<std::string>{"No lamps defined for this house code."});
        EXPECT_EQ(f.messages.shown[0].caption, "");
    }
    CommandFixture dim;
    dim.port.base = 1;
    EXPECT_EQ(runDirectCommand(272, dim.table, dim.port), CommandOutcome::Sent) << "All Lamps Dim has no check";
}

TEST(UnitCommands, AnyHouseCancelAbandons)
{
    CommandFixture f;
    f.port.chosen = -2;
    EXPECT_EQ(runDirectCommand(236, f.table, f.port), CommandOutcome::Cancelled);
    EXPECT_TRUE(f.port.sent.empty());
    EXPECT_TRUE(f.messages.shown.empty());
}

TEST(UnitCommands, CommandedLevels)
{
    CommandFixture f;
    runDirectCommand(256 + 5, f.table, f.port);
    EXPECT_EQ(f.table[0].commandedLevel, 5);
    runDirectCommand(224, f.table, f.port);
    EXPECT_EQ(f.table[0].commandedLevel, 0);
    f.table[0].commandedLevel = 9;
    runDirectCommand(226, f.table, f.port);
    EXPECT_EQ(f.table[0].commandedLevel, 0);

    runDirectCommand(288 + 8, f.table, f.port);  // any house: C
    EXPECT_EQ(f.table[2].commandedLevel, 8);
    EXPECT_EQ(f.table[3].commandedLevel, 8);
    EXPECT_EQ(f.table[0].commandedLevel, 0) << "house A untouched";
    runDirectCommand(272 + 3, f.table, f.port);  // base: A
    EXPECT_EQ(f.table[0].commandedLevel, 3);
    EXPECT_EQ(f.table[1].commandedLevel, kNoCommandedLevel) << "the fan is no lamp";
}

TEST(UnitCommands, PlixForm)
{
    CommandFixture f;
    f.port.plix = true;
    EXPECT_EQ(runDirectCommand(360 + 2, f.table, f.port), CommandOutcome::Sent);
    EXPECT_EQ(f.port.sent.back(), (Sent{"plix", 360, 0, 0x2000, 3, 0}));
    EXPECT_EQ(runDirectCommand(256 + 4, f.table, f.port), CommandOutcome::Sent);
    EXPECT_EQ(f.table[0].commandedLevel, 4) << "also with PLIX";
    EXPECT_EQ(f.port.sent.back(), (Sent{"unit", 225, 0, 0x2000, 4, 0})) << "the link adds one step";
    f.port.base = 1;
    EXPECT_EQ(runDirectCommand(233, f.table, f.port), CommandOutcome::Sent) << "no lamp check with PLIX";
    for (int id : {226, 227, 230, 234, 237, 235, 238, 229, 232, 272, 290}) {
        const auto before = f.port.sent.size();
        EXPECT_EQ(runDirectCommand(id, f.table, f.port), CommandOutcome::Refused) << id;
        EXPECT_EQ(f.port.sent.size(), before) << id;
    }
    EXPECT_TRUE(f.messages.shown.empty());
}

TEST(UnitCommands, BrightWithoutPlixBeeps)
{
    CommandFixture f;
    EXPECT_EQ(runDirectCommand(361, f.table, f.port), CommandOutcome::Beeped);
    EXPECT_EQ(f.messages.beeps, 1);
    EXPECT_TRUE(f.port.sent.empty());
}

TEST(UnitCommands, DirectNeedsAUnit)
{
    testing::UnitsFixture f;
    f.load();
    RecordingPort port;
    EXPECT_EQ(runDirectCommand(222, f.table, port), CommandOutcome::Refused);
    EXPECT_EQ(toggleCommand(f.table, f.states), std::nullopt);
}

TEST(UnitCommands, ToggleOfTheCurrentUnit)
{
    CommandFixture f;
    EXPECT_EQ(toggleCommand(f.table, f.states), 222);
    f.states.setOn(0, 3, true);
    EXPECT_EQ(toggleCommand(f.table, f.states), 223);
    f.states.setOn(0, 3, false);
    f.states.setTrackedLevel(0, 3, 16);
    EXPECT_EQ(toggleCommand(f.table, f.states), 223) << "a lamp at 0 % gets Off";
}

}  // namespace
}  // namespace lumora
