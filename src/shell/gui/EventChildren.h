// The Current window and the event-file windows of the events subsystem,
// seen by the frame as FrameChild: fills the event-window seams of
// ChildFactories with one program-wide set of event state.
#pragma once

#include "shell/gui/ShellSeams.h"

#include <functional>

class QWidget;

namespace lumora {

class EventWindow;
class TransferPort;
struct EventDialogRequest;
struct EventDialogResult;
struct EventsState;

struct EventWindowsOptions {
    // The CP290 transfers; null: nothing is sent or uploaded.
    TransferPort* transfers = nullptr;
    // The event dialog; empty: the program's own.
    std::function<EventDialogResult(QWidget* owner, const EventDialogRequest& request)> runEventDialog;
    // "&Print" of an event window; empty: the print dialog and the
    // program's own printout.
    std::function<void(EventWindow& window, EventsState& events)> printEventList;
};

// Puts the Current window, the event-file windows and Base HouseCode's
// erase of the Current list into factories. The event state lives as long
// as any of the factories.
void addEventWindows(ChildFactories& factories, EventWindowsOptions options);
inline void addEventWindows(ChildFactories& factories, TransferPort* transfers = nullptr)
{
    EventWindowsOptions options;
    options.transfers = transfers;
    addEventWindows(factories, std::move(options));
}

// The event state behind the windows of this frame (tests, the transfers),
// or null before the Current window was created.
EventsState* eventsStateOf(const MainFrame& frame);

}  // namespace lumora
