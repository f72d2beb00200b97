/*
 * Joins the PLIX link to the frame in both directions: the frame starts, selects, queues and shuts
 * down through PlixWiring, and the link calls back through PlixHost for timers, cursor, menus and
 * reports. Starting, selecting, shutting down and a timer 2 tick each end with a polling update,
 * made after the link has acted; queuing a command does not.
 */
#include "shell/gui/PlixWiring.h"

#include "shell/gui/FrameLinkHost.h"
#include "shell/gui/MainFrame.h"

#include "platform/ParportDevice.h"
#include "platform/ParportPolling.h"
#include "plix/PlixHost.h"
#include "plix/PlixLink.h"

#include <QGuiApplication>
#include <QTimer>

namespace lumora {

namespace {

class FramePlix : public PlixWiring, public PlixHost {
public:
    explicit FramePlix(MainFrame& frame)
        : frame_(frame), link_(*this, configuredPortOpener(frame.config()), steadyMillisecondClock(), &frame.config()),
          polling_(link_)
    {
        timer2_.setObjectName(QStringLiteral("timer2"));
        QObject::connect(&timer2_, &QTimer::timeout, &frame_, [this] {
            link_.onTimer2();
            polling_.update();
        });
    }
    // Shutdown runs in the body, while the timer, link and polling members still exist, so host
    // calls the link makes on its way out still find them.
    ~FramePlix() override { link_.shutdown(); }

    void startFromConfiguration(std::optional<int> port) override
    {
        link_.startFromConfiguration(port);
        polling_.update();
    }
    void select(int port) override
    {
        if (port < 0)
            link_.selectNoPlix();
        else
            link_.selectPlixPort(port);
        polling_.update();
    }
    // PlixSink: steps 1..16.
    void queue(int commandId, HouseCode house, UnitMask mask, int steps) override
    {
        link_.plixQueueCommand(commandId, house, mask, steps);
    }
    bool plixActive() const override { return link_.active(); }
    std::optional<int> selection() const override { return link_.selection(); }
    ParallelPort* port() const override { return link_.port(); }
    bool sendPending() const override { return link_.sendPending(); }
    void shutdown() override
    {
        link_.shutdown();
        polling_.update();
    }

    // PlixHost.
    void startTimer2(int ms) override { timer2_.start(ms); }
    void killTimer2() override { timer2_.stop(); }
    void stopTimer1() override { frame_.linkHost().killTimer1(); }
    void restartStatusTimeout() override
    {
        // Timer 1 starts again only while the CP290 link still waits for a status on an open port;
        // in any other state there is no such wait to time out.
        if (frame_.link().state() == LinkState::AwaitStatus && frame_.link().portOpen())
            frame_.linkHost().startTimer1(cp290wait::Status);
    }
    void postPlixReport(std::uint32_t lParam) override { frame_.plixReport(static_cast<long>(lParam)); }
    void setOpeningCursor(bool busy) override
    {
        // Qt stacks override cursors, so each true needs one matching false: two trues and one
        // false leave the wait cursor up.
        if (busy)
            QGuiApplication::setOverrideCursor(Qt::WaitCursor);
        else
            QGuiApplication::restoreOverrideCursor();
    }
    void setMenuCheck(int commandId, bool checked) override { frame_.setCheckEverywhere(commandId, checked); }
    void setBrightEnabled(bool) override {}
    void setPlixMenus(bool plixForm) override { frame_.setPlixMenus(plixForm); }
    // A Now event of a download went out through the board: the download
    // goes on as after an acknowledgement.
    void plixSendDone(bool sent) override
    {
        // In any other state a finished send must not move a download on. The handler may be
        // unset, and calling an empty std::function throws.
        if (frame_.link().state() == LinkState::DownloadPlixNow && onSendDone)
            onSendDone(sent);
    }

private:
    MainFrame& frame_;
    QTimer timer2_;
    PlixLink link_;
    ParportPolling polling_;
};

}  // namespace

std::unique_ptr<PlixWiring> makePlixWiring(MainFrame& frame)
{
    return std::make_unique<FramePlix>(frame);
}

}  // namespace lumora
