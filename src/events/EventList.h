// The lines an event window shows: one per unit of every used slot, sorted
// by their text (the key characters give each order), each knowing its
// slot; which line is selected after a refill; and the tab stops the lines
// are drawn (and printed) with.
#pragma once

#include "events/EventLine.h"
#include "events/TimerEvent.h"

#include <array>
#include <string>
#include <vector>

namespace lumora {

struct EventListLine {
    std::string text;  // with its key characters
    int slot = 0;
    bool active = true;  // isActiveToday: drawn grey (or with "!") when not
};

struct EventList {
    std::vector<EventListLine> lines;
    int count = 0;  // used slots
};

// Every used slot (Mode not 0), each unit 1..16 present in Units in that
// order, sorted by compareEventLines; equal lines keep slot order.
EventList buildEventList(const EventSlots& slots, SortMode sortMode, const EventLineOptions& options,
                         const EventLineContext& context);

// refillList's selection hints.
inline constexpr int kKeepSelectedEvent = -1;
inline constexpr int kKeepSelectedPosition = -2;
// What a line gives for "no slot" (nothing selected).
inline constexpr int kNoSlot = 129;

// The line to select after a refill with hint h (a slot, or one of the two
// keep hints), given the selected line's old position and slot (kNoSlot when
// nothing was selected). -1: nothing (an empty list).
int selectionAfterRefill(const std::vector<EventListLine>& lines, int hint, int oldPosition, int oldSlot);

// Column widths in average character widths: the list's and the printout's.
const std::array<int, 7>& listColumnWidths(SortMode sortMode);
const std::array<int, 7>& printColumnWidths(SortMode sortMode);
// The k-th stop is (w1 + ... + wk) x average width x 150 / 100 pixels.
std::array<int, 7> tabStops(const std::array<int, 7>& widths, int averageCharWidth);
// average width + 63 x average width x 150 / 100.
int eventListWidth(int averageCharWidth);

// Where each tab-separated piece of a line starts when drawn with these
// stops: a piece after a tab starts at the first stop beyond the end of the
// text before it; past the last stop, pieces follow one another.
std::vector<int> tabbedPositions(const std::vector<int>& pieceWidths, const std::array<int, 7>& stops);
std::vector<std::string> splitAtTabs(const std::string& text);

}  // namespace lumora
