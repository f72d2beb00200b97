// An event list on paper: a heading with the window's title and the date,
// the conditions and the offset scale, then every line of the list in the
// list's order, double-spaced, at the printing tab stops of its sort mode,
// with "!" in front of the lines of events that are not active today.
#pragma once

#include "core/PrintPage.h"
#include "events/EventList.h"
#include "events/TimerEvent.h"

#include <string>
#include <vector>

namespace lumora {

struct EventPrintHeading {
    std::string title;     // the window's title, at most 142 characters
    std::string dateText;  // the job start in the classic 24-character form
    const ConditionState* conditions = nullptr;
    int offsetScale = 1;
};

inline constexpr int kEventPrintTitleLength = 142;
inline constexpr int kEventPrintVacationColumn = 40;
inline constexpr int kEventPrintOffsetColumn = 60;
inline constexpr int kEventPrintConditionColumns[2] = {6, 40};
inline constexpr int kEventPrintLineColumn = 1;

// lines: the window's lines in list order, with their key characters.
PrintDocument layoutEventList(const EventPrintHeading& heading, const std::vector<EventListLine>& lines,
                              SortMode sortMode, int linesPerPage);

}  // namespace lumora
