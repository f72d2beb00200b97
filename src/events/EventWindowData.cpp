#include "events/EventWindowData.h"

#include "events/EventsState.h"

namespace lumora {

EventWindowData::EventWindowData() : list_(&own_) {}

EventWindowData::EventWindowData(EventsState& state, const std::filesystem::path& dataDirectory)
    : sortMode(state.currentSortMode), content(ContentState::NotLoaded), file(dataDirectory / kCurrentEventFile),
      current_(true), list_(&state.currentList)
{}

}  // namespace lumora
