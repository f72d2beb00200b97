// The frame window as far as the Monitor sees it, for widget tests.
#pragma once

#include "cp290/Cp290Link.h"
#include "monitor/gui/MonitorWindow.h"

#include <QApplication>

namespace lumora::testing {

// The frame as far as the Monitor sees it: answers of the link are handled
// by LinkState, and a report goes on to the Monitor as a posted call.
class Frame : public LinkHost {
public:
    void startTimer1(int) override {}
    void killTimer1() override {}
    void postAnswer(long lParam) override
    {
        QMetaObject::invokeMethod(
            qApp,
            [this, lParam] {
                if (link && link->handleAnswer(lParam) == AnswerRoute::ToMonitor && monitor)
                    QMetaObject::invokeMethod(monitor, "onCp290Report", Qt::QueuedConnection);
            },
            Qt::QueuedConnection);
    }
    void setBusy(bool) override {}
    void notifyRequesterTimeout(Requester&) override {}
    Cp290Link* link = nullptr;
    MonitorWindow* monitor = nullptr;
};

}  // namespace lumora::testing
