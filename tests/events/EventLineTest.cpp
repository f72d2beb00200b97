/*
 * Checks how a timer event becomes a line of tab-ended columns for a list window, and how such
 * lines are ordered. Column functions yield the single pieces, and formatEventLine joins them in
 * an order that depends on the sort mode. Some columns open with a low control code, a key that is
 * not part of the visible text but steers the comparison. The tests compare raw columns where keys
 * matter and go through shown where the visible text is enough. sortedLines joins both halves: it
 * formats events, sorts the raw lines and strips the keys afterwards.
 */
#include "events/EventLine.h"
#include "EventBuilder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>

namespace lumora {
namespace {

using testing::EventBuilder;

// Keys stripped, tabs shown as "|".
std::string shown(const std::string& line)
{
    // Tab is code 9, just above the keys, so it survives the stripping and can then be turned into
    // a bar.
    std::string s = stripKeys(line);
    std::replace(s.begin(), s.end(), '\t', '|');
    return s;
}

struct UnitTable {
    std::map<std::pair<HouseCode, int>, UnitLabelText> units;
    UnitLabelLookup lookup() const
    {
        // The function captures this, not a copy of the map. The table must therefore outlive it,
        // and units added after lookup() are found too, which the description test relies on for
        // unit 6.
        return [this](HouseCode h, int u) -> std::optional<UnitLabelText> {
            const auto it = units.find({h, u});
            if (it == units.end())
                return std::nullopt;
            return it->second;
        };
    }
};

TEST(EventLine, PorchLightExample)
{
    UnitTable table;
    // House code 0 is A, while units count from 1, so this entry belongs to A 1.
    table.units[{0, 1}] = {"Porch", "Light"};
    EventLineContext context;
    context.unitText = table.lookup();
    // The stored 18:05 is what appears, as 06:05 P. The sun mode adds the suffix ss+10 but does
    // not move the time, because no recalculation is asked for.
    const TimerEvent e = EventBuilder().units({1, 2}).at(18, 5).sun(SunMode::SunsetPlus, 10).days(kWeekdays);
    const auto line = formatEventLine(e, 1, SortMode::ByUnitThenTime, {}, context);
    EXPECT_EQ(shown(line), "A 1+|Porch Light|06:05 P ss+10|On|Weekday|All Year|");
    // The literal is split because \x takes in all hex digits that follow it: \x0506 would be read
    // as a single escape.
    EXPECT_EQ(line, "A 1+\tPorch Light\t\x05"
                    "06:05 P ss+10\t\x02On\tWeekday\tAll Year\t");
    EXPECT_EQ(shown(formatEventLine(e, 2, SortMode::ByUnitThenTime, {}, context)),
              "A 2+||06:05 P ss+10|On|Weekday|All Year|")
        << "a unit missing from the table leaves the description empty";
}

TEST(EventLine, ColumnOrders)
{
    const TimerEvent e = EventBuilder().units({3}).at(7, 30).function(cp290fn::Off);
    const EventLineContext context;
    // Lines are compared from left to right, so the order of the columns is the sort order. The
    // description stays directly behind the unit in all three modes; time and function change
    // places around that pair.
    EXPECT_EQ(shown(formatEventLine(e, 3, SortMode::ByTime, {}, context)), "07:30 A |A 3||Off|Everyday|All Year|");
    EXPECT_EQ(shown(formatEventLine(e, 3, SortMode::ByUnitThenTime, {}, context)),
              "A 3||07:30 A |Off|Everyday|All Year|");
    EXPECT_EQ(shown(formatEventLine(e, 3, SortMode::ByUnitThenCommand, {}, context)),
              "A 3||Off|07:30 A |Everyday|All Year|");
}

TEST(EventLine, OneLinePerUnitWithPlusMarks)
{
    const EventLineContext context;
    const auto lines =
        formatEventLines(EventBuilder().house('B').units({1, 3, 16}), SortMode::ByUnitThenTime, {}, context);
    ASSERT_EQ(lines.size(), 3u);
    // The unit number takes two places, padded with a blank. That lines the numbers up and also
    // sorts them by value, as a blank comes before 1; an unpadded 3 would come after 16.
    EXPECT_EQ(shown(lines[0]).substr(0, 5), "B 1+|");
    EXPECT_EQ(shown(lines[1]).substr(0, 5), "B 3+|");
    EXPECT_EQ(shown(lines[2]).substr(0, 5), "B16+|");
    // A single unit gets no plus mark, so the tab follows the number directly.
    EXPECT_EQ(
        shown(formatEventLine(EventBuilder().units({16}), 16, SortMode::ByUnitThenTime, {}, context)).substr(0, 4),
        "A16|");
    TimerEvent none = EventBuilder();
    // Without a unit there is nothing to make a line for: the result is an empty list, not one
    // line with a blank unit.
    none.setUnits(0);
    EXPECT_TRUE(formatEventLines(none, SortMode::ByTime, {}, context).empty());
}

TEST(EventLine, TimeColumn)
{
    struct Case {
        int h, m;
        const char* text;
        char key;
    };
    // The keys put a 12-hour clock into the order of the day: 2 for the hour after midnight, 3 for
    // 1 to 11 A, 4 for the hour after noon and 5 for 1 to 11 P. By text alone, 12:59 A would come
    // after 11:59 A.
    const Case cases[] = {
        {0, 0, "12:00 A ", 2},  {0, 59, "12:59 A ", 2},  {1, 5, "01:05 A ", 3},  {11, 59, "11:59 A ", 3},
        {12, 0, "12:00 P ", 4}, {12, 30, "12:30 P ", 4}, {13, 0, "01:00 P ", 5}, {23, 59, "11:59 P ", 5},
    };
    const EventLineContext context;
    for (const auto& c : cases) {
        const auto column = timeColumn(EventBuilder().at(c.h, c.m), {}, context);
        EXPECT_EQ(column, std::string(1, c.key) + c.text + "\t") << c.h << ":" << c.m;
    }
    // Now has key 1, ahead of the clock times, and the 05:00 held in the record is not shown.
    EXPECT_EQ(timeColumn(EventBuilder().mode(EventMode::Now).at(5, 0), {}, context), "\x01Now\t");
    // The S takes the place of the blank that otherwise follows A or P.
    EXPECT_EQ(stripKeys(timeColumn(EventBuilder().mode(EventMode::Security).at(5, 0), {}, context)), "05:00 AS\t");

    struct SunCase {
        SunMode mode;
        int steps;
        const char* suffix;
    };
    // Plus and minus modes show their steps in two digits, even at 0 as in ss-00; plain sunrise
    // and sunset have no number.
    for (const auto& c : {SunCase{SunMode::Sunrise, 0, "sr"}, SunCase{SunMode::Sunset, 0, "ss"},
                          SunCase{SunMode::SunrisePlus, 5, "sr+05"}, SunCase{SunMode::SunriseMinus, 40, "sr-40"},
                          SunCase{SunMode::SunsetPlus, 59, "ss+59"}, SunCase{SunMode::SunsetMinus, 0, "ss-00"}})
        EXPECT_EQ(stripKeys(timeColumn(EventBuilder().at(5, 0).sun(c.mode, c.steps), {}, context)),
                  std::string("05:00 A ") + c.suffix + "\t");
}

TEST(EventLine, TimeColumnRecomputesSunTimesOnACopy)
{
    SunTimes sun{300, 1200};
    EventLineContext context;
    // The context holds only the address, so sun must live for as long as the context is used.
    context.sunTimes = &sun;
    context.offsetScale = 10;
    const TimerEvent e = EventBuilder().at(1, 0).sun(SunMode::SunriseMinus, 40);
    // 300 - 40 * 10 is -100 minutes, which wraps round midnight to 1340, or 22:20, shown as 10:20
    // P. The next check leaves the option off and gets the stored 01:00.
    EXPECT_EQ(stripKeys(timeColumn(e, {.recalcSunTime = true}, context)), "10:20 P sr-40\t");
    EXPECT_EQ(stripKeys(timeColumn(e, {}, context)), "01:00 A sr-40\t");
    EXPECT_EQ(e.hour(), 1) << "the record itself is not changed";
}

TEST(EventLine, FunctionColumn)
{
    const EventLineContext context;
    struct Case {
        int fn, level;
        const char* text;
    };
    // The dim figures agree with (16 - level) * 100 / 16 rounded down: level 5 gives 1100 / 16 =
    // 68, and level 15 gives 6, padded to two places. Dim, On and Up carry the keys 1, 2 and 3 and
    // so come ahead of Fade and Off, which sort by their letters. The key of Dim needs a literal
    // of its own because D is a hex digit.
    const Case cases[] = {
        {2, 0, "\x02On\t"},
        {3, 0, "Off\t"},
        {4, 0, "Fade\t"},
        {6, 0, "\x03Up\t"},
        {5, 0,
         "\x01"
         "Dim100\t"},
        {5, 1,
         "\x01"
         "Dim93\t"},
        {5, 5,
         "\x01"
         "Dim68\t"},
        {5, 8,
         "\x01"
         "Dim50\t"},
        {5, 14,
         "\x01"
         "Dim12\t"},
        {5, 15,
         "\x01"
         "Dim6 \t"},
        // Only an upload brings these; the empty column keeps the later ones in place.
        {0, 0, "\t"},
        {7, 0, "\t"},
        {15, 3, "\t"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(functionColumn(EventBuilder().function(c.fn, c.level), {}, context), c.text)
            << c.fn << "/" << c.level;
    EXPECT_EQ(shown(formatEventLine(EventBuilder().function(9), 1, SortMode::ByUnitThenTime, {}, context)),
              "A 1||12:00 A ||Everyday|All Year|");
}

TEST(EventLine, CurrentListMarksEventsWhoseStateNoLongerMatches)
{
    ConditionState conditions;
    conditions.setCurrentMonth(6);
    FixedCalendarClock clock({2027, 6, 21, 0, true});
    EventLineContext context;
    context.conditions = &conditions;
    context.clock = &clock;
    const EventLineOptions current{.currentList = true};

    struct Case {
        const char* name;
        TimerEvent event;
        bool marked;
    };
    // The mark means that two facts disagree: whether the event is active under the present
    // conditions, and whether it was sent enabled. An inactive event that was sent disabled
    // agrees, so it has no mark. freeze() makes an event inactive here because the conditions have
    // no freeze set.
    const Case cases[] = {
        {"active, sent enabled", EventBuilder(), false},
        {"active, sent disabled", EventBuilder().disabled(), true},
        {"inactive, sent enabled", EventBuilder().freeze(), true},
        {"inactive, sent disabled", EventBuilder().freeze().disabled(), false},
    };
    for (const auto& c : cases) {
        const auto column = functionColumn(c.event, current, context);
        // The mark stands ahead of the key, so a comparison meets the dash first and not the key.
        EXPECT_EQ(column, std::string(c.marked ? "-" : "") + "\x02On\t") << c.name;
        EXPECT_EQ(functionColumn(c.event, {}, context), "\x02On\t") << c.name << ": only the Current list is marked";
    }
}

TEST(EventLine, DaysColumn)
{
    struct Case {
        EventMode mode;
        int days;
        const char* text;
    };
    // Bit 0 is Monday and bit 6 Sunday, so 31 is Monday to Friday and 96 is 32 + 64, the weekend.
    // Other masks are spelled out by position: 0x55 has bits 0, 2, 4 and 6 and gives M~W~F~S.
    // Today and Tomorrow replace the mask, whereas Now still shows it.
    const Case cases[] = {
        {EventMode::Normal, 127, "Everyday\t"},   {EventMode::Normal, 96, "Weekend\t"},
        {EventMode::Normal, 31, "Weekday\t"},     {EventMode::Normal, 0, "~~~~~~~\t"},
        {EventMode::Normal, 0x01, "M~~~~~~\t"},   {EventMode::Normal, 0x40, "~~~~~~S\t"},
        {EventMode::Security, 0x55, "M~W~F~S\t"}, {EventMode::Normal, 63, "MTWTFS~\t"},
        {EventMode::Today, 0, "Today\t"},         {EventMode::Tomorrow, 0, "Tomorrow\t"},
        {EventMode::Now, 31, "Weekday\t"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(daysColumn(EventBuilder().mode(c.mode).days(static_cast<std::uint8_t>(c.days))), c.text) << c.days;
}

TEST(EventLine, MonthsColumn)
{
    struct Case {
        int months;
        const char* text;
    };
    // Bit 0 is January and bit 11 December. A season name needs an exact match: 24 is April and
    // May, 3079 is November to March across the year's end, but 25 adds January to Spring and is
    // spelled out by position.
    const Case cases[] = {
        {24, "Spring\t"},      {224, "Summer\t"},         {768, "Fall\t"},
        {3079, "Winter\t"},    {4095, "All Year\t"},      {7, "JFM.........\t"},
        {0, "............\t"}, {0x800, "...........D\t"}, {25, "J..AM.......\t"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(monthsColumn(EventBuilder().months(static_cast<std::uint16_t>(c.months))), c.text) << c.months;
}

TEST(EventLine, ConditionsColumnEndsTheLineWhenPresent)
{
    struct Case {
        TimerEvent event;
        const char* text;
    };
    // The ten places are freeze, vacation and the user conditions 1 to 8, with bit 0 for condition
    // 1, so 0x81 shows 1 and 8. Without a condition not even a tab is added, and the line ends
    // after the months.
    const Case cases[] = {
        {EventBuilder(), ""},
        {EventBuilder().freeze(), "F.........\t"},
        {EventBuilder().vacation(), ".V........\t"},
        {EventBuilder().userConds(0x81), "..1......8\t"},
        {EventBuilder().freeze().vacation().userConds(0xFF), "FV12345678\t"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(conditionsColumn(c.event), c.text);
    const EventLineContext context;
    EXPECT_EQ(shown(formatEventLine(EventBuilder().vacation().userConds(0x02), 1, SortMode::ByTime, {}, context)),
              "12:00 A |A 1||On|Everyday|All Year|.V.2......|");
}

TEST(EventLine, DescriptionIsCutBelowTwentyOneAverageWidths)
{
    UnitTable table;
    table.units[{0, 1}] = {"", "Lamp"};
    table.units[{0, 2}] = {"Living room", "Floor Lamp by the window"};
    table.units[{0, 3}] = {"Hall", "Lamp with 21 chars"};  // "Hall Lamp with 21 chars" is 23
    table.units[{0, 4}] = {"", "Exactly twenty-one ch"};   // 21: not wider than the limit
    table.units[{0, 5}] = {"", "Caf\xC3\xA9 lights, the big ones"};
    EventLineContext context;
    context.unitText = table.lookup();
    // The limit is 21 * 7 = 147. Text of exactly that width stays whole, but wider text is cut
    // until it is below the limit, so 23 characters shrink to 20 and not to 21.
    context.averageCharWidth = 7;  // every character one average width
    EXPECT_EQ(descriptionColumn(EventBuilder(), 1, context), "Lamp\t") << "no location: description alone";
    EXPECT_EQ(descriptionColumn(EventBuilder(), 2, context), "Living room Floor La\t");
    EXPECT_EQ(descriptionColumn(EventBuilder(), 3, context), "Hall Lamp with 21 ch\t");
    EXPECT_EQ(descriptionColumn(EventBuilder(), 4, context), "Exactly twenty-one ch\t");
    EXPECT_EQ(descriptionColumn(EventBuilder(), 5, context), "Caf\xC3\xA9 lights, the big\t")
        << "a letter of two bytes is one character and is never split";

    // With a real font measure: wide letters leave fewer.
    context.textWidth = [](std::string_view t) {
        int w = 0;
        for (char c : t)
            w += c == 'W' ? 14 : 7;
        return w;
    };
    // Twelve letters of 14 are too wide and eleven still measure 154, so ten remain at 140.
    table.units[{0, 6}] = {"", "WWWWWWWWWWWW"};  // 168 > 147
    EXPECT_EQ(descriptionColumn(EventBuilder(), 6, context), "WWWWWWWWWW\t");
}

TEST(EventLine, StripKeysRemovesOnlyCodesOneToEight)
{
    // Tab, code 9, and 0x0B lie above the range and have to stay; the tab is what separates the
    // columns.
    EXPECT_EQ(stripKeys("\x01"
                        "a\x02\x03\x04\x05\x06\x07\x08"
                        "b\tc\x0B"),
              "ab\tc\x0B");
    // Where char is signed, 0xE9 is a negative number, so a test for values below 9 without a cast
    // to unsigned would remove it.
    EXPECT_EQ(stripKeys("Caf\xE9 \xC3\xA9\x7F"), "Caf\xE9 \xC3\xA9\x7F") << "letters above 127 stay";
}

TEST(EventLine, CollationPutsKeysBelowPrintablesAndIgnoresCase)
{
    // Blank is the lowest printable character, so a key that sorts before it sorts before all the
    // others too.
    EXPECT_LT(compareEventLines("\x05"
                                "01",
                                " "),
              0);
    EXPECT_LT(compareEventLines("\x01", "\x02"), 0);
    EXPECT_EQ(compareEventLines("porch LIGHT", "Porch light"), 0);
    // By byte value B, 66, would come before a, 97; with case ignored the letters decide.
    EXPECT_LT(compareEventLines("a", "B"), 0);
    EXPECT_GT(compareEventLines("b", "A"), 0);
    EXPECT_LT(compareEventLines("ab", "abc"), 0);
    // Tab is lower than the plus sign, so an event for one unit comes before an event that shares
    // this unit with others.
    EXPECT_LT(compareEventLines("A 1\t", "A 1+\t"), 0);
}

// A list sorted as a list window sorts it, shown without keys.
std::vector<std::string> sortedLines(std::vector<TimerEvent> events, SortMode mode)
{
    // The shuffle makes sure that the sort does the work and not the order in which a test lists
    // its events; the fixed seed makes repeated runs start alike.
    std::mt19937 shuffle(42);
    std::shuffle(events.begin(), events.end(), shuffle);
    const EventLineContext context;
    std::vector<std::string> lines;
    for (const auto& e : events)
        for (auto& l : formatEventLines(e, mode, {}, context))
            lines.push_back(std::move(l));
    // Sorting has to come before the keys are stripped: by visible text 01:00 A would come before
    // 12:15 A.
    std::sort(lines.begin(), lines.end(),
              [](const std::string& a, const std::string& b) { return eventLineLess(a, b); });
    for (auto& l : lines)
        l = shown(l);
    return lines;
}

TEST(EventLine, SortOrders)
{
    const std::vector<TimerEvent> events = {
        EventBuilder().units({2}).at(13, 0).function(cp290fn::Off),
        EventBuilder().units({1}).at(12, 0).function(cp290fn::On),
        EventBuilder().units({1}).at(0, 15).function(cp290fn::Dim, 8),
        EventBuilder().units({1}).at(1, 0).function(cp290fn::Fade),
        EventBuilder().mode(EventMode::Now).units({2}).function(cp290fn::Up),
        EventBuilder().house('B').units({1}).at(6, 0).function(cp290fn::On),
    };
    // The time keys run 1, 2, 3, 3, 4, 5 down this list. The two lines with key 3 are then ordered
    // by their text, 01:00 before 06:00.
    EXPECT_EQ(sortedLines(events, SortMode::ByTime), (std::vector<std::string>{
                                                         "Now|A 2||Up|Everyday|All Year|",
                                                         "12:15 A |A 1||Dim50|Everyday|All Year|",
                                                         "01:00 A |A 1||Fade|Everyday|All Year|",
                                                         "06:00 A |B 1||On|Everyday|All Year|",
                                                         "12:00 P |A 1||On|Everyday|All Year|",
                                                         "01:00 P |A 2||Off|Everyday|All Year|",
                                                     }));
    // The unit column decides first and the time key only among lines of the same unit, which is
    // why B 1 at 06:00 A comes last.
    EXPECT_EQ(sortedLines(events, SortMode::ByUnitThenTime), (std::vector<std::string>{
                                                                 "A 1||12:15 A |Dim50|Everyday|All Year|",
                                                                 "A 1||01:00 A |Fade|Everyday|All Year|",
                                                                 "A 1||12:00 P |On|Everyday|All Year|",
                                                                 "A 2||Now|Up|Everyday|All Year|",
                                                                 "A 2||01:00 P |Off|Everyday|All Year|",
                                                                 "B 1||06:00 A |On|Everyday|All Year|",
                                                             }));
    // Within A 1 the keys give Dim with 1, then On with 2, then Fade, which has none. Within A 2,
    // Up with key 3 comes before Off, although O precedes U in the alphabet.
    EXPECT_EQ(sortedLines(events, SortMode::ByUnitThenCommand), (std::vector<std::string>{
                                                                    "A 1||Dim50|12:15 A |Everyday|All Year|",
                                                                    "A 1||On|12:00 P |Everyday|All Year|",
                                                                    "A 1||Fade|01:00 A |Everyday|All Year|",
                                                                    "A 2||Up|Now|Everyday|All Year|",
                                                                    "A 2||Off|01:00 P |Everyday|All Year|",
                                                                    "B 1||On|06:00 A |Everyday|All Year|",
                                                                }));
}

}  // namespace
}  // namespace lumora
