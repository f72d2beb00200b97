#include "shell/gui/MainFrame.h"

#include "core/ConfigKeys.h"
#include "core/Messages.h"
#include "core/Settings.h"
#include "platform/FileDialogs.h"
#include "platform/HelpViewer.h"
#include "platform/IconFile.h"
#include "platform/InputLock.h"
#include "platform/Printing.h"
#include "platform/MenuBuilder.h"
#include "platform/Style3D.h"
#include "shared/winextra.h"
#include "shared/gui/DoAutoDlg.h"
#include "core/CommandIds.h"
#include "shell/FrameCommands.h"
#include "shell/StartupRules.h"
#include "shell/gui/AboutDialog.h"
#include "shell/gui/BridgeWiring.h"
#include "shell/gui/ClockDialog.h"
#include "shell/gui/FrameLinkHost.h"
#include "shell/gui/FrameStatusBar.h"
#include "shell/gui/HouseCodeDialog.h"
#include "shell/gui/PlixWiring.h"
#include "shell/gui/SubsystemChildren.h"
#include "units/gui/PlixMenuForm.h"
#include "platform/SerialPortChannel.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QIcon>
#include <QImage>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QResizeEvent>
#include <QScreen>
#include <QShortcut>
#include <QStyle>

#include <filesystem>

#include "units/gui/BuiltinIcons.h"
#include "units/gui/UnitsGui.h"

namespace lumora {
namespace {

// The help page of a window of that kind; with none, the contents.
const char* helpPageOf(ChildKind kind, bool any)
{
    if (!any)
        return "index.html";
    switch (kind) {
    case ChildKind::Units: return "units.html";
    case ChildKind::Monitor: return "monitor.html";
    case ChildKind::Current: return "menus.html#menu-event-file";
    case ChildKind::EventFile: return "menus.html#menu-eventf-file";
    }
    return "index.html";
}

constexpr const char* kNormalGeometry = "lumoraNormalGeometry";
// The check mark an item has been given (Qt flips a checkable item when it
// is clicked; the command decides).
constexpr const char* kMarkProperty = "lumoraMark";

QSize screenSize()
{
    if (QScreen* s = QGuiApplication::primaryScreen())
        return s->geometry().size();
    return {1024, 768};
}

}  // namespace

MainFrame::MainFrame(ConfigStore& config, ChildFactories factories, std::unique_ptr<ByteChannel> channel,
                     QWidget* parent)
    : QMainWindow(parent), config_(config), factories_(std::move(factories)), channel_(std::move(channel))
{
    if (!channel_)
        channel_ = std::make_unique<SerialPortChannel>();
    linkHost_ = std::make_unique<FrameLinkHost>(*this);
    link_ = std::make_unique<Cp290Link>(*channel_, *linkHost_, config_);
    context_.reset(new ShellContext{config_, *link_, units_, iconTypes_, unitStates_, *this, {}});
    // With a PLIX board selected the direct commands go to it.
    plix_ = makePlixWiring(*this);
    link_->setPlixSink(plix_.get());
    // The "Printing:" box's Cancel stays pressable during a CP290 exchange.
    printSettings_ = std::make_unique<platform::PrintSettings>();
    printSettings_->printingBoxShown = [this](QWidget* box) { linkHost_->inputLock().exempt(box); };

    setObjectName(QString::fromLatin1(szAppName));
    setWindowTitle(QStringLiteral("LUMORA"));
    mdi_ = new QMdiArea;
    mdi_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    mdi_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setCentralWidget(mdi_);
    connect(mdi_, &QMdiArea::subWindowActivated, this, &MainFrame::onSubWindowActivated);
    mdi_->installEventFilter(this);
    status_ = new FrameStatusBar(*this, [this] {
        InterfaceStatus s;
        s.portOpen = link_->portOpen();
        s.deviceLost = link_->deviceLost();
        if (s.portOpen && link_->portIndex() >= 0 && link_->portIndex() <= 3) {
            s.portName = "COM" + std::to_string(link_->portIndex() + 1) + ":";
            s.device = comDevicePath(config_, link_->portIndex());
        }
        if (plix_) {
            s.plixPort = plix_->selection();
            s.plixFound = plix_->plixActive();
        }
        return s;
    });

    link_->setOpenClockDialog([this] { openClockDialog(this, *link_); });
    // A lost device is looked for every 2 s; when it is back the port is
    // open again and the CP290 is asked for its status.
    link_->addDeviceLostListener([this] {
        markDeviceLost(*link_, *this);
        linkHost_->startReconnecting();
    });
    link_->addDeviceBackListener([this] { deviceReturned(*link_, *this); });

    buildMenus(MenuKind::Frame);
    installMenu(MenuKind::Frame);
    for (const Accelerator& a : kMyAccelerators) {
        auto* shortcut = new QShortcut(QKeySequence(QString::fromLatin1(a.keys)), this);
        shortcut->setContext(Qt::WindowShortcut);
        const int id = a.id;
        connect(shortcut, &QShortcut::activated, this, [this, id] { command(id); });
    }
    for (const Accelerator& a : kDesktopShortcuts) {
        const QKeySequence keys(QString::fromLatin1(a.keys));
        auto* shortcut = new QShortcut(keys, this);
        shortcut->setContext(Qt::WindowShortcut);
        const int id = a.id;
        connect(shortcut, &QShortcut::activated, this, [this, id] {
            if (installedAction(id))
                command(id);
        });
    }
    // F1: the help of the active window (a dialog with a Help button takes
    // F1 itself).
    auto* help = new QShortcut(QKeySequence(Qt::Key_F1), this);
    help->setContext(Qt::WindowShortcut);
    connect(help, &QShortcut::activated, this, [this] {
        const FrameChild* c = activeChild();
        platform::helpViewer().showPage(
            QString::fromLatin1(helpPageOf(c ? c->childKind() : ChildKind::Units, c != nullptr)));
    });
}

MainFrame::~MainFrame()
{
    // The child windows themselves go later, in ~QWidget, when this frame's
    // members are gone: from now on nothing of theirs may reach the frame
    // (closing them activates the next one, which would land here).
    disconnect(mdi_, nullptr, this, nullptr);
    for (QMdiSubWindow* window : mdi_->subWindowList())
        window->removeEventFilter(this);
    // The windows' own objects go first, while their widgets still exist.
    // The bridge says "offline" while the link and the windows are there.
    bridge_.reset();
    for (auto& [window, child] : children_)
        child.reset();
    children_.clear();
    // Then the child windows themselves, while what they refer to (the
    // event windows' shared state lives in factories_, the link, the tables)
    // is still there; the base class would delete them only after the
    // members are gone.
    qDeleteAll(mdi_->subWindowList());
    plix_.reset();
    link_->closePort();
}

// --- Menus ------------------------------------------------------------------

QMenu* MainFrame::buildPopup(const MenuEntry& entry, MenuKind kind)
{
    platform::MenuBuildHooks hooks;
    hooks.command = [this, kind](QAction* action, const MenuEntry& e) {
        const int id = e.id;
        connect(action, &QAction::triggered, this, [this, action, id] {
            // Qt flips a checkable item (and its group) on its own; the
            // command decides.
            if (QActionGroup* group = action->actionGroup())
                for (QAction* a : group->actions())
                    a->setChecked(a->property(kMarkProperty).toBool());
            else
                action->setChecked(action->property(kMarkProperty).toBool());
            command(id);
        });
        actions_.emplace(id, action);
        barActions_.emplace(std::pair(kind, id), action);
    };
    hooks.popup = [this, kind](QMenu* menu, const MenuEntry& e) {
        if (e.id != 0)
            barActions_.emplace(std::pair(kind, e.id), menu->menuAction());
        if (kind == MenuKind::Module && e.id == cmd::DirectDimPopup)
            levelDim_ = menu;
        connect(menu, &QMenu::aboutToShow, this, [this, menu] { onPopupShown(menu); });
    };
    return platform::buildMenu(entry, this, hooks);
}

void MainFrame::buildMenus(MenuKind kind)
{
    MenuBarSet set;
    const auto& bar = menuResource(kind);
    std::multimap<int, QAction*> existing;
    existing.swap(actions_);
    for (std::size_t i = 0; i < bar.size(); ++i) {
        QMenu* popup = buildPopup(bar[i], kind);
        set.popups.push_back(popup);
        if (static_cast<int>(i) == windowPopupIndex(kind))
            set.window = popup;
    }
    bars_[kind] = std::move(set);
    // Marks and greyed items set before this bar was built apply to it too.
    for (auto& [id, action] : actions_) {
        if (const auto mark = marks_.find(id); mark != marks_.end() && mark->second) {
            action->setCheckable(true);
            action->setChecked(true);
        }
        if (const auto on = enabled_.find(id); on != enabled_.end())
            action->setEnabled(on->second);
        // The desktop keys are shown beside their items; the menu's own copy
        // acts only while the menu is open (the frame's shortcut acts).
        for (const Accelerator& a : kDesktopShortcuts)
            if (a.id == id) {
                action->setShortcut(QKeySequence(QString::fromLatin1(a.keys)));
                action->setShortcutContext(Qt::WidgetShortcut);
            }
    }
    actions_.merge(existing);
}

void MainFrame::ensureBar(MenuKind kind)
{
    if (bars_.count(kind))
        return;
    buildMenus(kind);
    if (kind != MenuKind::Module)
        return;
    MenuEntry plix;
    plix.kind = MenuEntry::Kind::Popup;
    plix.text = "&Dim";
    plix.items = menuResource(MenuKind::PlixDim);
    plixDim_ = buildPopup(plix, MenuKind::PlixDim);
    applyPlixForm();
}

const std::vector<QMenu*>& MainFrame::menuPopups(MenuKind kind) const
{
    const_cast<MainFrame*>(this)->ensureBar(kind);
    return bars_.at(kind).popups;
}

QMenu* MainFrame::plixDimMenu() const
{
    const_cast<MainFrame*>(this)->ensureBar(MenuKind::Module);
    return plixDim_;
}

QMenu* MainFrame::levelDimMenu() const
{
    const_cast<MainFrame*>(this)->ensureBar(MenuKind::Module);
    return levelDim_;
}

void MainFrame::installMenu(MenuKind kind)
{
    ensureBar(kind);
    installed_ = kind;
    QMenuBar* bar = menuBar();
    bar->clear();
    for (QMenu* popup : bars_.at(kind).popups)
        bar->addMenu(popup);
}

namespace {

// A mark shows only where it is set: an item of a choice keeps its place in
// the group, any other item loses its check box with its mark.
void setMark(QAction* action, bool checked)
{
    action->setProperty(kMarkProperty, checked);
    if (action->actionGroup()) {
        action->setChecked(checked);
        return;
    }
    if (checked)
        action->setCheckable(true);
    action->setChecked(checked);
    if (!checked)
        action->setCheckable(false);
}

void setItemEnabled(QAction* action, bool enabled)
{
    action->setEnabled(enabled);
    if (QMenu* popup = action->menu())
        popup->setEnabled(enabled);
}

}  // namespace

QAction* MainFrame::installedAction(int id) const
{
    std::function<QAction*(QMenu*)> find = [&](QMenu* menu) -> QAction* {
        for (QAction* a : menu->actions()) {
            if (QMenu* sub = a->menu()) {
                if (QAction* found = find(sub))
                    return found;
            } else if (a->data().toInt() == id && a->isEnabled()) {
                return a;
            }
        }
        return nullptr;
    };
    for (QMenu* popup : bars_.at(installed_).popups)
        if (QAction* found = find(popup))
            return found;
    return nullptr;
}

void MainFrame::setCheckEverywhere(int id, bool checked)
{
    marks_[id] = checked;
    auto [first, last] = actions_.equal_range(id);
    for (auto it = first; it != last; ++it)
        setMark(it->second, checked);
}

void MainFrame::setCheckIn(MenuKind kind, int id, bool checked)
{
    auto [first, last] = barActions_.equal_range(std::pair(kind, id));
    for (auto it = first; it != last; ++it)
        setMark(it->second, checked);
}

void MainFrame::setEnabledIn(MenuKind kind, int id, bool enabled)
{
    auto [first, last] = barActions_.equal_range(std::pair(kind, id));
    for (auto it = first; it != last; ++it)
        setItemEnabled(it->second, enabled);
}

bool MainFrame::isCheckedIn(MenuKind kind, int id) const
{
    const auto it = barActions_.find(std::pair(kind, id));
    return it != barActions_.end() && it->second->isChecked();
}

bool MainFrame::isEnabledIn(MenuKind kind, int id) const
{
    const auto it = barActions_.find(std::pair(kind, id));
    return it != barActions_.end() && it->second->isEnabled();
}

bool MainFrame::isCheckedEverywhere(int id) const
{
    const auto it = marks_.find(id);
    return it != marks_.end() && it->second;
}

void MainFrame::setEnabledEverywhere(int id, bool enabled)
{
    enabled_[id] = enabled;
    auto [first, last] = actions_.equal_range(id);
    for (auto it = first; it != last; ++it)
        it->second->setEnabled(enabled);
}

void MainFrame::setPlixMenus(bool plix)
{
    plixForm_ = plix;
    applyPlixForm();
    if (FrameChild* units = child(ChildKind::Units))
        units->plixMenusChanged(plix);
}

void MainFrame::applyPlixForm()
{
    const auto module = bars_.find(MenuKind::Module);
    if (!plixForm_ || module == bars_.end())
        return;
    const std::vector<QMenu*>& popups = module->second.popups;
    applyPlixMenuForm(popups.at(kModuleDirectPopup), popups.at(kModuleAllUnitsPopup), levelDim_, plixDim_, *plixForm_);
}

void MainFrame::fillWindowList(QMenu* windowMenu)
{
    for (QAction* a : windowMenu->actions())
        if (a->property("windowList").toBool()) {
            windowMenu->removeAction(a);
            a->deleteLater();
        }
    const QList<QMdiSubWindow*> windows = mdi_->subWindowList(QMdiArea::CreationOrder);
    if (windows.isEmpty())
        return;
    QAction* separator = windowMenu->addSeparator();
    separator->setProperty("windowList", true);
    for (int i = 0; i < windows.size(); ++i) {
        const QString text = (i < 9 ? QStringLiteral("&%1 ").arg(i + 1) : QString()) + windows[i]->windowTitle();
        QAction* a = windowMenu->addAction(text);
        a->setProperty("windowList", true);
        a->setData(cmd::FirstChildWindow + i);
        a->setCheckable(true);
        a->setChecked(windows[i] == mdi_->currentSubWindow());
        const int id = cmd::FirstChildWindow + i;
        connect(a, &QAction::triggered, this, [this, id] { command(id); });
    }
}

void MainFrame::onPopupShown(QMenu* popup)
{
    for (auto& [kind, set] : bars_)
        if (set.window == popup)
            fillWindowList(popup);
    if (FrameChild* child = activeChild())
        child->popupShown(popup);
}

void MainFrame::onSubWindowActivated(QMdiSubWindow* window)
{
    if (window && mdi_->isEnabled())
        lastActive_ = window;
    if (!window) {
        // Qt also reports "none" when the whole frame loses the focus;
        // the menu stays until a child is really gone.
        if (mdi_->currentSubWindow() == nullptr)
            installMenu(MenuKind::Frame);
        return;
    }
    if (!menusFollowActive_)
        return;
    const auto it = children_.find(window);
    if (it == children_.end())
        return;
    installMenu(menuKindFor(it->second->childKind()));
    it->second->activated();
}

// --- Children ---------------------------------------------------------------

QMdiSubWindow* MainFrame::addChild(std::unique_ptr<FrameChild> child)
{
    QWidget* content = child->widget();
    QMdiSubWindow* window = mdi_->addSubWindow(content);
    window->setWindowTitle(child->title());
    window->setWindowIcon(content->windowIcon());  // "ModuleIcon", "MonitorIcon", ...
    window->setAttribute(Qt::WA_DeleteOnClose, false);
    window->installEventFilter(this);
    const bool eventFile = child->childKind() == ChildKind::EventFile;
    children_[window] = std::move(child);
    if (eventFile)
        placeNewEventWindow(window);
    return window;
}

void MainFrame::placeNewEventWindow(QMdiSubWindow* window)
{
    // One step further for each window open in the area (the Units window
    // among them), so that no title bar hides another.
    int others = 0;
    for (const auto& [w, c] : children_)
        if (w != window && !w->isMinimized() && !w->isHidden())
            ++others;
    const QSize area = mdi_->viewport()->size();
    const int step = window->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, window) + 4;
    // The list's width, and about half the area's height (at least the
    // list's own eight lines).
    QSize size = window->sizeHint();
    size.setHeight(std::max(size.height(), area.height() * 11 / 20));
    size = size.boundedTo(area);
    const int room = std::max(1, std::min(area.width() - size.width(), area.height() - size.height()) / step + 1);
    const int offset = (others % room) * step;
    window->setGeometry(offset, offset, size.width(), size.height());
}

FrameChild* MainFrame::activeChild() const
{
    QMdiSubWindow* window = mdi_->currentSubWindow();
    const auto it = children_.find(window);
    return it == children_.end() ? nullptr : it->second.get();
}

FrameChild* MainFrame::child(ChildKind kind) const
{
    for (const auto& [window, c] : children_)
        if (c->childKind() == kind)
            return c.get();
    return nullptr;
}

std::vector<FrameChild*> MainFrame::children() const
{
    std::vector<FrameChild*> out;
    for (QMdiSubWindow* window : mdi_->subWindowList(QMdiArea::CreationOrder)) {
        const auto it = children_.find(window);
        if (it != children_.end())
            out.push_back(it->second.get());
    }
    return out;
}

QMdiSubWindow* MainFrame::subWindowOf(const FrameChild* child) const
{
    for (const auto& [window, c] : children_)
        if (c.get() == child)
            return window;
    return nullptr;
}

void MainFrame::keepActiveChild()
{
    // Once the area is usable again (and the window manager has given the
    // frame back its focus), the child that was active is again.
    QMetaObject::invokeMethod(
        this,
        [this] {
            QPointer<QMdiSubWindow> keep = lastActive_;
            if (!keep || !mdi_->isEnabled() || !children_.count(keep))
                return;
            if (mdi_->activeSubWindow() != keep)
                mdi_->setActiveSubWindow(keep);
            if (QWidget* content = keep->widget(); content && isActiveWindow())
                content->setFocus(Qt::OtherFocusReason);
        },
        Qt::QueuedConnection);
}

bool MainFrame::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == mdi_) {
        if (event->type() == QEvent::EnabledChange && mdi_->isEnabled())
            keepActiveChild();
        if (event->type() == QEvent::WindowActivate && lastActive_ && mdi_->activeSubWindow() != lastActive_)
            keepActiveChild();
        return QMainWindow::eventFilter(watched, event);
    }
    auto* window = qobject_cast<QMdiSubWindow*>(watched);
    if (window && (event->type() == QEvent::Move || event->type() == QEvent::Resize)) {
        // Remember the restored rectangle for the placement written at exit.
        if (!window->isMinimized() && !window->isMaximized() && window->isVisible())
            window->setProperty(kNormalGeometry, window->geometry());
    }
    if (window && event->type() == QEvent::Close) {
        // The system menu's Close is the Close command for that window.
        const auto it = children_.find(window);
        if (it != children_.end()) {
            event->ignore();
            if (closeCommandAction(it->second->childKind()) == ChildAction::Minimize)
                window->showMinimized();
            else if (it->second->queryClose())
                // The system menu's Close also records the window's layout.
                QMetaObject::invokeMethod(
                    this, [this, window] { closeChild(window, true); }, Qt::QueuedConnection);
            return true;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

bool MainFrame::closeChild(QMdiSubWindow* window, bool savePlacement)
{
    const auto it = children_.find(window);
    if (it == children_.end())
        return false;
    if (savePlacement)
        it->second->savePlacement(window, config_);
    if (window->isMaximized())
        window->showNormal();
    std::unique_ptr<FrameChild> child = std::move(it->second);
    children_.erase(it);
    window->removeEventFilter(this);
    child.reset();
    mdi_->removeSubWindow(window);
    delete window;
    if (mdi_->subWindowList().isEmpty())
        installMenu(MenuKind::Frame);
    return true;
}

void MainFrame::closeActiveChild()
{
    QMdiSubWindow* window = mdi_->currentSubWindow();
    FrameChild* c = activeChild();
    if (!c)
        return;
    if (closeCommandAction(c->childKind()) == ChildAction::Minimize) {
        window->showMinimized();
        return;
    }
    if (c->queryClose())
        closeChild(window, false);
}

void MainFrame::arrangeIcons()
{
    // Minimized children in a row along the bottom of the client area.
    int x = 0;
    for (QMdiSubWindow* w : mdi_->subWindowList(QMdiArea::CreationOrder)) {
        if (!w->isMinimized())
            continue;
        const QSize s = w->size();
        w->move(x, mdi_->viewport()->height() - s.height());
        x += s.width();
        // A sub-window keeps the look of its title bar from its last
        // resize: one minimized before the frame had its size and style
        // would go on showing another window's title and icon.
        QResizeEvent same(s, s);
        QCoreApplication::sendEvent(w, &same);
        w->update();
    }
}

bool MainFrame::closeWalk(CloseWalk walk)
{
    if (refusalStopsWalk(walk)) {
        // Every window is asked before any is destroyed: a refusal keeps
        // the program running with all its windows, the Current one too.
        for (FrameChild* c : children())
            if (closeWalkAction(walk, c->childKind()) == ChildAction::AskAndClose && !c->queryClose())
                return false;
        for (FrameChild* c : children())
            if (closeWalkAction(walk, c->childKind()) == ChildAction::AskAndClose)
                closeChild(subWindowOf(c), true);
        return true;
    }
    for (FrameChild* c : children()) {
        QMdiSubWindow* window = subWindowOf(c);
        switch (closeWalkAction(walk, c->childKind())) {
        case ChildAction::LeaveAlone: break;
        case ChildAction::Minimize: window->showMinimized(); break;
        case ChildAction::AskAndClose:
            if (c->queryClose())
                closeChild(window, true);
            else if (refusalStopsWalk(walk))
                return false;
            break;
        }
    }
    return true;
}

// --- Commands ---------------------------------------------------------------

void MainFrame::command(int id)
{
    // While the link waits for the CP290, commands are swallowed.
    if (!link_->idle())
        return;
    const auto which = frameCommandFor(id);
    if (!which) {
        if (FrameChild* c = activeChild())
            c->command(id);
        return;
    }
    using F = FrameCommand;
    switch (*which) {
    case F::HelpContents: platform::helpViewer().showContents(); break;
    case F::HelpSearch: platform::helpViewer().showSearch(); break;
    case F::HelpOnHelp: platform::helpViewer().showHelpOnHelp(); break;
    case F::ExitNoSave: exitWithoutSaving(); break;
    case F::About: showAboutDialog(this); break;
    case F::Exit: close(); break;
    case F::Close: closeActiveChild(); break;
    case F::NewEventWindow: newEventWindow({}, EventWindowRole::New); break;
    case F::OpenEventFile: openEventFileCommand(); break;
    case F::PrintSetup: printSettings_->setup(this); break;
    case F::SelectComPort: selectComPort(*link_, config_, *this, comPortOfCommand(id)); break;
    case F::Demo: selectDemo(*link_, config_, *this); break;
    case F::Clock: clockCommand(); break;
    case F::BaseHouseCode: baseHouseCodeCommand(); break;
    case F::TestCp290: testCp290(*link_); break;
    case F::SelectPlixPort: selectPlix(plixPortOfCommand(id)); break;
    case F::AutoDownload:
        if (factories_.autoDownloadDialog)
            factories_.autoDownloadDialog(*context_, this);
        else
            DoAutoDlg(this, config_);
        break;
    case F::NoPlix: noPlix(); break;
    case F::Cascade: mdi_->cascadeSubWindows(); break;
    case F::Tile: mdi_->tileSubWindows(); break;
    case F::ArrangeIcons: arrangeIcons(); break;
    case F::CloseAll: closeWalk(CloseWalk::CloseAll); break;
    case F::CloseAllEventWindows: closeWalk(CloseWalk::CloseAllEventWindows); break;
    case F::Use3D: toggle3D(); break;
    case F::ActivateChild: {
        const auto windows = mdi_->subWindowList(QMdiArea::CreationOrder);
        const int n = id - cmd::FirstChildWindow;
        if (n >= 0 && n < windows.size()) {
            if (windows[n]->isMinimized())
                windows[n]->showNormal();
            mdi_->setActiveSubWindow(windows[n]);
        }
        break;
    }
    }
}

void MainFrame::exitWithoutSaving()
{
    if (!confirmLoss(kExitNoSaveText, kExitNoSaveCaption))
        return;
    saveOnExit_ = false;
    askChildrenOnExit_ = false;
    close();
}

void MainFrame::clockCommand()
{
    if (link_->portOpen()) {
        link_->setClockDialogFlag(true);
        link_->setRequester(nullptr);
        link_->requestStatus();
    } else {
        openClockDialog(this, *link_);
    }
}

void MainFrame::baseHouseCodeCommand()
{
    const int house = chooseHouseCode(this, HouseCodeForm::Change, link_->baseHouse());
    if (house < 0)
        return;
    changeBaseHouseCode(*link_, config_, house, [this] {
        if (factories_.clearCurrentEvents)
            factories_.clearCurrentEvents(*context_);
    });
}

void MainFrame::selectPlix(int port)
{
    // The driver keeps the selection: it ignores the port already selected
    // and drops one whose board was not found, which may then be chosen again.
    plix_->select(port);
}

void MainFrame::noPlix()
{
    plix_->select(-1);
}

void MainFrame::toggle3D()
{
    if (use3D_) {
        use3D_ = false;
        platform::applyControls3D(false);
        config_.noteWrite(WritePrivateProfileInt(config_, szSec_options, KEY_USE3D, 0));
    } else {
        if (platform::buttonFacesWhite() && showMessage(kWhiteButtonsText, kWhiteButtonsCaption, MsgIcon::Question,
                                                        MsgButtons::YesNo) != MsgAnswer::Yes)
            return;
        use3D_ = true;
        config_.noteWrite(WritePrivateProfileInt(config_, szSec_options, KEY_USE3D, 1));
        platform::applyControls3D(true);
    }
    setCheckEverywhere(cmd::Use3D, use3D_);
}

void MainFrame::newEventWindow(const std::string& path, EventWindowRole role)
{
    if (!factories_.eventFile)
        return;
    if (auto window = factories_.eventFile(*context_, path, role)) {
        QMdiSubWindow* sub = addChild(std::move(window));
        sub->show();
        mdi_->setActiveSubWindow(sub);
    }
}

void MainFrame::openEventFileCommand()
{
    std::string name;
    bool exists = true;
    platform::FileStatus status;
    if (platform::chooseOpenFile(this, platform::FileKind::Event, platform::kAllowReadOnly, name, true, exists, status,
                                 config_))
        newEventWindow(status.path, EventWindowRole::Open);
}

void MainFrame::UM_REFRESH()
{
    for (FrameChild* c : children())
        if (c->childKind() != ChildKind::Units && c->childKind() != ChildKind::Monitor)
            c->refresh();
}

// --- Unit drag --------------------------------------------------------------

void MainFrame::beginUnitDrag(int unitIndex)
{
    dragUnit_ = unitIndex;
    dragMoved_ = false;
    grabMouse();
}

void MainFrame::mouseMoveEvent(QMouseEvent* event)
{
    if (dragging()) {
        if (!dragMoved_) {
            static const QCursor dragCursor(QPixmap(QStringLiteral(":/cursors/MODULE_CUR.png")), 1, 1);
            QGuiApplication::setOverrideCursor(dragCursor);
        }
        dragMoved_ = true;
        return;
    }
    QMainWindow::mouseMoveEvent(event);
}

void MainFrame::mouseReleaseEvent(QMouseEvent* event)
{
    if (dragging() && event->button() == Qt::LeftButton) {
        endUnitDrag(event->globalPosition().toPoint(), dragMoved_);
        return;
    }
    QMainWindow::mouseReleaseEvent(event);
}

void MainFrame::endUnitDrag(QPoint globalPoint, bool moved)
{
    const int unit = dragUnit_;
    dragUnit_ = -1;
    releaseMouse();
    if (dragMoved_)
        QGuiApplication::restoreOverrideCursor();
    dragMoved_ = false;
    if (!moved)
        return;
    QWidget* target = QApplication::widgetAt(globalPoint);
    for (FrameChild* c : children()) {
        QWidget* w = c->widget();
        if (target && (target == w || w->isAncestorOf(target))) {
            c->unitDrop(unit, w->mapFromGlobal(globalPoint));
            return;
        }
    }
    // The frame's own area, or outside every child.
    beep();
}

// --- The PLIX board ---------------------------------------------------------

bool MainFrame::plixActive() const
{
    return plix_->plixActive();
}

int MainFrame::plixPort() const
{
    return plix_->selection().value_or(-1);
}

void MainFrame::plixReport(long frame)
{
    QMetaObject::invokeMethod(
        this,
        [this, frame] {
            if (FrameChild* monitor = child(ChildKind::Monitor))
                monitor->plixFrame(frame);
        },
        Qt::QueuedConnection);
}

// --- Start-up ---------------------------------------------------------------

bool MainFrame::startUp(const StartupOptions& options)
{
    startupDirectory_ = options.startupDirectory;
    menusFollowActive_ = false;
    if (!placed_)
        applyMainPlacement();
    // An X10.INI that is there but cannot be read would otherwise look like
    // a first start: said once, before anything is read from it.
    config_.reportReadProblem();

    workspace_.openAtStartup(config_, startupDirectory_);
    const IconSources sources = qtIconSources(platform::iconFileImage);
    if (!LoadIconTypes(iconTypes_, config_, sources)) {
        menusFollowActive_ = true;
        return false;
    }
    GetUnits(units_, iconTypes_, config_, makeUnitFont(unitQFont()), IconMetrics{});
    if (config_.readInt(szSec_options, KEY_FirstTime, 0) == 0)
        config_.noteWrite(WritePrivateProfileInt(config_, szSec_options, KEY_FirstTime, 1));

    const std::optional<int> port = configuredComPort(config_);
    if (!port)
        showMessage(kDemoModeText, kInitializationCaption, MsgIcon::Exclamation);
    const std::optional<int> plix = configuredPlixPort(config_);

    createPermanentChildren();

    link_->endWait();
    link_->setBaseHouse(configuredBaseHouse(config_));
    saveOnExit_ = true;

    setCheckEverywhere(cmd::NoPlix, true);
    plix_->startFromConfiguration(plix);
    openConfiguredPort(*link_, *this, port);
    // With a broker in [MQTT] the units are on the bus while LUMORA runs.
    bridge_ = makeBridgeWiring(*this);

    handleCommandLine(options.commandLineFile);
    QMdiSubWindow* fromCommandLine = nullptr;
    if (FrameChild* active = activeChild(); active && active->childKind() == ChildKind::EventFile)
        fromCommandLine = mdi_->currentSubWindow();
    // Windows whose unsaved changes a signal kept in recovery files come
    // back in front, as a file named on the command line does; before the
    // windows of the workspace, which then skip a file already open.
    if (saveOnExit_ && factories_.recoveredWindows)
        for (auto& window : factories_.recoveredWindows(*context_)) {
            QMdiSubWindow* sub = addChild(std::move(window));
            sub->show();
            fromCommandLine = sub;
        }
    reopenWorkspaceWindows();

    if (link_->portOpen()) {
        link_->setClockDialogFlag(false);
        link_->setRequester(nullptr);
        link_->requestStatus();
    }
    decide3D();
    // Last, after the style of 3-D controls was applied (that hands the
    // keyboard focus to the minimized windows): the Units window is the one
    // to work in, unless the command line opened an event file. The window
    // takes the focus too, or the minimized one that has it (Monitor or
    // Current) becomes active again as soon as the frame is activated.
    QMdiSubWindow* chosen = fromCommandLine ? fromCommandLine : subWindowOf(child(ChildKind::Units));
    if (chosen) {
        mdi_->setActiveSubWindow(chosen);
        if (QWidget* content = chosen->widget())
            content->setFocus(Qt::OtherFocusReason);
    }
    // The icons of the minimized windows (Monitor, Current) side by side
    // along the bottom, once the frame shows at its own size.
    QMetaObject::invokeMethod(
        this, [this] { arrangeIcons(); }, Qt::QueuedConnection);
    menusFollowActive_ = true;
    onSubWindowActivated(mdi_->currentSubWindow());
    startUpDone_ = true;
    return true;
}

void MainFrame::applyMainPlacement()
{
    placed_ = true;
    const Placement main = readPlacement(config_.readString(szSec_options, KEY_MainWindow), screenSize().width(),
                                         screenSize().height(), true);
    mainState_ = main.state;
    // Without a stored place: a comfortable size, centred on the screen's
    // free area, never larger than that area.
    QRect area(QPoint(0, 0), screenSize());
    if (QScreen* screen = QGuiApplication::primaryScreen())
        area = screen->availableGeometry();
    const QSize size = main.hasSize ? QSize(main.width, main.height) : QSize(960, 680).boundedTo(area.size() * 9 / 10);
    // The stored rectangle is the window's own (normal) geometry, without
    // the window manager's frame, as saveMainWindowPlacement writes it; it
    // goes back the same way (move() would place the frame there instead,
    // and every start would creep by the frame's title bar and border).
    const QPoint at =
        main.hasPosition ? QPoint(main.left, main.top) : area.center() - QPoint(size.width() / 2, size.height() / 2);
    setGeometry(QRect(at, size));
}

void MainFrame::showAsPlaced()
{
    // The placement is read before the window first shows, so that a stored
    // "M" starts it maximized.
    if (!placed_)
        applyMainPlacement();
    switch (mainState_) {
    case ShowState::Maximized: showMaximized(); break;
    case ShowState::Minimized: showMinimized(); break;
    case ShowState::Normal: show(); break;
    }
}

void MainFrame::applyChildPlacement(QMdiSubWindow* window, const char* key, bool minimizedWithoutSize)
{
    const QSize screen = screenSize();
    const Placement p = readPlacement(config_.readString(szSec_options, key), screen.width(), screen.height(), false);
    if (p.hasSize)
        window->resize(p.width, p.height);
    if (p.hasPosition)
        window->move(p.left, p.top);
    window->setProperty(kNormalGeometry, window->geometry());
    if (p.state == ShowState::Minimized || (minimizedWithoutSize && !p.hasSize))
        window->showMinimized();
    else
        window->show();
}

void MainFrame::createPermanentChildren()
{
    QMdiSubWindow* unitsWindow = addChild(makeUnitsWindow(*context_));
    unitsWindow->resize(560, 300);
    if (children_[unitsWindow]->restorePlacement())
        unitsWindow->show();
    else
        applyChildPlacement(unitsWindow, KEY_UnitsWindow, false);

    QMdiSubWindow* monitorWindow = addChild(makeMonitorWindow(*context_));
    if (children_[monitorWindow]->restorePlacement())
        return;
    // Without a stored size: 76 characters and 11 lines of the label font.
    const QFontMetrics fm(monitorWindow->widget()->font());
    QStyle* style = monitorWindow->style();
    const int border = style->pixelMetric(QStyle::PM_MdiSubWindowFrameWidth, nullptr, monitorWindow);
    monitorWindow->resize(style->pixelMetric(QStyle::PM_ScrollBarExtent) + 76 * fm.averageCharWidth() + 2 * border,
                          style->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, monitorWindow) +
                              11 * fm.lineSpacing() + 2 * border);
    applyChildPlacement(monitorWindow, KEY_MonitorWindow, true);
}

void MainFrame::handleCommandLine(const char* raw)
{
    CommandLineFile file = parseCommandLineFile(raw);
    autoDownload_ = file.autoDownload;
    if (!file.path.empty()) {
        std::error_code ec;
        file.path = resolveCommandLinePath(file.path, startupDirectory_, std::filesystem::current_path(ec)).string();
    }
    if (!file.path.empty()) {
        if (const auto problem = commandLineFileProblem(file.path)) {
            showMessage(*problem, kOpenInitialCaption, MsgIcon::Exclamation);
            file.path.clear();
        }
    }
    // The current-events window: always created minimized.
    if (factories_.current) {
        if (auto current = factories_.current(*context_)) {
            QMdiSubWindow* window = addChild(std::move(current));
            applyChildPlacement(window, KEY_CurrentWindow, false);
            window->showMinimized();
        }
    }
    bool commandList = false;
    if (!file.path.empty() && factories_.eventFile) {
        const EventWindowRole role = file.autoDownload ? EventWindowRole::AutoDownload : EventWindowRole::CommandLine;
        if (auto window = factories_.eventFile(*context_, file.path, role)) {
            FrameChild& opened = *window;
            QMdiSubWindow* sub = addChild(std::move(window));
            sub->show();
            mdi_->setActiveSubWindow(sub);
            if (role == EventWindowRole::CommandLine && link_->portOpen() && factories_.becameCommandList)
                commandList = factories_.becameCommandList(*context_, opened);
        }
    }
    if (commandList)
        saveOnExit_ = false;
    else
        workspace_.scan();
}

void MainFrame::reopenWorkspaceWindows()
{
    if (!factories_.eventFile)
        return;
    for (const WorkspaceWindow& w : workspace_.windows()) {
        bool open = false;
        for (FrameChild* c : children())
            if (auto existing = c->workspaceWindow(); existing && existing->path == w.path)
                open = true;
        if (open)
            continue;
        std::error_code ec;
        if (!std::filesystem::is_regular_file(w.path, ec)) {
            // After the Monitor's own clear screen, which it posted to itself
            // when it was made.
            const std::string note = "Event file " + w.path + " is gone; its window was not reopened";
            QMetaObject::invokeMethod(
                this,
                [this, note] {
                    if (FrameChild* monitor = child(ChildKind::Monitor))
                        monitor->monitorNote(note);
                },
                Qt::QueuedConnection);
            continue;
        }
        if (auto window = factories_.eventFile(*context_, w.path, EventWindowRole::Open)) {
            FrameChild& reopened = *window;
            QMdiSubWindow* sub = addChild(std::move(window));
            sub->show();
            reopened.placeFromWorkspace(w);
        }
    }
}

void MainFrame::decide3D()
{
    const int value = config_.readInt(szSec_options, KEY_USE3D, -1);
    use3D_ = decideUse3D(value, platform::buttonFacesWhite());
    platform::applyControls3D(use3D_);
    setCheckEverywhere(cmd::Use3D, use3D_);
}

// --- Exit -------------------------------------------------------------------

void MainFrame::saveMainWindowPlacement()
{
    ShowState state = ShowState::Normal;
    if (isMaximized())
        state = ShowState::Maximized;
    else if (isMinimized())
        state = ShowState::Minimized;
    const QRect r = normalGeometry().isValid() ? normalGeometry() : geometry();
    config_.noteWrite(config_.writeString(
        szSec_options, KEY_MainWindow,
        formatPlacement(state, Rect{r.left(), r.top(), r.left() + r.width(), r.top() + r.height()})));
}

void MainFrame::endWithoutQuestions()
{
    for (FrameChild* c : children())
        c->keepUnsavedChanges();
    askChildrenOnExit_ = false;
    close();
}

void MainFrame::closeEvent(QCloseEvent* event)
{
    // The window manager or a log-out gets past the input lock; a transfer
    // still reads its list and the port, so the close waits for its end.
    if (closeMustWait && closeMustWait()) {
        event->ignore();
        return;
    }
    // A print job draws from the windows' lists until it ends.
    if (platform::printJobRunning()) {
        event->ignore();
        return;
    }
    // The event-file windows, recorded before the exit walk closes them.
    std::vector<WorkspaceWindow> openWindows;
    for (FrameChild* c : children())
        if (auto w = c->workspaceWindow()) {
            w->placement = subWindowPlacement(subWindowOf(c));
            openWindows.push_back(std::move(*w));
        }
    if (askChildrenOnExit_ && !closeWalk(CloseWalk::Exit)) {
        event->ignore();
        return;
    }
    if (bridge_)
        bridge_->shutdown();
    link_->closePort();
    plix_->shutdown();
    if (saveOnExit_) {
        workspace_.setOpenWindows(std::move(openWindows));
        Workspace::ExitHooks hooks;
        hooks.savePlacements = [this] {
            for (FrameChild* c : children())
                c->savePlacement(subWindowOf(c), config_);
        };
        hooks.saveMainWindow = [this] { saveMainWindowPlacement(); };
        workspace_.saveAtExit(config_, startupDirectory_, hooks);
    }
    workspace_.close();
    event->accept();
    platform::closeHelp();
    QMetaObject::invokeMethod(qApp, &QCoreApplication::quit, Qt::QueuedConnection);
}

}  // namespace lumora
