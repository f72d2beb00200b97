/*
 * Hooks three monitor callbacks to the link, which they capture by reference, so it must outlive
 * their use.
 */
#include "monitor/MonitorLinkWiring.h"

#include "cp290/Cp290Link.h"
#include "monitor/MonitorModel.h"

namespace lumora {

void connectMonitorToLink(MonitorModel& monitor, Cp290Link& link)
{
    monitor.setReportSource([&link] { return link.reportByte(); });
    monitor.setAfterReport([&link] { link.onReceive(); });
    monitor.setReportReadable([&link] { return link.idle(); });
}

}  // namespace lumora
