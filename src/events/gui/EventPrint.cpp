/*
 * Collects an event window's title, model and conditions and lets the platform's print routine
 * call back for the text, because the lines per page and the date are known only once that routine
 * supplies them.
 */
#include "events/gui/EventPrint.h"

#include "events/EventPrintLayout.h"
#include "events/gui/EventWindow.h"

namespace lumora {

bool printEventList(EventWindow& window, platform::PrintSettings& settings)
{
    const QString title = window.windowTitleNow();
    const EventWindowModel& model = window.model();
    EventsState& state = window.model().state();
    const auto body = [&](const platform::PrintMetrics& m, const std::string& date) {
        const EventPrintHeading heading{title.toStdString(), date, &state.conditions, state.offsetScale};
        return layoutEventList(heading, model.lines(), model.data().sortMode, m.linesPerPage);
    };
    return platform::printDocument(settings, {title, &window}, body) != platform::PrintOutcome::Printed;
}

}  // namespace lumora
