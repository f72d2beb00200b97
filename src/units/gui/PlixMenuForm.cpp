/*
 * Switches the two popups between their CP290 and PLIX forms by exchanging one submenu and setting
 * the enabled state of entries found by position or command id. The flag alone decides the
 * outcome, so a repeated call with the same flag is harmless.
 */
#include "units/gui/PlixMenuForm.h"

#include "core/MenuResources.h"
#include "units/UnitCommands.h"

#include <QAction>
#include <QMenu>

namespace lumora {

namespace {

void enable(QAction* item, bool enabled)
{
    item->setEnabled(enabled);
    if (QMenu* popup = item->menu())
        popup->setEnabled(enabled);
}

}  // namespace

void applyPlixMenuForm(QMenu* direct, QMenu* allUnits, QMenu* levelDim, QMenu* plixDim, bool plix)
{
    QAction* dimPosition = direct->actions().at(kDirectDimPosition);
    QMenu* wanted = plix ? plixDim : levelDim;
    if (dimPosition != wanted->menuAction()) {
        // Inserting before removing keeps the place: the new popup takes the Dim index, and the
        // later entries return to their old positions, which the lookups below count on.
        direct->insertMenu(dimPosition, wanted);
        direct->removeAction(dimPosition);
    }
    const QList<QAction*> items = direct->actions();
    enable(items.at(kDirectBrightPosition), plix);
    items.at(kDirectUpPosition)->setEnabled(!plix);

    const QList<QAction*> all = allUnits->actions();
    // Submenu entries are passed over here because they are found by position below, not by id.
    for (int id : plixGreyedAllUnitsIds())
        for (QAction* a : all)
            if (!a->menu() && a->data().toInt() == id)
                a->setEnabled(!plix);
    for (int position : {kAllUnitsBaseDimPosition, kAllUnitsAnyDimPosition})
        enable(all.at(position), !plix);
}

}  // namespace lumora
