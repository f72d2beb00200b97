// How the Monitor reads CP290 reports from the link: through the link's
// report reader (the port, or the emulated report when the port handle is
// the demo value 0x8000), and with a look at the queue after each report.
#pragma once

namespace lumora {

class Cp290Link;
class MonitorModel;

// After each report read the link's receive dispatcher runs again: when a
// second report came in the same piece as the first, no new notification
// would ever tell of it. The rest of a report read in part is only read
// while the link is idle, so that an answer the link awaits is not taken.
void connectMonitorToLink(MonitorModel& monitor, Cp290Link& link);

}  // namespace lumora
