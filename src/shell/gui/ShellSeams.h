// The places where other subsystems plug their windows and dialogs into
// the frame. Each is a small factory or call; an empty one leaves the
// frame's own fallback (a plain window of the right kind and title, or
// nothing) in its place.
#pragma once

#include "core/X10.h"
#include "shell/gui/FrameChild.h"

#include <functional>
#include <memory>
#include <string>

class QWidget;

namespace lumora {

class ConfigStore;
class Cp290Link;
class IconTypeList;
class MainFrame;
class UnitStateTable;
class UnitTable;

// The program-wide objects the windows share, created once by the shell.
struct ShellContext {
    ConfigStore& config;
    Cp290Link& link;
    UnitTable& units;
    IconTypeList& iconTypes;
    UnitStateTable& unitStates;
    MainFrame& frame;
};

// How an event-file window comes to be.
enum class EventWindowRole { New, Open, CommandLine, AutoDownload };

struct ChildFactories {
    std::function<std::unique_ptr<FrameChild>(ShellContext&)> units;
    std::function<std::unique_ptr<FrameChild>(ShellContext&)> monitor;
    // The current-events window; it also reads the event options and asks
    // whether an automatic download is due.
    std::function<std::unique_ptr<FrameChild>(ShellContext&)> current;
    // An event-file window: path empty for "Untitled". Null when the file
    // could not be read (the window reported it).
    std::function<std::unique_ptr<FrameChild>(ShellContext&, const std::string& path, EventWindowRole role)>
        eventFile;
    // After the command-line window was opened: true when its list turned
    // out to be a command list (sent at once; no configuration is saved).
    std::function<bool(ShellContext&, FrameChild& window)> becameCommandList;
    // Base HouseCode: empty all 128 records of the Current list and redraw.
    std::function<void(ShellContext&)> clearCurrentEvents;
    // "&AutoDownload...".
    std::function<void(ShellContext&, QWidget* owner)> autoDownloadDialog;
    // PLIX port 0..2 chosen, or -1 for none; the board's own detection puts
    // the check mark on its item when it finds the board.
    std::function<void(ShellContext&, int port)> selectPlixPort;
    // Bright steps straight to the PLIX board.
    std::function<void(ShellContext&, int commandId, HouseCode house, UnitMask mask, int steps)> plixQueueCommand;
    // Start-up: load icon types and units. False: the program cannot start.
    std::function<bool(ShellContext&)> loadUnits;
};

}  // namespace lumora
