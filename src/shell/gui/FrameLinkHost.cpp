/*
 * Ties the CP290 link to the frame's event loop. Answers and waiting reports are queued, so the
 * link's call returns before they are handled; an answer meant for the Monitor is queued a second
 * time as a report. Timeouts go straight to the requester.
 */
#include "shell/gui/FrameLinkHost.h"

#include "shell/gui/MainFrame.h"

namespace lumora {

FrameLinkHost::FrameLinkHost(MainFrame& frame) : frame_(frame)
{
    timer1_.setObjectName(QStringLiteral("timer1"));
    QObject::connect(&timer1_, &QTimer::timeout, &frame_, [this] { frame_.link().onTimer1(); });
    reconnect_.setObjectName(QStringLiteral("reconnect"));
    reconnect_.setInterval(2000);
    QObject::connect(&reconnect_, &QTimer::timeout, &frame_, [this] {
        // Stops once the device is no longer lost or reconnect() succeeds; otherwise the next look
        // follows 2000 ms later.
        if (!frame_.link().deviceLost() || frame_.link().reconnect())
            reconnect_.stop();
    });
}

FrameLinkHost::~FrameLinkHost()
{
    timer1_.stop();
    reconnect_.stop();
    lock_.setLocked(false);
}

void FrameLinkHost::startTimer1(int ms)
{
    timer1_.start(ms);
}
void FrameLinkHost::killTimer1()
{
    timer1_.stop();
}

void FrameLinkHost::postAnswer(long lParam)
{
    QMetaObject::invokeMethod(
        &frame_, [this, lParam] { onAnswer(lParam); }, Qt::QueuedConnection);
}

void FrameLinkHost::onAnswer(long lParam)
{
    if (frame_.link().handleAnswer(lParam) == AnswerRoute::ToMonitor)
        reportWaiting();
}

void FrameLinkHost::setBusy(bool busy)
{
    if (!busy && frame_.dragging())
        frame_.releaseMouse();
    lock_.setLocked(busy);
}

void FrameLinkHost::notifyRequesterTimeout(Requester& requester)
{
    for (Requester* r : extra_)
        if (r == &requester) {
            // Only addresses are compared until a match, so a requester already gone is never
            // called. Returning at once matters, since this call may remove r from extra_ and
            // invalidate the loop.
            r->linkTimeout();
            return;
        }
    for (FrameChild* c : frame_.children())
        if (c == &requester) {
            c->linkTimeout();
            return;
        }
}

void FrameLinkHost::reportWaiting()
{
    QMetaObject::invokeMethod(
        &frame_,
        [this] {
            // Looked up when the queued call runs, so a Monitor closed in the meantime is skipped.
            if (FrameChild* monitor = frame_.child(ChildKind::Monitor))
                monitor->cp290Report();
        },
        Qt::QueuedConnection);
}

}  // namespace lumora
