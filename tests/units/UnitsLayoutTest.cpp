/*
 * Lays out hand-made unit records and checks cell positions, scrolling, hit tests, reordering,
 * keyboard moves and paint plans, without reading an INI file. LayoutFixture::build() fills the
 * table and the view and runs layoutUnits(), whose row, left, top, right and bottom values the
 * later functions read. A test that changes the client height, the scroll or the current unit does
 * so after build(), unless it wants the layout to react to it. Scroll positions count rows, here
 * 80 pixels each.
 */
#include "UnitsFixture.h"

#include "units/UnitsLayout.h"

#include <gtest/gtest.h>

namespace lumora {
namespace {

// Cells are 40 pixels wide for a unit without long texts (icon 32 plus the
// maximum character width 8); rows are 4 x 12 + 32 = 80 pixels high.
struct LayoutFixture {
    UnitTable table;
    UnitsView view;
    UnitFont font = testing::fixedFont();
    IconMetrics metrics;

    // widths: the description width of each unit (0 = short texts).
    void build(std::initializer_list<int> widths, int clientWidth, int clientHeight = 400)
    {
        int i = 0;
        for (int w : widths) {
            // Starts from a default record so that a second build() leaves nothing of the first.
            // The address runs on through the houses: index 16 becomes house 1, unit 1.
            table[i] = UnitRecord{};
            table[i].unit = i % 16 + 1;
            table[i].house = i / 16;
            table[i].descriptionWidth = w;
            table[i].iconWidth = 32;
            ++i;
        }
        table.setCount(i);
        table.setCurrentIndex(0);
        view.clientWidth = clientWidth;
        view.clientHeight = clientHeight;
        // The scroll position is left as the test set it, so layoutUnits() can be seen to clamp
        // it.
        layoutUnits(table, view, font, metrics);
    }
    std::vector<int> rows() const
    {
        std::vector<int> r;
        for (const auto& u : table)
            r.push_back(u.row);
        return r;
    }
    std::vector<int> units() const
    {
        std::vector<int> r;
        for (const auto& u : table)
            r.push_back(u.unit);
        return r;
    }
};

TEST(UnitsLayout, CellsFlowInRows)
{
    LayoutFixture f;
    // Two 40 wide cells reach 80 and a third would pass 100, so it starts row 1. There the 50 wide
    // text makes a cell of 58, which ends at 98 and still fits.
    f.build({0, 0, 0, 50, 0}, 100);
    EXPECT_EQ(f.view.rowHeight, 80);
    EXPECT_EQ(f.rows(), (std::vector<int>{0, 0, 1, 1, 2}));
    const UnitRecord& first = f.table[0];
    EXPECT_EQ(first.left, 0);
    EXPECT_EQ(first.right, 40);
    EXPECT_EQ(first.top, 5) << "rows start at a sixth of the icon height";
    EXPECT_EQ(first.bottom, 5 + 32 + 36);
    EXPECT_EQ(f.table[2].left, 0);
    EXPECT_EQ(f.table[2].top, 85);
    EXPECT_EQ(f.table[3].left, 40);
    EXPECT_EQ(f.table[3].right, 98);
}

TEST(UnitsLayout, CellWiderThanClientSitsAloneBelowAnEmptyRow)
{
    LayoutFixture f;
    // The cell is 208 wide and moves to a new row although row 0 is empty, which leaves row 0
    // blank and gives 3 rows.
    f.build({200, 0}, 100);
    EXPECT_EQ(f.rows(), (std::vector<int>{1, 2}));
    EXPECT_EQ(f.table[0].top, 85);
    EXPECT_EQ(f.view.rows, 3);

    f.build({0, 200, 0}, 100);
    EXPECT_EQ(f.rows(), (std::vector<int>{0, 1, 2}));
}

TEST(UnitsLayout, ScrollRangeAndClamping)
{
    LayoutFixture f;
    f.view.scroll = 9;
    // 250 / 80 gives the 3 whole rows, so the last scroll position is 8 - 3 = 5 and the 9 set
    // before is cut to it.
    f.build({0, 0, 0, 0, 0, 0, 0, 0}, 40, 250);  // one cell a row, 8 rows, 3 whole rows fit
    EXPECT_EQ(f.view.rows, 8);
    EXPECT_EQ(f.view.maxScroll, 5);
    EXPECT_EQ(f.view.scroll, 5);
    f.view.clientHeight = 2000;
    layoutUnits(f.table, f.view, f.font, f.metrics);
    EXPECT_EQ(f.view.maxScroll, 0);
    EXPECT_EQ(f.view.scroll, 0);
}

TEST(UnitsLayout, ScrollActions)
{
    LayoutFixture f;
    f.build({0, 0, 0, 0, 0, 0, 0, 0}, 40, 250);
    f.view.scroll = 2;
    struct Case {
        ScrollAction action;
        int thumb;
        int expected;
    };
    // scrollTarget() returns the position without storing it, so the cases all start from 2. A
    // page is 3 rows: up gives -1, raised to 0, and down gives 5.
    for (const Case& c :
         {Case{ScrollAction::LineUp, 0, 1}, Case{ScrollAction::LineDown, 0, 3}, Case{ScrollAction::PageUp, 0, 0},
          Case{ScrollAction::PageDown, 0, 5}, Case{ScrollAction::Thumb, 4, 4}, Case{ScrollAction::Thumb, 40, 5},
          Case{ScrollAction::Top, 0, 0}, Case{ScrollAction::Bottom, 0, 5}})
        EXPECT_EQ(scrollTarget(f.view, c.action, c.thumb), c.expected) << static_cast<int>(c.action);
    f.view.clientHeight = 50;  // no whole row: a page is still one row
    EXPECT_EQ(scrollTarget(f.view, ScrollAction::PageDown), 3);
}

TEST(UnitsLayout, HitTestIsStrictAndScrolls)
{
    LayoutFixture f;
    f.build({0, 0, 0}, 80, 100);  // rows: 0,0,1
    EXPECT_EQ(hitTestUnit(f.table, f.view, 20, 30), 0);
    EXPECT_EQ(hitTestUnit(f.table, f.view, 40, 30), std::nullopt) << "on the border of two cells";
    EXPECT_EQ(hitTestUnit(f.table, f.view, 41, 30), 1);
    EXPECT_EQ(hitTestUnit(f.table, f.view, 20, 5), std::nullopt);
    EXPECT_EQ(hitTestUnit(f.table, f.view, 20, 100), 2);
    EXPECT_EQ(hitTestUnit(f.table, f.view, 60, 100), std::nullopt) << "empty space";
    // One row of scroll moves the cells up by 80, so y 20 now means 100 in the layout, inside the
    // third unit (85 to 153).
    f.view.scroll = 1;
    EXPECT_EQ(hitTestUnit(f.table, f.view, 20, 20), 2);
}

TEST(UnitsLayout, Reordering)
{
    struct Case {
        int current;
        int target;
        bool changed;
        std::vector<int> order;
        int newCurrent;
    };
    // Units are numbered 1..5 in table order; indexes are 0-based.
    for (const Case& c : {Case{2, 3, false, {1, 2, 3, 4, 5}, 2},  // 3 onto 4: unchanged
                          Case{2, 0, true, {3, 1, 2, 4, 5}, 0},   // 3 onto 1: first
                          Case{0, 3, true, {2, 3, 1, 4, 5}, 2},   // 1 onto 4: third
                          Case{4, 1, true, {1, 5, 2, 3, 4}, 1}, Case{1, 1, false, {1, 2, 3, 4, 5}, 1}}) {
        LayoutFixture f;
        f.build({0, 0, 0, 0, 0}, 400);
        f.table.setCurrentIndex(c.current);
        // The moved unit goes in front of the target and stays current. Taking it out shifts the
        // later units down by one, so 0 onto 3 ends at index 2.
        EXPECT_EQ(reorderUnit(f.table, c.target), c.changed) << c.current << "->" << c.target;
        EXPECT_EQ(f.units(), c.order) << c.current << "->" << c.target;
        EXPECT_EQ(f.table.currentIndex(), c.newCurrent);
    }
}

TEST(UnitsLayout, TabWrapsAround)
{
    LayoutFixture f;
    f.build({0, 0, 0}, 400);
    // navigateUnits() returns an index and leaves the current one alone, which is why ShiftTab
    // still starts from 0.
    EXPECT_EQ(navigateUnits(f.table, UnitsKey::Tab), 1);
    EXPECT_EQ(navigateUnits(f.table, UnitsKey::ShiftTab), 2);
    f.table.setCurrentIndex(2);
    EXPECT_EQ(navigateUnits(f.table, UnitsKey::Tab), 0);
}

TEST(UnitsLayout, LeftAndRightStayInTheRow)
{
    LayoutFixture oneRow;
    oneRow.build({0, 0, 0}, 400);
    EXPECT_EQ(navigateUnits(oneRow.table, UnitsKey::Left), 2) << "one row: wraps to the last";
    EXPECT_EQ(navigateUnits(oneRow.table, UnitsKey::Right), 1);

    LayoutFixture twoRows;
    twoRows.build({0, 0, 0}, 80);  // rows 0,0,1
    // With more than one row, Left on the first cell of a row and Right on its last have no target
    // instead of wrapping.
    EXPECT_EQ(navigateUnits(twoRows.table, UnitsKey::Left), std::nullopt);
    twoRows.table.setCurrentIndex(1);
    EXPECT_EQ(navigateUnits(twoRows.table, UnitsKey::Right), std::nullopt);
    EXPECT_EQ(navigateUnits(twoRows.table, UnitsKey::Left), 0);
}

TEST(UnitsLayout, UpAndDownPickTheNearestCell)
{
    LayoutFixture f;
    // Row 0: cells at 0, 40, 80; row 1: a 68 wide cell at 0 and one at 68;
    // row 2: one cell at 0.
    f.build({0, 0, 0, 60, 0, 0}, 120);
    ASSERT_EQ(f.rows(), (std::vector<int>{0, 0, 0, 1, 1, 2}));
    f.table.setCurrentIndex(2);  // left 80
    EXPECT_EQ(navigateUnits(f.table, UnitsKey::Up), std::nullopt) << "row 0 has nothing above";
    // Distance is measured between left edges: from 80, cell 3 at 0 is 80 away and cell 4 at 68 is
    // 12 away.
    EXPECT_EQ(navigateUnits(f.table, UnitsKey::Down), 4) << "68 is nearest to 80";
    f.table.setCurrentIndex(4);
    EXPECT_EQ(navigateUnits(f.table, UnitsKey::Up), 2) << "80 is nearest to 68";
    EXPECT_EQ(navigateUnits(f.table, UnitsKey::Down), 5);
    f.table.setCurrentIndex(5);
    EXPECT_EQ(navigateUnits(f.table, UnitsKey::Down), std::nullopt);
}

TEST(UnitsLayout, UpOnATieTakesTheFirstInTableOrder)
{
    LayoutFixture f;
    f.build({0, 0, 0}, 80);  // row 0: 0 and 40; row 1: 0
    f.table[1].left = 0;     // a tie, as with equal distances
    f.table.setCurrentIndex(2);
    EXPECT_EQ(navigateUnits(f.table, UnitsKey::Up), 0);
}

TEST(UnitsLayout, EmptyTableIgnoresKeys)
{
    UnitTable t;
    for (UnitsKey k : {UnitsKey::Tab, UnitsKey::Left, UnitsKey::Down})
        EXPECT_EQ(navigateUnits(t, k), std::nullopt);
}

TEST(UnitsLayout, PaintPlanOfADimmedLamp)
{
    LayoutFixture f;
    f.build({0}, 400);
    UnitRecord& u = f.table[0];
    u.unit = 3;
    u.iconClass = IconClass::Lamp;
    u.dimBandHeight = 34;
    u.location = "Hall";
    UnitStateTable states;
    states.setOn(0, 3, true);
    states.setTrackedLevel(0, 3, 8);
    const UnitPaintPlan p = planUnitPaint(u, states, f.view, f.font, f.metrics);
    EXPECT_EQ(p.addressText, "A3 50%");
    EXPECT_TRUE(p.onIcon);
    EXPECT_TRUE(p.drawIcon);
    // The icon is centred in the 40 wide cell: 20 - 16 = 4.
    EXPECT_EQ(p.iconX, 20 - 16 + 0);
    EXPECT_EQ(p.iconY, 5);
    EXPECT_TRUE(p.dimBand);
    // Level 8 puts the top of the 4 pixel band 34 * 8 / 17 = 16 below the icon's top.
    EXPECT_EQ(p.bandTop, 5 + 34 * 8 / 17);
    EXPECT_EQ(p.bandBottom, p.bandTop + 4);
    EXPECT_EQ(p.bandRight - p.bandLeft, 32);
    EXPECT_EQ(p.addressY, u.bottom - 30 - 2);
    EXPECT_TRUE(p.drawLocation);
    EXPECT_EQ(p.locationY, u.bottom - 24);
    EXPECT_EQ(p.descriptionY, u.bottom - 12);

    // Level 16 reads as 0%, but the band is placed as for 15, 30 pixels down instead of 32.
    states.setTrackedLevel(0, 3, 16);
    EXPECT_EQ(planUnitPaint(u, states, f.view, f.font, f.metrics).addressText, "A3 0%");
    EXPECT_EQ(planUnitPaint(u, states, f.view, f.font, f.metrics).bandTop, 5 + 34 * 15 / 17)
        << "the band stops at level 15";
}

TEST(UnitsLayout, PaintPlanOfAnApplianceAndScrolledRows)
{
    LayoutFixture f;
    // One cell a row and a height of one row, so scrolling by 1 takes A1 out of view and brings A2
    // to 85 - 80 = 5.
    f.build({0, 0}, 40, 80);
    UnitStateTable states;
    states.setTrackedLevel(0, 1, 8);
    const UnitPaintPlan p = planUnitPaint(f.table[0], states, f.view, f.font, f.metrics);
    EXPECT_EQ(p.addressText, "A1") << "only lamps show a percentage";
    EXPECT_FALSE(p.dimBand);
    EXPECT_FALSE(p.drawLocation);
    EXPECT_EQ(p.descriptionY, f.table[0].bottom - 24) << "no location: description on the second line";
    f.view.scroll = 1;
    EXPECT_FALSE(planUnitPaint(f.table[0], states, f.view, f.font, f.metrics).drawIcon);
    EXPECT_EQ(planUnitPaint(f.table[1], states, f.view, f.font, f.metrics).iconY, f.table[1].top - 80);
}

TEST(UnitsLayout, CurrentUnitColours)
{
    const SystemColours c{0x000000, 0xFFFFFF, 0xEEEEEE, 0x000080};
    EXPECT_EQ(unitTextColours(false, c).text, 0x000000u);
    EXPECT_EQ(unitTextColours(false, c).background, 0xFFFFFFu);
    EXPECT_EQ(unitTextColours(true, c).text, 0xEEEEEEu);
    EXPECT_EQ(unitTextColours(true, c).background, 0x000080u);
    // When the highlight pair equals the normal pair, the current unit gets text and background
    // swapped; otherwise it would look like the others.
    const SystemColours same{0x000000, 0xFFFFFF, 0x000000, 0xFFFFFF};
    EXPECT_EQ(unitTextColours(true, same).text, 0xFFFFFFu);
    EXPECT_EQ(unitTextColours(true, same).background, 0x000000u);
}

}  // namespace
}  // namespace lumora
