#include "events/EventsState.h"

#include "core/ConfigKeys.h"
#include "core/ConfigStore.h"

#include <string>

namespace lumora {

int readOffsetScale(const ConfigStore& config)
{
    const int scale = config.readInt(szSec_options, KEY_OffsetVal, 1);
    return scale >= 1 && scale <= 10 ? scale : 1;
}

void readEventOptions(const ConfigStore& config, EventsState& state)
{
    state.showActual = config.readInt(szSec_CurrentOptions, KEY_ShowMode, 0) != 0;
    const int sort = config.readInt(szSec_CurrentOptions, KEY_SortMode, 2) + 321;
    state.currentSortMode = isSortMode(sort) ? static_cast<SortMode>(sort) : SortMode::ByUnitThenTime;
    state.immediate = config.readInt(szSec_options, KEY_ImmediateMode, 0) != 0;
    state.offsetScale = readOffsetScale(config);
}

void writeEventOptions(ConfigStore& config, const EventsState& state)
{
    config.noteWrite(config.writeString(szSec_options, KEY_ImmediateMode, state.immediate ? "1" : "0"));
    config.noteWrite(config.writeString(szSec_CurrentOptions, KEY_SortMode,
                       std::to_string(static_cast<int>(state.currentSortMode) - 321)));
    config.noteWrite(config.writeString(szSec_CurrentOptions, KEY_ShowMode, state.showActual ? "1" : "0"));
}

}  // namespace lumora
