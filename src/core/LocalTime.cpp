/*
 * Returns the hook's time while one is set, otherwise the system clock's; the hook sits in a
 * function-local static, built at first use.
 */
#include "core/LocalTime.h"

#include <utility>

namespace lumora {
namespace {

LocalTimeHook& hook()
{
    static LocalTimeHook h;
    return h;
}

}  // namespace

std::tm localTimeNow()
{
    if (hook())
        return hook()();
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return local;
}

LocalTimeHook setLocalTimeHookForTesting(LocalTimeHook h)
{
    return std::exchange(hook(), std::move(h));
}

}  // namespace lumora
