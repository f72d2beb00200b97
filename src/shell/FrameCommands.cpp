#include "shell/FrameCommands.h"

#include "core/CommandIds.h"

namespace lumora {

MenuKind menuKindFor(ChildKind kind)
{
    switch (kind) {
    case ChildKind::Units: return MenuKind::Module;
    case ChildKind::Monitor: return MenuKind::Monitor;
    case ChildKind::Current: return MenuKind::Event;
    case ChildKind::EventFile: return MenuKind::EventFile;
    }
    return MenuKind::Frame;
}

std::optional<FrameCommand> frameCommandFor(int id)
{
    using F = FrameCommand;
    switch (id) {
    case cmd::HelpContents: return F::HelpContents;
    case cmd::HelpSearch: return F::HelpSearch;
    case cmd::HelpOnHelp: return F::HelpOnHelp;
    case cmd::ExitNoSave: return F::ExitNoSave;
    case cmd::About: return F::About;
    case cmd::Exit: return F::Exit;
    case cmd::Close: return F::Close;
    case cmd::NewEventWindow: return F::NewEventWindow;
    case cmd::OpenEventFile: return F::OpenEventFile;
    case cmd::PrintSetup: return F::PrintSetup;
    case cmd::Com1:
    case cmd::Com1 + 1:
    case cmd::Com1 + 2:
    case cmd::Com1 + 3: return F::SelectComPort;
    case cmd::Demo: return F::Demo;
    case cmd::Clock: return F::Clock;
    case cmd::BaseHouseCode: return F::BaseHouseCode;
    case cmd::TestCp290: return F::TestCp290;
    case cmd::Lpt1:
    case cmd::Lpt1 + 1:
    case cmd::Lpt1 + 2: return F::SelectPlixPort;
    case cmd::AutoDownload: return F::AutoDownload;
    case cmd::NoPlix: return F::NoPlix;
    case cmd::Cascade: return F::Cascade;
    case cmd::Tile: return F::Tile;
    case cmd::ArrangeIcons: return F::ArrangeIcons;
    case cmd::CloseAll: return F::CloseAll;
    case cmd::CloseAllEventWindows: return F::CloseAllEventWindows;
    case cmd::Use3D: return F::Use3D;
    default: break;
    }
    // The Window popup's list of open children.
    if (id >= cmd::FirstChildWindow && id < cmd::FirstChildWindow + 100)
        return F::ActivateChild;
    return std::nullopt;
}

int comPortOfCommand(int id)
{
    return id - cmd::Com1;
}
int plixPortOfCommand(int id)
{
    return id - cmd::Lpt1;
}

ChildAction closeWalkAction(CloseWalk walk, ChildKind kind)
{
    switch (walk) {
    case CloseWalk::CloseAll: return kind == ChildKind::EventFile ? ChildAction::AskAndClose : ChildAction::Minimize;
    case CloseWalk::CloseAllEventWindows:
        if (kind == ChildKind::Current)
            return ChildAction::Minimize;
        return kind == ChildKind::EventFile ? ChildAction::AskAndClose : ChildAction::LeaveAlone;
    case CloseWalk::Exit:
        return (kind == ChildKind::Units || kind == ChildKind::Monitor) ? ChildAction::LeaveAlone
                                                                        : ChildAction::AskAndClose;
    }
    return ChildAction::LeaveAlone;
}

ChildAction closeCommandAction(ChildKind kind)
{
    return kind == ChildKind::EventFile ? ChildAction::AskAndClose : ChildAction::Minimize;
}

bool refusalStopsWalk(CloseWalk walk)
{
    return walk == CloseWalk::Exit;
}

}  // namespace lumora
