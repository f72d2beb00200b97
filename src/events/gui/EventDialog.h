// The entry points of the event windows' dialogs: the event dialog
// ("EVENT"), "Set Conditionals" and "Change Offset Scale". The Lat/Longitude
// dialog's entry point is runLatLongDialog (LatLongDialog.h).
#pragma once

#include "core/ConfigStore.h"
#include "events/Conditions.h"
#include "events/EventDialogRequest.h"

#include <functional>

class QWidget;

namespace lumora {

// "&Add", a dropped unit, "C&hange" and a double click: edits one event of
// request.list modally.
EventDialogResult runEventDialog(QWidget* parent, const EventDialogRequest& request);

// "Set &Conditionals...": after OK the new names and truths are in
// conditions and in "X10.INI", changed.conditions is set and refresh (the
// frame's refresh broadcast) has run. Returns true for OK.
bool runConditionalsDialog(QWidget* parent, ConfigStore& config, ConditionState& conditions,
                           EventSettingsChanged& changed, const std::function<void()>& refresh);

// "Set O&ffset Scale...": a new scale goes into offsetScale and
// "OffsetScale"; then changed.offsetScale is set and refresh has run.
// Returns true when the scale changed.
bool runOffsetScaleDialog(QWidget* parent, ConfigStore& config, int& offsetScale, EventSettingsChanged& changed,
                          const std::function<void()>& refresh, const std::function<void(int context)>& showHelp = {});

}  // namespace lumora
