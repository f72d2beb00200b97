// "Now" on the local clock (the C library's local time, TZ honoured): the one
// place the logic reads the wall clock. Tests put a fixed moment in its place.
#pragma once

#include <ctime>
#include <functional>

namespace lumora {

std::tm localTimeNow();

// Tests stand in for the clock: the hook gives "now" as local time. nullptr
// puts the system clock back. Returns the previous hook.
using LocalTimeHook = std::function<std::tm()>;
LocalTimeHook setLocalTimeHookForTesting(LocalTimeHook hook);

}  // namespace lumora
