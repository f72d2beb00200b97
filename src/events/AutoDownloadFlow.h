// LUMORA's side of the automatic download and of command-line event files:
// the start-up interval check, the windows waiting for the CP290's first
// answer, and what follows each download (the next waiting window, the
// "Auto download complete" question, or the exit after a command list).
// Windows are named by opaque handles; the program opens, downloads and
// closes them through Host.
#pragma once

#include "core/ConfigStore.h"

#include <deque>
#include <filesystem>
#include <functional>
#include <string>

namespace lumora {

class AutoDownloadFlow {
public:
    using Window = const void*;

    class Host {
    public:
        virtual ~Host() = default;
        // Opens the event file as the automatic-download window; the window
        // reports back through windowRead() once its file is read.
        virtual void openAutoDownloadWindow(const std::filesystem::path& file) = 0;
        // Activates the window and posts "&Download to CP-290" to it.
        virtual void downloadWindow(Window window) = 0;
        virtual void closeWindow(Window window) = 0;
        // Closes the frame (the program ends, with its exit confirmations).
        virtual void closeFrame() = 0;
    };

    AutoDownloadFlow(ConfigStore& config, Host& host) : config_(config), host_(host) {}

    bool automatic() const { return automatic_; }
    void setAutomatic(bool on) { automatic_ = on; }
    bool commandList() const { return commandList_; }
    Window pending() const { return pending_; }
    Window nextPending() const { return nextPending_; }

    // The interval check while the Current window is created; today is the
    // day of the year (0 = 1 January). Skipped when "AutoInterval" is 0,
    // "LastDownload" is absent or negative, or the run is already an
    // automatic one. May ask "Auto Download" and open the file.
    void checkDownloadDue(int today, const std::filesystem::path& dataDirectory);

    // Opening the automatic-download window: a missing file gives "Cannot
    // open event file for auto download." and clears the automatic flag.
    void openAutoDownloadFile(const std::filesystem::path& file);

    // A window of the automatic download has read its file. One that comes
    // while a transfer runs (busy: handed on by LUMWAKE during a download)
    // goes when that transfer has ended.
    void autoWindowRead(Window window, bool busy = false);
    // The command-line window has read its file: a command list (only Now
    // events, or none at all) when portOpen; true when it became one.
    bool commandLineWindowRead(Window window, bool onlyNowEvents, bool portOpen);

    // A file handed on by a later start that is to be sent (a command
    // list). It goes at once when nothing else is under way; while a
    // transfer runs (busy), or before the CP290 has first answered, or
    // while the run's own windows wait, it waits its turn and goes when the
    // transfer before it has ended. What ends the run (the exit after a
    // command list, the closing question) waits until these have gone.
    void forwardedDownload(Window window, bool busy);
    std::size_t waitingCount() const { return waiting_.size(); }

    // The CP290 answered the start-up status request.
    void startPendingDownload();
    // After a download's finish step.
    void afterDownload();
    // After every transfer's end (download, upload, timeout): the next
    // handed-on file, if one waits.
    void transferEnded();
    // "Stop Download": a stopped command list does not end the program, and
    // nothing that waited goes after it.
    void stopPressed()
    {
        commandList_ = false;
        waiting_.clear();
    }
    // A window that goes away is no longer waited for.
    void windowGone(Window window);

private:
    void makePending(Window window, bool busy);

    ConfigStore& config_;
    Host& host_;
    bool automatic_ = false;
    bool commandList_ = false;
    bool statusArrived_ = false;
    Window pending_ = nullptr;
    Window nextPending_ = nullptr;
    std::deque<Window> waiting_;  // handed-on files, in the order they came
};

}  // namespace lumora
