#include "platform/MenuBuilder.h"

#include <QAction>
#include <QMenu>
#include <QString>

namespace lumora::platform {

QMenu* buildMenu(const MenuEntry& popup, QWidget* parent, const MenuBuildHooks& hooks)
{
    auto* menu = new QMenu(QString::fromStdString(popup.text), parent);
    menu->setEnabled(!popup.grayed);
    menu->menuAction()->setEnabled(!popup.grayed);
    for (const MenuEntry& e : popup.items) {
        if (e.isSeparator()) {
            menu->addSeparator();
        } else if (e.isPopup()) {
            menu->addMenu(buildMenu(e, parent, hooks));
        } else {
            QAction* action = menu->addAction(QString::fromStdString(e.text));
            action->setData(e.id);
            action->setEnabled(!e.grayed);
            if (hooks.command)
                hooks.command(action, e);
        }
    }
    if (hooks.popup)
        hooks.popup(menu, popup);
    return menu;
}

}  // namespace lumora::platform
