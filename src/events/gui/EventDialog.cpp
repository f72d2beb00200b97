/*
 * Runs each dialog modally and turns its end into a result for the caller. A settings dialog that
 * ends with 1 first sets its flag in changed and then calls refresh, so the refresh already finds
 * the flag set. Any other end touches neither.
 */
#include "events/gui/EventDialog.h"

#include "events/gui/ConditionalsDialog.h"
#include "events/gui/EventEditDialog.h"

namespace lumora {

EventDialogResult runEventDialog(QWidget* parent, const EventDialogRequest& request)
{
    if (!request.list) {
        EventDialogResult none;
        none.end = EventDialogEnd::NotOpened;
        return none;
    }
    EventDialogModel model(request);
    // The model can decline the request; its result then already tells the caller why, and no
    // window appears.
    if (!model.opened())
        return model.result();
    EventEditDialog dialog(model, request, parent);
    dialog.exec();
    return model.result();
}

bool runConditionalsDialog(QWidget* parent, ConfigStore& config, ConditionState& conditions,
                           EventSettingsChanged& changed, const std::function<void()>& refresh)
{
    ConditionalsDialog dialog(config, conditions, parent);
    if (dialog.exec() != 1)
        return false;
    changed.conditions = true;
    if (refresh)
        refresh();
    return true;
}

bool runOffsetScaleDialog(QWidget* parent, ConfigStore& config, int& offsetScale, EventSettingsChanged& changed,
                          const std::function<void()>& refresh, const std::function<void(int context)>& showHelp)
{
    OffsetScaleDialog dialog(config, offsetScale, showHelp, parent);
    if (dialog.exec() != 1)
        return false;
    changed.offsetScale = true;
    if (refresh)
        refresh();
    return true;
}

}  // namespace lumora
