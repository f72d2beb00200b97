// Polling the board without a busy loop: the program calls runPlixSlice()
// from a timer every kPlixPollIntervalMs while PlixLink::wantsPolling().
// One slice runs idle steps until the link waits for the board, so a whole
// pair (six steps) and a pending send fit into one slice.
#pragma once

namespace lumora {

class PlixLink;

inline constexpr int kPlixPollIntervalMs = 10;
inline constexpr int kPlixMaxStepsPerSlice = 64;

// Returns the number of steps that moved on.
int runPlixSlice(PlixLink& link, int maxSteps = kPlixMaxStepsPerSlice);

}  // namespace lumora
