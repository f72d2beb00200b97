// Qt glue of the units subsystem: the label font, icon pictures from
// resources and files, and the road of a unit dragged onto another window.
#pragma once

#include "units/IconTypes.h"
#include "units/UnitFont.h"

#include <QFont>
#include <QImage>
#include <QPoint>
#include <QString>

#include <functional>
#include <optional>

class QWidget;

namespace lumora {

// Reads one .ICO file (the shell's loadIconFile); nullopt when it fails.
using IconFileLoader = std::function<std::optional<QImage>(const QString& path)>;
// The open dialog for icon files (kind 0); an empty path when cancelled.
using IconFileChooser = std::function<QString(QWidget* owner)>;

// "Helv" 10: a small sans-serif face; all three metrics come from it.
QFont unitQFont();
UnitFont makeUnitFont(const QFont& font);

// Built-in pictures drawn by the program, files through the loader.
IconSources qtIconSources(IconFileLoader loader);

// A window that takes units dropped on it (UM_UNITDROP): event windows and
// the Units window itself.
class UnitDropTarget {
public:
    virtual ~UnitDropTarget() = default;
    // clientPoint is in unitDropClient()'s coordinates.
    virtual void unitDrop(int unitIndex, const QPoint& clientPoint) = 0;
    virtual QWidget* unitDropClient() = 0;
};

// Ends a unit drag at a screen point: the first UnitDropTarget among the
// widget under the point and its parents gets UM_UNITDROP; with none, a
// beep. Returns whether a window took it.
// True when a window took the unit. A child window of the frame that takes
// none ignores it; outside every child it beeps.
bool routeUnitDrop(int unitIndex, const QPoint& globalPos);

}  // namespace lumora
