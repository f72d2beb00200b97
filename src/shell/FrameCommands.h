// The main window's command table and the rules for its child windows that
// need no window to decide: which ids the frame handles itself, what Close,
// Close All and the exit do to each kind of child, and which menu a child
// kind shows.
#pragma once

#include "core/MenuResources.h"

#include <optional>

namespace lumora {

// The four kinds of MDI children: the Units, Monitor and Current windows
// live for the whole run; event-file windows come and go.
enum class ChildKind { Units, Monitor, Current, EventFile };

MenuKind menuKindFor(ChildKind kind);

enum class FrameCommand {
    HelpContents,
    HelpSearch,
    HelpOnHelp,
    ExitNoSave,
    About,
    Exit,
    Close,
    NewEventWindow,
    OpenEventFile,
    PrintSetup,
    SelectComPort,
    Demo,
    Clock,
    BaseHouseCode,
    TestCp290,
    SelectPlixPort,
    AutoDownload,
    NoPlix,
    Cascade,
    Tile,
    ArrangeIcons,
    CloseAll,
    CloseAllEventWindows,
    Use3D,
    ActivateChild,
};

// nullopt: not the frame's; the id goes to the active child window.
std::optional<FrameCommand> frameCommandFor(int id);
// 240..243 give 0..3, 248..250 give 0..2.
int comPortOfCommand(int id);
int plixPortOfCommand(int id);

// What a walk over the children does to one child.
enum class CloseWalk {
    CloseAll,              // Close All (353)
    CloseAllEventWindows,  // Close All Event Windows (356)
    Exit,                  // closing the main window
};
enum class ChildAction { Minimize, LeaveAlone, AskAndClose };
ChildAction closeWalkAction(CloseWalk walk, ChildKind kind);
// Close (202) on the active child: the permanent windows are only minimized.
ChildAction closeCommandAction(ChildKind kind);
// In the exit walk the first refusal stops the walk; in the menu walks the
// walk goes on past a refusing window.
bool refusalStopsWalk(CloseWalk walk);

}  // namespace lumora
