#include "events/EventsState.h"

#include "core/ConfigKeys.h"
#include "core/ConfigStore.h"
#include "events/Conditions.h"

#include <string>

namespace lumora {

void readEventOptions(const ConfigStore& config, EventsState& state)
{
    state.showActual = config.readInt(szSec_CurrentOptions, KEY_ShowMode, 0) != 0;
    // The stored index is 0..2; anything else (also a number near the int
    // limit, which the + 321 would overflow) gives the default order.
    const long long sort = config.readInt(szSec_CurrentOptions, KEY_SortMode, 2) + 321LL;
    state.currentSortMode = sort >= 321 && sort <= 323 && isSortMode(static_cast<int>(sort))
                                ? static_cast<SortMode>(sort)
                                : SortMode::ByUnitThenTime;
    state.immediate = config.readInt(szSec_options, KEY_ImmediateMode, 0) != 0;
    state.offsetScale = configuredOffsetScale(config);
}

void writeEventOptions(ConfigStore& config, const EventsState& state)
{
    config.noteWrite(config.writeString(szSec_options, KEY_ImmediateMode, state.immediate ? "1" : "0"));
    config.noteWrite(config.writeString(szSec_CurrentOptions, KEY_SortMode,
                                        std::to_string(static_cast<int>(state.currentSortMode) - 321)));
    config.noteWrite(config.writeString(szSec_CurrentOptions, KEY_ShowMode, state.showActual ? "1" : "0"));
}

}  // namespace lumora
