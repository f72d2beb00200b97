/*
 * Turns a child window's state and rectangle into placement text and stores it in the options
 * section under the window's own key; a window without a key writes nothing.
 */
#include "shell/gui/FrameChild.h"

#include "core/ConfigKeys.h"
#include "core/ConfigStore.h"
#include "core/Settings.h"

#include <QMdiSubWindow>

namespace lumora {

std::string subWindowPlacement(QMdiSubWindow* window)
{
    ShowState state = ShowState::Normal;
    if (window->isMinimized())
        state = ShowState::Minimized;
    else if (window->isMaximized())
        state = ShowState::Maximized;
    // The restored rectangle: Qt keeps it while the window is an icon or
    // fills the area.
    QRect normal = window->geometry();
    if (state != ShowState::Normal) {
        // MainFrame sets this property while the window is shown normal; if it was never set, the
        // current geometry stands.
        const QVariant saved = window->property("lumoraNormalGeometry");
        if (saved.isValid())
            normal = saved.toRect();
    }
    // Right and bottom are left plus width and top plus height: left 10, width 300 gives 310,
    // where QRect::right() gives 309.
    return formatPlacement(
        state, Rect{normal.left(), normal.top(), normal.left() + normal.width(), normal.top() + normal.height()});
}

void FrameChild::savePlacement(QMdiSubWindow* window, ConfigStore& config)
{
    if (const char* key = placementKey())
        config.noteWrite(config.writeString(szSec_options, key, subWindowPlacement(window)));
}

}  // namespace lumora
