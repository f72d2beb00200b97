// The CP290 link's host inside the frame: window timer 1, the answer message
// posted to the frame (WM_USER, wParam 0), the program-wide input lock with
// the hourglass, and the hand-on of timeouts and reports to the children.
#pragma once

#include "cp290/Cp290Link.h"
#include "platform/InputLock.h"

#include <QTimer>

#include <vector>

namespace lumora {

class MainFrame;

class FrameLinkHost : public LinkHost {
public:
    explicit FrameLinkHost(MainFrame& frame);
    ~FrameLinkHost() override;

    void startTimer1(int ms) override;
    void killTimer1() override;
    void postAnswer(long lParam) override;
    void setBusy(bool busy) override;
    // Only a window that is still open hears of it.
    void notifyRequesterTimeout(Requester& requester) override;
    void reportWaiting() override;

    bool timer1Active() const { return timer1_.isActive(); }
    bool inputLocked() const { return lock_.locked(); }
    platform::InputLock& inputLock() { return lock_; }

    // A requester that is no window (a transfer): it hears of timeouts
    // while it is registered.
    void addRequester(Requester* requester) { extra_.push_back(requester); }
    void removeRequester(Requester* requester) { std::erase(extra_, requester); }

    // While the CP290's device is lost: every 2 s a look for it, until
    // Cp290Link::reconnect() finds it.
    void startReconnecting() { reconnect_.start(); }
    bool reconnecting() const { return reconnect_.isActive(); }

private:
    void onAnswer(long lParam);

    MainFrame& frame_;
    QTimer timer1_;
    QTimer reconnect_;
    platform::InputLock lock_;
    std::vector<Requester*> extra_;
};

}  // namespace lumora
