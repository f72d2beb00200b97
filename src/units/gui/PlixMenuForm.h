// The two forms of the "&Direct" and "&AllUnits" popups of "MODULE": with a
// PLIX board the Dim position holds the step popup ("PLIXDIM") and Bright is
// offered; Up, the all-unit entries the board cannot carry (the Direct
// table's PLIX column) and the two All Lamps Dim popups are greyed. The
// Units window's own menu and the frame's MODULE bar both take it from here.
#pragma once

class QMenu;

namespace lumora {

// levelDim and plixDim are the two popups that take turns at the Dim
// position of direct.
void applyPlixMenuForm(QMenu* direct, QMenu* allUnits, QMenu* levelDim, QMenu* plixDim, bool plix);

}  // namespace lumora
