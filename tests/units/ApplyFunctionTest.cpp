/*
 * Checks how one received function changes a unit's on flag, tracked level and commanded level,
 * and which table index ApplyFunction returns. The tests put a fresh TrackerFixture into a
 * starting state, apply functions to a house and unit mask, then compare the state and the list of
 * repainted indexes. Tracked levels run from 0, full brightness, to 16, dimmed out, where a lamp
 * counts as off. A positive count is a first frame; a negative one is a repeat, worked out from
 * the level that an earlier Snapshot left in commandedLevel.
 */
#include "UnitsFixture.h"

#include "monitor/ApplyFunction.h"

#include <gtest/gtest.h>

namespace lumora {
namespace {

// A1 lamp, A2 fan, A3 lamp; B5 lamp comes before B2 in table order.
struct TrackerFixture : testing::UnitsFixture {
    std::vector<int> repainted;
    TrackerFixture()
    {
        // The key order under [Units] gives the table indexes the tests expect: A1 is 0, A2 is 1,
        // A3 is 2, B5 is 3 and B2 is 4.
        writeIni("[Units]\nA1=\nA2=\nA3=\nB5=\nB2=\n[A1]\nTYPE=Lamp\n[A2]\nTYPE=Fan\n[A3]\nTYPE=Lamp\n"
                 "[B5]\nTYPE=Lamp\n[B2]\nTYPE=Lamp\n");
        load();
        // Hooked up after load(), so nothing from loading is recorded. The lambda holds this, so a
        // copied fixture would still report into the original's list.
        states.onUnitChanged = [this](int i) { repainted.push_back(i); };
    }
    // The unit must exist in house 0 (1, 2 or 3), because the result of FindUnit is dereferenced
    // unchecked. The tests do not clear repainted after this call, so they rely on these setters
    // not firing onUnitChanged.
    void set(int unit, bool on, int level, int commanded = kNoCommandedLevel)
    {
        states.setOn(0, unit, on);
        states.setTrackedLevel(0, unit, level);
        table[*FindUnit(table, 0, unit)].commandedLevel = commanded;
    }
    struct Seen {
        bool on;
        int level;
        int commanded;
        bool operator==(const Seen&) const = default;
    };
    Seen seen(int unit) const
    {
        return {states.isOn(0, unit), states.trackedLevel(0, unit), table[*FindUnit(table, 0, unit)].commandedLevel};
    }
    int apply(int unit, int function, int count = 0)
    {
        return ApplyFunction(table, states, 0, unitBit(unit), function, count);
    }
};

// Stays in the namespace of TrackerFixture so that gtest finds it by argument-dependent lookup and
// prints readable values on failure.
std::ostream& operator<<(std::ostream& os, const TrackerFixture::Seen& s)
{
    return os << (s.on ? "on" : "off") << " L=" << s.level << " K=" << s.commanded;
}

using Seen = TrackerFixture::Seen;
constexpr int N = kNoCommandedLevel;

TEST(ApplyFunction, RulesForOneLamp)
{
    struct Case {
        const char* what;
        Seen before;
        int function;
        // Positive counts are steps added to or taken from the tracked level; -n is the nth repeat
        // and starts from the commanded level instead. That is why Dim -3 with snapshot 6 gives 16
        // although the lamp stands at 7.
        int count;
        Seen after;
        // Expected when the on flag or the level changes. A change of the commanded level alone,
        // as in the Snapshot rows, repaints nothing.
        bool repaint;
    };
    // Off lamps are the least obvious rows. Dim starts them from 0 whatever level was kept, so 5
    // with count 3 gives 3. A first Bright switches them on without counting its steps: 4 stays 4,
    // and 16 becomes 15 because 16 would mean off. On leaves a lamp at 16 dark, while Off resets
    // that 16 to 0. A Bright repeat with no snapshot takes 16 as its start and stores it, giving
    // 12.
    const Case cases[] = {
        {"On to off lamp", {false, 0, 5}, tracked::On, 0, {true, 0, N}, true},
        {"On to lit lamp", {true, 3, 5}, tracked::On, 0, {true, 3, 5}, false},
        {"On to fully dimmed", {false, 16, 4}, tracked::On, 0, {false, 16, 4}, false},
        {"Off to lit lamp", {true, 7, 3}, tracked::Off, 0, {false, 0, N}, true},
        {"Off to fully dimmed", {false, 16, 4}, tracked::Off, 0, {false, 0, 4}, true},
        {"Off to off lamp", {false, 5, 4}, tracked::Off, 0, {false, 5, 4}, false},
        {"ReportDim as shown", {true, 5, 5}, tracked::ReportDim, 0, {true, 5, 5}, false},
        {"ReportDim commanded", {true, 0, 11}, tracked::ReportDim, 0, {true, 11, N}, true},
        {"ReportDim uncommanded", {false, 0, N}, tracked::ReportDim, 0, {true, 8, N}, true},
        {"ReportUp after Up", {true, 6, 0}, tracked::ReportUp, 0, {true, 0, N}, true},
        {"Snapshot of lit lamp", {true, 6, N}, tracked::Snapshot, 0, {true, 6, 6}, false},
        {"Snapshot of off lamp", {false, 6, N}, tracked::Snapshot, 0, {false, 6, 0}, false},
        {"Snapshot of dimmed out", {false, 16, N}, tracked::Snapshot, 0, {false, 16, 16}, false},
        {"Dim 3 from off", {false, 0, N}, tracked::Dim, 3, {true, 3, N}, true},
        {"Dim 3 from off at 5", {false, 5, N}, tracked::Dim, 3, {true, 3, N}, true},
        {"Dim 20 from 2", {true, 2, N}, tracked::Dim, 20, {false, 16, N}, true},
        {"Dim from fully dimmed", {false, 16, N}, tracked::Dim, 2, {false, 16, N}, false},
        {"Dim count 0", {true, 2, N}, tracked::Dim, 0, {true, 2, N}, false},
        {"Dim repeat 3 of snapshot 6", {true, 7, 6}, tracked::Dim, -3, {false, 16, 6}, true},
        {"Dim repeat 6 of snapshot 4", {true, 15, 4}, tracked::Dim, -6, {false, 16, 4}, true},
        {"Bright 5 from 3", {true, 3, N}, tracked::Bright, 5, {true, 0, N}, true},
        {"Bright 2 from 9", {true, 9, N}, tracked::Bright, 2, {true, 7, N}, true},
        {"Bright to off lamp", {false, 16, N}, tracked::Bright, 4, {true, 15, N}, true},
        {"Bright to off at 4", {false, 4, N}, tracked::Bright, 4, {true, 4, N}, true},
        {"Bright repeat 2 of 13", {true, 9, 13}, tracked::Bright, -2, {true, 8, 13}, true},
        {"Bright repeat of 100", {true, 9, N}, tracked::Bright, -1, {true, 12, 16}, true},
        {"AllLightsOn", {false, 0, N}, tracked::AllLightsOn, 0, {true, 0, N}, true},
        {"AllLightsOff", {true, 4, N}, tracked::AllLightsOff, 0, {false, 0, N}, true},
        {"Unknown code", {true, 4, 2}, 7, 0, {true, 4, 2}, false},
    };
    for (const Case& c : cases) {
        TrackerFixture f;
        f.set(1, c.before.on, c.before.level, c.before.commanded);
        EXPECT_EQ(f.apply(1, c.function, c.count), 0) << c.what;
        EXPECT_EQ(f.seen(1), c.after) << c.what;
        EXPECT_EQ(f.repainted, c.repaint ? std::vector<int>{0} : std::vector<int>{}) << c.what;
    }
}

TEST(ApplyFunction, AppliancesOnlyFollowOnAndOff)
{
    // The fan ignores these functions, yet index 1 comes back: the return value tells which unit
    // was addressed, not whether it changed.
    for (int fn : {tracked::ReportDim, tracked::ReportUp, tracked::Dim, tracked::Bright, tracked::AllLightsOn}) {
        TrackerFixture f;
        EXPECT_EQ(f.apply(2, fn, 3), 1) << "still returned for the line text";
        EXPECT_EQ(f.seen(2), (Seen{false, 0, N})) << fn;
        EXPECT_TRUE(f.repainted.empty());
    }
    TrackerFixture f;
    f.apply(2, tracked::On);
    EXPECT_TRUE(f.states.isOn(0, 2));
    f.apply(2, tracked::AllLightsOff);
    EXPECT_TRUE(f.states.isOn(0, 2)) << "All Lights Off leaves appliances alone";
    f.apply(2, tracked::Snapshot);
    EXPECT_EQ(f.seen(2).commanded, 0) << "the snapshot is taken for every unit";
}

// The mask covers the whole house, but A2 is no lamp, A3 is at 16 and B5 is in another house, so
// index 0 is the sole repaint.
TEST(ApplyFunction, AllLightsOnTurnsOnTheLampsOfTheHouse)
{
    TrackerFixture f;
    f.set(3, false, 16);
    EXPECT_EQ(ApplyFunction(f.table, f.states, 0, kAllUnits, tracked::AllLightsOn, 0), 0);
    EXPECT_TRUE(f.states.isOn(0, 1));
    EXPECT_FALSE(f.states.isOn(0, 2));
    EXPECT_FALSE(f.states.isOn(0, 3)) << "fully dimmed stays";
    EXPECT_FALSE(f.states.isOn(1, 5)) << "other house";
    EXPECT_EQ(f.repainted, std::vector<int>{0});
}

// B5 stands before B2, so the result is 3, not the index of the lower unit number. With no
// matching unit, be it a missing B9 or an empty house, the result is -1.
TEST(ApplyFunction, ReturnsTheFirstUnitInTableOrder)
{
    TrackerFixture f;
    EXPECT_EQ(ApplyFunction(f.table, f.states, 1, unitBit(2) | unitBit(5), tracked::On, 0), 3);
    EXPECT_EQ(f.repainted, (std::vector<int>{3, 4}));
    EXPECT_EQ(ApplyFunction(f.table, f.states, 1, unitBit(9), tracked::On, 0), -1);
    EXPECT_EQ(ApplyFunction(f.table, f.states, 2, kAllUnits, tracked::On, 0), -1);
}

TEST(ApplyFunction, DimBurstOfFiveFrames)
{
    // A lamp on at level 2 receives a burst: the decoder takes a snapshot,
    // then the first frame (count 1) and four repeats (-1..-4).
    TrackerFixture f;
    f.set(1, true, 2);
    f.apply(1, tracked::Snapshot);
    std::vector<int> levels;
    // The first frame adds one step to 2. The repeats look up the snapshot 2, giving 6, 8, 11 and
    // 14, so the tracked level between frames does not feed into them.
    for (int count : {1, -1, -2, -3, -4}) {
        f.apply(1, tracked::Dim, count);
        levels.push_back(f.states.trackedLevel(0, 1));
    }
    EXPECT_EQ(levels, (std::vector<int>{3, 6, 8, 11, 14}));
    EXPECT_TRUE(f.states.isOn(0, 1));
    f.apply(1, tracked::Dim, -5);
    f.apply(1, tracked::Dim, -6);
    EXPECT_EQ(f.states.trackedLevel(0, 1), 16);
    EXPECT_FALSE(f.states.isOn(0, 1));
}

// Starts at 15, the dimmest level that is still on. The repeats fall by uneven amounts (3, 1, 3,
// 2, 2, 3), so no fixed step size can replace the lookup.
TEST(ApplyFunction, BrightBurstFromASnapshot)
{
    TrackerFixture f;
    f.set(1, true, 16 - 1);
    f.apply(1, tracked::Snapshot);
    std::vector<int> levels;
    for (int count : {1, -1, -2, -3, -4, -5, -6}) {
        f.apply(1, tracked::Bright, count);
        levels.push_back(f.states.trackedLevel(0, 1));
    }
    EXPECT_EQ(levels, (std::vector<int>{14, 11, 10, 7, 5, 3, 0}));
}

// Entries that a plain formula would miss: snapshots 0 and 1 both give 5 at the first repeat. The
// case's r is positive and is negated for the call.
TEST(ApplyFunction, DimTableOddEntries)
{
    struct Case {
        int snapshot;
        int r;
        int level;
    };
    for (const Case& c : {Case{0, 1, 5}, Case{4, 6, 16}, Case{4, 5, 16}, Case{6, 3, 16}, Case{12, 1, 15}, Case{1, 1, 5},
                          Case{3, 2, 9}}) {
        TrackerFixture f;
        f.set(1, true, c.snapshot);
        f.apply(1, tracked::Snapshot);
        f.apply(1, tracked::Dim, -c.r);
        EXPECT_EQ(f.states.trackedLevel(0, 1), c.level) << c.snapshot << " r=" << c.r;
    }
}

TEST(ApplyFunction, AllLampsDimEchoFromBaseAndAnyMenus)
{
    // Both menus set K = 8 on every lamp of house A; the CP290 echoes Dim as
    // ReportDim for the whole house.
    TrackerFixture f;
    for (auto& r : f.table)
        if (r.house == 0 && r.isLamp())
            r.commandedLevel = 8;
    ApplyFunction(f.table, f.states, 0, kAllUnits, tracked::ReportDim, 0);
    EXPECT_EQ(levelPercent(f.states.trackedLevel(0, 1)), 50);
    EXPECT_EQ(levelPercent(f.states.trackedLevel(0, 3)), 50);
    EXPECT_FALSE(f.states.isOn(0, 2));
}

}  // namespace
}  // namespace lumora
