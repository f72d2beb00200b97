// The Interface menu's serial-port, demo, base house code and self-test
// commands over the link and "X10.INI", with the check marks kept through a
// small menu interface so that the rules are tested without windows.
#pragma once

#include "core/ConfigStore.h"
#include "core/X10.h"
#include "cp290/Cp290Link.h"

#include <functional>
#include <optional>

namespace lumora {

// Check marks and greyed items by command id in every menu at once.
class MenuMarks {
public:
    virtual ~MenuMarks() = default;
    virtual void setCheckEverywhere(int id, bool checked) = 0;
    virtual void setEnabledEverywhere(int id, bool enabled) = 0;
};

// Start-up: open the configured port; the check mark goes on its item, or
// on "&Demo" when none is open. A failed port stays in the configuration.
void openConfiguredPort(Cp290Link& link, MenuMarks& marks, std::optional<int> configuredPort);

// COM1:..COM4: (index 0..3). Success asks the CP290 for its status; failure
// falls back to demo mode and removes "Port".
void selectComPort(Cp290Link& link, ConfigStore& config, MenuMarks& marks, int index);
// "&Demo": close the port and remove "Port".
void selectDemo(Cp290Link& link, ConfigStore& config, MenuMarks& marks);

// Base HouseCode after the house was chosen: the erase warning, then (on
// OK) the current events cleared, the new base house in the link and in
// "Base", and with a port open the frame sent and acknowledged.
// Returns true when the change was made.
bool changeBaseHouseCode(Cp290Link& link, ConfigStore& config, HouseCode house,
                         const std::function<void()>& clearCurrentEvents);

// The device of the open port went away: the check mark moves from its
// port to "&Demo" for the rest of the loss; "Port" stays as it is.
void markDeviceLost(Cp290Link& link, MenuMarks& marks);
// It came back (Cp290Link::reconnect): the check mark returns to its port
// and the CP290 is asked for its status, as after a port change.
void deviceReturned(Cp290Link& link, MenuMarks& marks);

// "&Test CP290": the warning, then the self-test, or in demo mode only
// the passed message; with the device lost, the failure of a command that
// reached no device.
void testCp290(Cp290Link& link);

}  // namespace lumora
