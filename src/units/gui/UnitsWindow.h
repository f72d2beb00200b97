// The Units window (WNDMODULEPROC): every configured unit as an icon with
// its address, dim percentage, location and description, in flowing rows;
// selection, direct control, drag to reorder or onto other windows, and the
// unit dialogs. Meant to live in the frame's MDI area for the whole run.
#pragma once

#include "core/ConfigStore.h"
#include "units/UnitCommands.h"
#include "units/UnitDialogModel.h"
#include "units/UnitState.h"
#include "units/UnitTable.h"
#include "units/UnitsLayout.h"
#include "units/gui/UnitCommandSink.h"
#include "units/gui/UnitsGui.h"

#include <QAbstractScrollArea>
#include <QRect>

#include <memory>

class QAction;
class QMenu;
class QMenuBar;

namespace lumora {

struct UnitsWindowContext {
    UnitTable& table;
    IconTypeList& types;
    UnitStateTable& states;
    ConfigStore& config;
    UnitCommandSink& sink;
    IconFileLoader loadIconFile;     // the shell's loadIconFile
    IconFileChooser chooseIconFile;  // chooseOpenFile for icon files
    // When true the window carries out the commands of its own menu bar;
    // inside the frame the frame's command table does that and passes the
    // ids it does not handle to handleCommand.
    bool dispatchOwnMenu = false;
};

class UnitsWindow : public QAbstractScrollArea, public UnitDropTarget {
    Q_OBJECT
public:
    explicit UnitsWindow(UnitsWindowContext context, QWidget* parent = nullptr);
    ~UnitsWindow() override;

    // The "MODULE" menu bar (File, Edit, Direct, AllUnits); every item's
    // QAction data is its command id. The frame adds its shared popups.
    QMenuBar* moduleMenuBar() const { return menuBar_; }
    QMenu* fileMenu() const { return fileMenu_; }
    QMenu* editMenu() const { return editMenu_; }
    QMenu* directMenu() const { return directMenu_; }
    QMenu* allUnitsMenu() const { return allUnitsMenu_; }
    // The menu item of a command id in this menu bar, or nullptr.
    QAction* action(int commandId) const;

    // Carries out a command id of this window; false for ids it does not
    // know (and while the link is busy).
    bool handleCommand(int commandId);
    // Switches the menu between its CP290 and its PLIX form.
    void setPlixMenus(bool plix);
    bool plixMenus() const { return plix_; }
    // Del, Change and the Direct popup follow whether there are units.
    void updateMenuState();

    // WM_USER from the tracker: repaint one unit's cell.
    void unitStateChanged(int unitIndex);
    // UM_SAVEPLACEMENT: writes Options/UnitsWindow; returns 1.
    int savePlacement();
    // At start-up, once the window sits in its MDI sub-window: the placement
    // from Options/UnitsWindow (absent: the platform's default).
    void restorePlacement();
    // Reads the table again, lays it out and repaints.
    void reloadUnits();

    // UM_UNITDROP on this window: reposition the current unit.
    void unitDrop(int unitIndex, const QPoint& clientPoint) override;
    QWidget* unitDropClient() override;

    const UnitsView& view() const { return view_; }
    const UnitFont& unitFont() const { return font_; }
    const IconMetrics& iconMetrics() const { return metrics_; }
    // A unit's cell in viewport coordinates.
    QRect unitRect(int unitIndex) const;

signals:
    // File: Print (218): the units list printout.
    void printRequested();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    bool focusNextPrevChild(bool next) override;
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    class Port;

    void buildMenus();
    void relayout();
    void syncScrollBar();
    void setCurrent(int index);
    void repaintUnit(int index);
    void afterUnitDialog(int address);
    void addUnit();
    void deleteUnit();
    void changeUnit();
    void editUnit(UnitDialogMode mode);
    void moveCurrentBefore(int target);
    bool inputLocked() const;
    QWidget* placementWindow() const;

    UnitsWindowContext ctx_;
    std::unique_ptr<Port> port_;
    UnitFont font_;
    QFont qfont_;
    IconMetrics metrics_;
    UnitsView view_;
    bool plix_ = false;

    bool dragActive_ = false;
    bool dragMoved_ = false;
    int dragIndex_ = -1;

    QMenuBar* menuBar_ = nullptr;
    QMenu* fileMenu_ = nullptr;
    QMenu* editMenu_ = nullptr;
    QMenu* directMenu_ = nullptr;
    QMenu* allUnitsMenu_ = nullptr;
    QMenu* dimLevels_ = nullptr;
    QMenu* plixDim_ = nullptr;
    QMenu* bright_ = nullptr;
    QMenu* allLampsDimBase_ = nullptr;
    QMenu* allLampsDimAny_ = nullptr;

    QWidget* watchedFrame_ = nullptr;
    QRect normalGeometry_;
};

}  // namespace lumora
