#include "units/gui/UnitsGui.h"

#include "core/Messages.h"
#include "units/gui/BuiltinIcons.h"

#include <QApplication>
#include <QGuiApplication>
#include <QMdiSubWindow>
#include <QFontMetrics>
#include <QWidget>

#include <algorithm>

namespace lumora {

// The desktop's own sans-serif face, small: the menus and captions have
// loaded it already, where a face of its own (a "Helvetica" stand-in) would
// bring a second font file and its caches into every start.
QFont unitQFont()
{
    QFont font = QGuiApplication::font();
    font.setStyleHint(QFont::SansSerif, QFont::PreferQuality);
    font.setPixelSize(11);
    font.setBold(false);
    font.setItalic(false);
    return font;
}

UnitFont makeUnitFont(const QFont& font)
{
    const QFontMetrics fm(font);
    UnitFont f;
    f.averageCharWidth = fm.averageCharWidth();
    f.maxCharWidth = fm.maxWidth();
    f.charHeight = fm.height();
    f.externalLeading = std::max(0, fm.leading());
    // The metrics are captured by copy because the function outlives this call. The length is
    // passed along since a string_view need not end in a zero.
    f.textWidth = [fm](std::string_view text) {
        return fm.horizontalAdvance(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
    };
    return f;
}

IconSources qtIconSources(IconFileLoader loader)
{
    IconSources s;
    s.builtin = [](int id) { return imageToPicture(builtinIconImage(id)); };
    s.fromFile = [loader = std::move(loader)](const std::string& path) -> IconRef {
        if (!loader)
            return nullptr;
        const auto image = loader(QString::fromStdString(path));
        return image ? imageToPicture(*image) : nullptr;
    };
    return s;
}

bool routeUnitDrop(int unitIndex, const QPoint& globalPos)
{
    for (QWidget* w = QApplication::widgetAt(globalPos); w; w = w->parentWidget()) {
        // UnitDropTarget is no QObject, so this takes dynamic_cast. The nearest target going
        // outwards wins, and a target without a client widget gets the point in its own
        // coordinates.
        if (auto* target = dynamic_cast<UnitDropTarget*>(w)) {
            QWidget* client = target->unitDropClient();
            target->unitDrop(unitIndex, client ? client->mapFromGlobal(globalPos) : w->mapFromGlobal(globalPos));
            return true;
        }
        // A child window that takes no units (the Monitor) ignores the drop
        // quietly; only the frame's own area beeps.
        if (qobject_cast<QMdiSubWindow*>(w))
            return false;
    }
    // Also reached when there is no widget of this program under the point, as the loop then never
    // runs.
    beep();
    return false;
}

}  // namespace lumora
