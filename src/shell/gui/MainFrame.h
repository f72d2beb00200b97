// The main window: an MDI frame with the menu bar of the active child, the
// command table, the unit drag, and start-up and exit. What the links and
// the windows need of it goes through small adapters: FrameLinkHost for the
// CP290 link, PlixWiring for the PLIX board, each child's FrameChild (with
// the Units window's command sink beside it).
#pragma once

#include "core/ConfigStore.h"
#include "core/Settings.h"
#include "core/Workspace.h"
#include "cp290/ByteChannel.h"
#include "cp290/Cp290Link.h"
#include "shell/InterfaceCommands.h"
#include "core/MenuResources.h"
#include "shell/gui/ShellSeams.h"
#include "units/IconTypes.h"
#include "units/UnitState.h"
#include "units/UnitTable.h"

#include <QMainWindow>
#include <QPointer>

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <vector>

class QMdiArea;
class QMdiSubWindow;
class QMenu;

namespace lumora {

namespace platform {
class PrintSettings;
}

struct StartupOptions {
    std::filesystem::path startupDirectory;
    // The raw first argument (bit 7 of its first byte marks an automatic
    // download), or null.
    const char* commandLineFile = nullptr;
};

class BridgeWiring;
class FrameLinkHost;
class FrameStatusBar;
class PlixWiring;

class MainFrame : public QMainWindow, public MenuMarks {
    Q_OBJECT
public:
    // channel: the serial port layer; null gives the termios one.
    MainFrame(ConfigStore& config, ChildFactories factories, std::unique_ptr<ByteChannel> channel = nullptr,
              QWidget* parent = nullptr);
    ~MainFrame() override;

    // Start-up from the creation of the main window on. False: the program
    // must end (the icon types could not be loaded).
    bool startUp(const StartupOptions& options);
    // Shows the main window as "MainWindow" placed it.
    void showAsPlaced();

    // The command table: every menu item and accelerator arrives here.
    void command(int id);

    // MenuMarks: by id in "X10Menu", "MODULE", "MONITOR", "EVENT", "EVENTF".
    void setCheckEverywhere(int id, bool checked) override;
    void setEnabledEverywhere(int id, bool enabled) override;
    bool isCheckedEverywhere(int id) const;
    // The same in one bar only: a child window marks and greys its own
    // menu bar and leaves the others alone. Popups with an id (MenuEntry)
    // are greyed by it too.
    void setCheckIn(MenuKind kind, int id, bool checked);
    void setEnabledIn(MenuKind kind, int id, bool enabled);
    bool isCheckedIn(MenuKind kind, int id) const;
    bool isEnabledIn(MenuKind kind, int id) const;
    // The Units window's menu in its PLIX form (true) or CP290 form.
    void setPlixMenus(bool plix);

    // The popups of a menu bar as built (for the children and tests).
    const std::vector<QMenu*>& menuPopups(MenuKind kind) const;
    MenuKind installedMenu() const { return installed_; }
    QMenu* plixDimMenu() const;
    QMenu* levelDimMenu() const;

    // Children.
    QMdiSubWindow* addChild(std::unique_ptr<FrameChild> child);
    FrameChild* activeChild() const;
    FrameChild* child(ChildKind kind) const;
    std::vector<FrameChild*> children() const;
    QMdiSubWindow* subWindowOf(const FrameChild* child) const;
    QMdiArea* mdiArea() const { return mdi_; }

    // The private messages.
    void UM_REFRESH();
    // The Units window starts a drag of the unit with this table index.
    void beginUnitDrag(int unitIndex);
    bool dragging() const { return dragUnit_ >= 0; }
    // Ends a drag at a point of the screen (the button went up there).
    void endUnitDrag(QPoint globalPoint, bool moved = true);

    // WM_USER with wParam 1: a PLIX frame for the Monitor.
    void plixReport(long frame);

    Cp290Link& link() { return *link_; }
    FrameLinkHost& linkHost() { return *linkHost_; }
    ConfigStore& config() { return config_; }
    ShellContext& context() { return *context_; }
    // The one printer choice of the run (File > Print Setup, every Print).
    platform::PrintSettings& printSettings() { return *printSettings_; }
    UnitTable& units() { return units_; }
    Workspace& workspace() { return workspace_; }
    bool saveOnExit() const { return saveOnExit_; }
    bool use3D() const { return use3D_; }
    bool autoDownload() const { return autoDownload_; }
    // The PLIX port selected (0..2, also while its board is looked for), or -1.
    int plixPort() const;
    bool plixActive() const;
    // The PLIX driver.
    PlixWiring& plixWiring() const { return *plix_; }
    // The status bar: the interface's state and the last transfer.
    FrameStatusBar& statusLine() const { return *status_; }

    // Ends the program as File > Exit does, without asking anything: each
    // child keeps its unsaved changes for the next start (SIGTERM, SIGINT,
    // SIGHUP; see SignalEnding).
    void endWithoutQuestions();
    // startUp has returned true.
    bool startUpDone() const { return startUpDone_; }

    // While closeMustWait() holds (a transfer runs) a close of the frame is
    // refused; the transfer closes the frame itself once it has ended.
    std::function<bool()> closeMustWait;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    struct MenuBarSet {
        std::vector<QMenu*> popups;
        QMenu* window = nullptr;
    };
    // The frame's own menu bar is built with the frame; a child's bar when
    // it is first installed or asked for (a start with every kind of window
    // open builds only the bar of the window left active).
    void buildMenus(MenuKind kind);
    void ensureBar(MenuKind kind);
    void applyPlixForm();
    QMenu* buildPopup(const MenuEntry& entry, MenuKind kind);
    void installMenu(MenuKind kind);
    // The enabled item of that id in the menu bar installed now, or null.
    QAction* installedAction(int id) const;
    void fillWindowList(QMenu* windowMenu);
    void onSubWindowActivated(QMdiSubWindow* window);
    void onPopupShown(QMenu* popup);

    // Commands.
    void closeActiveChild();
    void arrangeIcons();
    // False: a child refused in the exit walk.
    bool closeWalk(CloseWalk walk);
    bool closeChild(QMdiSubWindow* window, bool savePlacement);
    void selectPlix(int port);
    void noPlix();
    void toggle3D();
    void exitWithoutSaving();
    void clockCommand();
    void baseHouseCodeCommand();
    void newEventWindow(const std::string& path, EventWindowRole role);
    void openEventFileCommand();

    // Start-up steps.
    void createPermanentChildren();
    void applyChildPlacement(QMdiSubWindow* window, const char* key, bool minimizedWithoutSize);
    void handleCommandLine(const char* raw);
    // The event-file windows open when the program last ended, from the
    // workspace; a file that is gone is said in one Monitor line.
    void reopenWorkspaceWindows();
    void decide3D();
    void saveMainWindowPlacement();

    ConfigStore& config_;
    ChildFactories factories_;
    std::unique_ptr<ByteChannel> channel_;
    std::unique_ptr<FrameLinkHost> linkHost_;
    std::unique_ptr<Cp290Link> link_;
    UnitTable units_;
    IconTypeList iconTypes_;
    UnitStateTable unitStates_;
    std::unique_ptr<ShellContext> context_;
    Workspace workspace_;
    std::filesystem::path startupDirectory_;

    QMdiArea* mdi_;
    std::map<QMdiSubWindow*, std::unique_ptr<FrameChild>> children_;
    std::map<MenuKind, MenuBarSet> bars_;
    std::multimap<int, QAction*> actions_;
    // The same actions by bar, with the menu actions of popups that have an id.
    std::multimap<std::pair<MenuKind, int>, QAction*> barActions_;
    std::map<int, bool> marks_;
    std::map<int, bool> enabled_;
    MenuKind installed_ = MenuKind::Frame;
    QMenu* levelDim_ = nullptr;
    QMenu* plixDim_ = nullptr;
    // The form of the MODULE bar's dim items, once the PLIX link chose one.
    std::optional<bool> plixForm_;
    // While the start-up opens its windows, each new one is active for a
    // moment: the menu bar follows only the one left active at the end.
    bool menusFollowActive_ = true;

    std::unique_ptr<platform::PrintSettings> printSettings_;
    std::unique_ptr<PlixWiring> plix_;
    std::unique_ptr<BridgeWiring> bridge_;
    FrameStatusBar* status_ = nullptr;
    // The child that was active while the child area could be used: a
    // transfer or a print job disables it, and the focus that moves away
    // meanwhile must not choose another child.
    QPointer<QMdiSubWindow> lastActive_;
    void keepActiveChild();
    // A new event-file window without a place of its own: cascaded from the
    // top left at a size that shows its lines.
    void placeNewEventWindow(QMdiSubWindow* window);

    bool saveOnExit_ = false;
    bool askChildrenOnExit_ = true;
    bool startUpDone_ = false;
    bool autoDownload_ = false;
    bool use3D_ = false;
    int dragUnit_ = -1;
    bool dragMoved_ = false;
    void applyMainPlacement();
    ShowState mainState_ = ShowState::Normal;
    bool placed_ = false;  // "MainWindow" has been applied
};

}  // namespace lumora
