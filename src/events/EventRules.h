// Whether an event runs today, the hidden-days form an inactive event is
// downloaded in, and the search for a free slot.
#pragma once

#include "events/Calendar.h"
#include "events/TimerEvent.h"

namespace lumora {

// Freeze, then the month, then vacation, then the user conditions (one true
// condition among those named is enough), then, for Now events only, today's
// weekday. The CP290 checks the weekdays of every other mode itself.
bool isActiveToday(const TimerEvent& event, const ConditionState& conditions, const CalendarClock& clock);

// Moves the weekdays into the spare bits of HouseByte (Monday..Thursday, low
// nibble) and Hour (Friday..Sunday, bits 5..7) and clears Days, so the CP290
// never fires the event while the weekdays travel with it.
void hideDays(TimerEvent& event);

// Undoes hideDays after an upload (setting DisabledFlag when days came back)
// and masks every field to its width.
void recoverDays(TimerEvent& event);

// The lowest slot whose Mode is 0, or kNoFreeSlot (129) when all are used.
int firstFreeSlot(const EventSlots& slots, int from = 0);

}  // namespace lumora
