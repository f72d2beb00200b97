/*
 * Turns an event into tab-separated text lines, one for each of its units, and compares such
 * lines. formatEventLine joins the column functions in an order set by the sort mode, so that
 * comparing whole lines as text sorts by the leading columns. Where the visible text would sort
 * wrongly, as with 12-hour times, a low key character goes in front; compareEventLines relies on
 * it and stripKeys takes it out again.
 */
#include "events/EventLine.h"

#include "events/EventRules.h"

#include <cstdio>

namespace lumora {
namespace {

std::string twoDigits(int value)
{
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%02d", value);
    return buffer;
}

// Characters are removed whole: a description may hold multi-byte letters.
void dropLastCharacter(std::string& text)
{
    while (!text.empty()) {
        // In UTF-8 the bytes after a character's first have the form 10xxxxxx. For C3 A9 the loop
        // drops A9, goes on, drops C3 and stops.
        const auto c = static_cast<unsigned char>(text.back());
        text.pop_back();
        if ((c & 0xC0) != 0x80)
            break;
    }
}

std::size_t characterCount(std::string_view text)
{
    std::size_t n = 0;
    for (const char c : text)
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80)
            ++n;
    return n;
}

}  // namespace

// The unit is padded to two places so that unit 2 sorts before unit 10. The "+" tells that the
// event names further units: units 3 and 5 give two lines, both with "+".
std::string addressColumn(const TimerEvent& event, int unit)
{
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%c%2d", houseLetter(event.house()), unit);
    const bool others = (event.units() & ~unitBit(unit)) != 0;
    return std::string(buffer) + (others ? "+\t" : "\t");
}

std::string descriptionColumn(const TimerEvent& event, int unit, const EventLineContext& context)
{
    std::optional<UnitLabelText> found;
    if (context.unitText)
        found = context.unitText(event.house(), unit);
    if (!found)
        return "\t";
    std::string text = found->location.empty() ? found->description : found->location + " " + found->description;

    const auto width = [&](std::string_view t) {
        return context.textWidth ? context.textWidth(t)
                                 : static_cast<int>(characterCount(t)) * context.averageCharWidth;
    };
    // Cutting starts above the limit but goes on until the text is below it. With an average width
    // of 8 and no textWidth the limit is 168: 21 characters stay, while 22 are cut to 20.
    const int limit = kDescriptionWidthChars * context.averageCharWidth;
    if (width(text) > limit)
        while (!text.empty() && width(text) >= limit)
            dropLastCharacter(text);
    return text + "\t";
}

std::string timeColumn(const TimerEvent& event, const EventLineOptions& options, const EventLineContext& context)
{
    if (event.mode() == EventMode::Now)
        return std::string(1, lineKey::Now) + "Now\t";

    const AuxWord aux = event.aux();
    // Today's sun time is written into this copy; the stored event keeps its own.
    TimerEvent shown = event;
    if (options.recalcSunTime && aux.sunMode() != SunMode::AsDisplayed && context.sunTimes)
        resolveSunTime(shown, *context.sunTimes, context.offsetScale);
    const int h = shown.hour();
    const int m = shown.minute();

    // By its text alone 12:30 A would sort after 01:00 A. The keys restore the order of the day:
    // 0:30 becomes key 2 with "12:30 A", and 13:05 becomes key 5 with "01:05 P".
    char key;
    if (h == 0)
        key = lineKey::Midnight;
    else if (h < 12)
        key = lineKey::Morning;
    else if (h == 12)
        key = lineKey::Noon;
    else
        key = lineKey::Afternoon;
    const int clockHour = h % 12 == 0 ? 12 : h % 12;
    std::string text(1, key);
    text += twoDigits(clockHour) + ":" + twoDigits(m) + (h < 12 ? " A" : " P");
    text += event.mode() == EventMode::Security ? "S" : " ";

    // By SunMode; the offset shown is OffsetSteps itself, not minutes.
    static constexpr const char* kSunMarks[] = {"", "sr", "ss", "sr+", "sr-", "ss+", "ss-", ""};
    const auto sunMode = static_cast<std::size_t>(aux.sunMode());
    text += kSunMarks[sunMode];
    // The modes with an offset also show its steps, so sunrise plus 5 steps ends in "sr+05".
    if (sunMode >= static_cast<std::size_t>(SunMode::SunrisePlus) &&
        sunMode <= static_cast<std::size_t>(SunMode::SunsetMinus))
        text += twoDigits(aux.offsetSteps());
    return text + "\t";
}

std::string functionColumn(const TimerEvent& event, const EventLineOptions& options, const EventLineContext& context)
{
    std::string text;
    // Equal values mean a mismatch, as one says disabled and the other active: an event stored as
    // enabled but not active today has false on both sides and gets the mark. The mark stands
    // before the function key, so among otherwise equal lines a marked Dim, On or Up sorts behind
    // the unmarked ones.
    if (options.currentList && context.conditions && context.clock) {
        // The CP290 holds the event in the state of the last download; a new
        // download would change it.
        if (event.disabled() == isActiveToday(event, *context.conditions, *context.clock))
            text += "-";
    }
    const int fn = event.function();
    if (fn < cp290fn::On || fn > cp290fn::Up) {
        // Only an upload brings other numbers; an empty column keeps the
        // later columns under their headings.
        return text + "\t";
    }
    // Keys order a sort by function as Dim, On, Up, Fade, Off.
    if (fn == cp290fn::Dim)
        text += lineKey::Dim;
    else if (fn == cp290fn::On)
        text += lineKey::On;
    else if (fn == cp290fn::Up)
        text += lineKey::Up;
    return text + cp290EventFunctionName(fn, dimLevelPercent(event.dimLevel())) + "\t";
}

std::string daysColumn(const TimerEvent& event)
{
    // The mode is tested first because the Days mask plays no part in Today and Tomorrow events.
    if (event.mode() == EventMode::Today)
        return "Today\t";
    if (event.mode() == EventMode::Tomorrow)
        return "Tomorrow\t";
    switch (event.days()) {
    case kEveryDay: return "Everyday\t";
    case kWeekend: return "Weekend\t";
    case kWeekdays: return "Weekday\t";
    default: break;
    }
    static constexpr char kLetters[] = "MTWTFSS";
    // Bit 0 is Monday, so a mask of 21 (bits 0, 2 and 4) gives "M~W~F~~". The fixed places tell
    // the two T and the two S apart.
    std::string text;
    for (int d = 0; d < 7; ++d)
        text += (event.days() & (1u << d)) ? kLetters[d] : '~';
    return text + "\t";
}

std::string monthsColumn(const TimerEvent& event)
{
    // Bit 0 is January: 24 is April and May, 224 June to August, 768 September and October, 3079
    // November to March. A mask without a name is spelled out, so 5 gives "J.M.........".
    const std::uint16_t v = event.months();
    switch (v) {
    case 24: return "Spring\t";
    case 224: return "Summer\t";
    case 768: return "Fall\t";
    case 3079: return "Winter\t";
    case kAllYear: return "All Year\t";
    default: break;
    }
    static constexpr char kLetters[] = "JFMAMJJASOND";
    std::string text;
    for (int i = 0; i < 12; ++i)
        text += (v & (1u << i)) ? kLetters[i] : '.';
    return text + "\t";
}

std::string conditionsColumn(const TimerEvent& event)
{
    // As the last column it can be left out altogether, even its tab. Freeze with user bits 0 and
    // 2 begins "F.1.3".
    const AuxWord aux = event.aux();
    if (!aux.freeze() && !aux.vacation() && aux.userConds() == 0)
        return {};
    std::string text;
    text += aux.freeze() ? 'F' : '.';
    text += aux.vacation() ? 'V' : '.';
    for (int i = 0; i < ConditionState::kUserConditions; ++i)
        text += (aux.userConds() & (1u << i)) ? static_cast<char>('1' + i) : '.';
    return text + "\t";
}

std::string formatEventLine(const TimerEvent& event, int unit, SortMode sortMode, const EventLineOptions& options,
                            const EventLineContext& context)
{
    const std::string address = addressColumn(event, unit) + descriptionColumn(event, unit, context);
    const std::string time = timeColumn(event, options, context);
    const std::string function = functionColumn(event, options, context);
    std::string line;
    switch (sortMode) {
    case SortMode::ByTime: line = time + address + function; break;
    case SortMode::ByUnitThenCommand: line = address + function + time; break;
    case SortMode::ByUnitThenTime:
    default: line = address + time + function; break;
    }
    return line + daysColumn(event) + monthsColumn(event) + conditionsColumn(event);
}

std::vector<std::string> formatEventLines(const TimerEvent& event, SortMode sortMode, const EventLineOptions& options,
                                          const EventLineContext& context)
{
    std::vector<std::string> lines;
    for (const int unit : unitsInMask(event.units()))
        lines.push_back(formatEventLine(event, unit, sortMode, options, context));
    return lines;
}

// The tab has code 9 and stays, since it separates the columns. Bytes above 127 stay too, whether
// char is signed (below 1) or unsigned (above 8).
std::string stripKeys(std::string_view line)
{
    std::string out;
    out.reserve(line.size());
    for (const char c : line)
        if (c < 1 || c > 8)
            out += c;
    return out;
}

int compareEventLines(std::string_view a, std::string_view b)
{
    // Byte order after folding ASCII letters: the key characters, then the
    // tab, then every printable character; letters above 127 sort last.
    const auto fold = [](char c) {
        // Where char is signed, letters above 127 would be negative without this cast and sort
        // before the keys.
        auto u = static_cast<unsigned char>(c);
        if (u >= 'A' && u <= 'Z')
            u = static_cast<unsigned char>(u - 'A' + 'a');
        return static_cast<int>(u);
    };
    const std::size_t n = a.size() < b.size() ? a.size() : b.size();
    for (std::size_t i = 0; i < n; ++i) {
        const int d = fold(a[i]) - fold(b[i]);
        if (d != 0)
            return d;
    }
    if (a.size() == b.size())
        return 0;
    return a.size() < b.size() ? -1 : 1;
}

}  // namespace lumora
