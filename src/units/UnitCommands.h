// The Direct and AllUnits command table of the Units window:
// which house and mask each entry names, what it hands to the link, which
// entries the PLIX form greys, and the checks and questions before sending.
#pragma once

#include "core/CommandIds.h"
#include "core/X10.h"
#include "units/UnitState.h"
#include "units/UnitTable.h"

#include <optional>
#include <vector>

namespace lumora {

// How an entry reaches the link.
enum class CommandRoute {
    UnitCommand,    // sendUnitCommand with the passed-on id (PLIX or CP290)
    DirectCommand,  // sendDirectCommand with its own function and time-out
    PlixBright,     // plixQueueCommand with PLIX; a beep without it
};
enum class CommandHouse { CurrentUnit, Base, Any };
enum class CommandMask { CurrentUnit, Lamps, AllUnits };

struct DirectEntry {
    int menuId;
    CommandHouse house;
    CommandMask mask;
    CommandRoute route;
    int passedId;   // for UnitCommand and PlixBright
    int function;   // CP290 function number
    int level;      // 0..15
    int timeoutMs;  // CP290 wait
    int plixSteps;  // steps the PLIX board sends; 0 = greyed with PLIX
};

// The table row of a Direct or AllUnits menu id, or nullopt for other ids.
std::optional<DirectEntry> directEntry(int menuId);

// What the Units window needs from the link side; the window adds itself
// as requester.
class UnitCommandPort {
public:
    virtual ~UnitCommandPort() = default;
    virtual void sendUnitCommand(int commandId, HouseCode house, UnitMask mask, int level) = 0;
    virtual void sendDirectCommand(int function, HouseCode house, UnitMask mask, int level, int timeoutMs) = 0;
    virtual void plixQueueCommand(int commandId, HouseCode house, UnitMask mask, int steps) = 0;
    virtual bool plixActive() const = 0;
    virtual HouseCode baseHouseCode() const = 0;
    // 0..15, or -2 when the user cancelled.
    virtual int chooseAnyHouseCode() = 0;
};

enum class CommandOutcome {
    NotDirect,  // the id is no Direct or AllUnits entry
    Sent,
    Cancelled,  // house code dialog or confirmation cancelled
    Refused,    // nothing to send: no unit, no lamps, greyed entry
    Beeped,     // Bright without PLIX
};

// Carries out one Direct or AllUnits entry, with its checks, questions and
// CommandedLevel effects.
CommandOutcome runDirectCommand(int menuId, UnitTable& table, UnitCommandPort& port);

// Ids the PLIX form greys (and the CP290 form enables) in AllUnits; the two
// All Lamps Dim popups are greyed with them.
const std::vector<int>& plixGreyedAllUnitsIds();

// The command for a double-click or Enter on the current unit: Off when it
// is on or fully dimmed, else On; nullopt without units.
std::optional<int> toggleCommand(const UnitTable& table, const UnitStateTable& states);

}  // namespace lumora
