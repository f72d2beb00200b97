// What the PLIX driver needs from the program around it: the main window's
// timers, its menus, the posted reports and the hand-back to a running
// download. Every function has an empty default so that a host without
// windows (tests, lumoractl, benchmarks) overrides only what it uses.
#pragma once

#include <cstdint>
#include <functional>

namespace lumora {

// A millisecond tick count that wraps at 2^32, like the old tick counter.
using MillisecondClock = std::function<std::uint32_t()>;
// The monotonic clock of this machine in that form.
MillisecondClock steadyMillisecondClock();

class PlixHost {
public:
    virtual ~PlixHost() = default;

    // Window timer 2 of the main window: runs PlixLink::onTimer2().
    virtual void startTimer2(int milliseconds) {}
    virtual void killTimer2() {}

    // Around the "Open PLIX" boxes: timer 1 (a pending CP290 timeout) is
    // stopped before the box and, when the CP290 status answer is still
    // awaited with a port open, started again for 4000 ms afterwards.
    virtual void stopTimer1() {}
    virtual void restartStatusTimeout() {}

    // WM_USER with wParam 1 posted to the main window, which passes it on to
    // the Monitor: low word house * 256 + key, high word a step count.
    virtual void postPlixReport(std::uint32_t lParam) {}

    // Mouse captured by the main window and the hourglass (true) or the
    // arrow and the capture released (false) while the board is opened.
    virtual void setOpeningCursor(bool busy) {}

    // setCheckEverywhere for the Interface menu items 248..250 and 254.
    virtual void setMenuCheck(int commandId, bool checked) {}
    // The "&Bright" popup of the Units window's menu.
    virtual void setBrightEnabled(bool enabled) {}
    // setPlixMenus: the Units window's menu in its PLIX (true) or CP290 form.
    virtual void setPlixMenus(bool plixForm) {}

    // Called after each pending send was performed (sent is false when the
    // board stopped answering): when LinkState is DownloadPlixNow the host
    // sets DownloadAck and lets the download go on with downloadStep.
    virtual void plixSendDone(bool sent) {}
};

}  // namespace lumora
