/*
 * Turns a menu id into a command for the link. directEntry() supplies a row, from the fixed table
 * or computed for the dim and bright runs, and runDirectCommand() resolves its house and mask,
 * asks the user where needed, records the commanded level and calls one method of the port. The
 * PLIX step count in a row doubles as a switch: zero means the entry is not available while PLIX
 * is active. toggleCommand() only picks an id and sends nothing.
 */
#include "units/UnitCommands.h"

#include "core/Messages.h"
#include "units/UnitState.h"

namespace lumora {

namespace {

using H = CommandHouse;
using M = CommandMask;
using R = CommandRoute;

// menu id, house, mask, route, passed id, function, level, time-out, PLIX steps.
constexpr DirectEntry kFixedEntries[] = {
    {cmd::On, H::CurrentUnit, M::CurrentUnit, R::UnitCommand, cmd::On, 2, 0, 2000, 1},
    {cmd::Off, H::CurrentUnit, M::CurrentUnit, R::UnitCommand, cmd::Off, 3, 0, 2000, 1},
    {cmd::Fade, H::CurrentUnit, M::CurrentUnit, R::UnitCommand, cmd::Fade, 4, 0, 10000, 1},
    {cmd::Up, H::CurrentUnit, M::CurrentUnit, R::UnitCommand, cmd::Up, 6, 0, 10000, 0},
    {cmd::AllLampsOnBase, H::Base, M::Lamps, R::UnitCommand, cmd::AllUnitsOnBase, 2, 0, 10000, 1},
    {cmd::AllLampsOnAny, H::Any, M::Lamps, R::UnitCommand, cmd::AllUnitsOnBase, 2, 0, 10000, 1},
    {cmd::AllLampsOffBase, H::Base, M::Lamps, R::UnitCommand, cmd::AllUnitsOffBase, 3, 0, 10000, 0},
    {cmd::AllLampsOffAny, H::Any, M::Lamps, R::UnitCommand, cmd::AllUnitsOffBase, 3, 0, 10000, 0},
    {cmd::AllLampsFadeBase, H::Base, M::Lamps, R::DirectCommand, 0, 4, 0, 20000, 0},
    {cmd::AllLampsFadeAny, H::Any, M::Lamps, R::DirectCommand, 0, 4, 0, 20000, 0},
    {cmd::AllUnitsOnBase, H::Base, M::AllUnits, R::UnitCommand, cmd::AllUnitsOnBase, 2, 0, 10000, 0},
    {cmd::AllUnitsOnAny, H::Any, M::AllUnits, R::UnitCommand, cmd::AllUnitsOnBase, 2, 0, 10000, 0},
    {cmd::AllUnitsOffBase, H::Base, M::AllUnits, R::UnitCommand, cmd::AllUnitsOffBase, 3, 0, 10000, 1},
    {cmd::AllUnitsOffAny, H::Any, M::AllUnits, R::UnitCommand, cmd::AllUnitsOffBase, 3, 0, 10000, 1},
    {cmd::AllUnitsFadeBase, H::Base, M::AllUnits, R::DirectCommand, 0, 4, 0, 20000, 0},
    {cmd::AllUnitsFadeAny, H::Any, M::AllUnits, R::DirectCommand, 0, 4, 0, 20000, 0},
};

// The upper end is excluded: a count of 16 accepts first to first + 15.
bool inRange(int id, int first, int count)
{
    return id >= first && id < first + count;
}

}  // namespace

std::optional<DirectEntry> directEntry(int menuId)
{
    for (const DirectEntry& e : kFixedEntries)
        if (e.menuId == menuId)
            return e;
    if (inRange(menuId, cmd::DimLevel0, 16)) {
        // The offset is the level, 0 to 15, and the PLIX steps are one more, 1 to 16. The lowest
        // dim entry thus never has zero steps, which would make it refused with PLIX.
        const int k = menuId - cmd::DimLevel0;
        return DirectEntry{menuId, H::CurrentUnit, M::CurrentUnit, R::UnitCommand, cmd::Dim, 5, k, 10000, k + 1};
    }
    if (inRange(menuId, cmd::AllLampsDimBase0, 16) || inRange(menuId, cmd::AllLampsDimAny0, 16)) {
        // Tells the two runs apart by order alone, so the Base ids must lie below the Any ids.
        const bool base = menuId < cmd::AllLampsDimAny0;
        const int k = menuId - (base ? cmd::AllLampsDimBase0 : cmd::AllLampsDimAny0);
        return DirectEntry{menuId, base ? H::Base : H::Any, M::AllUnits, R::DirectCommand, 0, 5, k, 20000, 0};
    }
    if (inRange(menuId, cmd::Bright1, 16)) {
        // Counts from one: Bright1 gives 1 step and the last of the run 16. All sixteen pass on
        // the same id, and only the step count differs.
        const int n = menuId - (cmd::Bright1 - 1);
        return DirectEntry{menuId, H::CurrentUnit, M::CurrentUnit, R::PlixBright, cmd::Bright1, 0, 0, 0, n};
    }
    return std::nullopt;
}

// Built from the table on the first call and kept, so a changed step count there carries over. Up
// also has zero steps but is left out because it acts on the current unit; runDirectCommand still
// refuses it with PLIX.
const std::vector<int>& plixGreyedAllUnitsIds()
{
    // The all-unit entries the board carries no steps for.
    static const std::vector<int> ids = [] {
        std::vector<int> out;
        for (const DirectEntry& e : kFixedEntries)
            if (e.house != H::CurrentUnit && e.plixSteps == 0)
                out.push_back(e.menuId);
        return out;
    }();
    return ids;
}

std::optional<int> toggleCommand(const UnitTable& table, const UnitStateTable& states)
{
    const UnitRecord* u = table.current();
    if (!u)
        return std::nullopt;
    // The tracked level is tested separately so that a fully dimmed unit gets Off even where
    // isOn() does not report it as on.
    const bool lit = states.isOn(u->house, u->unit) || states.trackedLevel(u->house, u->unit) == kFullyDimmed;
    return lit ? cmd::Off : cmd::On;
}

// The order of steps matters: refusals that need no input come before any dialog, and no level is
// recorded or command sent until every check and question has passed.
CommandOutcome runDirectCommand(int menuId, UnitTable& table, UnitCommandPort& port)
{
    const auto entry = directEntry(menuId);
    if (!entry)
        return CommandOutcome::NotDirect;
    const DirectEntry& e = *entry;
    const bool plix = port.plixActive();

    // Entries the PLIX form greys do nothing if they still arrive.
    if (plix && e.route != R::PlixBright && e.plixSteps == 0)
        return CommandOutcome::Refused;
    // Bright entries have no CP290 form, so without PLIX they end here.
    if (e.route == R::PlixBright && !plix) {
        beep();
        return CommandOutcome::Beeped;
    }

    HouseCode house = 0;
    // This default stands for the all-units entries with a Base or Any house; the current unit and
    // the lamp entries replace it below.
    UnitMask mask = kAllUnits;
    UnitRecord* current = nullptr;
    if (e.house == H::CurrentUnit) {
        current = table.current();
        if (!current)
            return CommandOutcome::Refused;
        house = current->house;
        mask = current->mask();
    } else if (e.house == H::Base) {
        house = port.baseHouseCode();
    } else {
        const int chosen = port.chooseAnyHouseCode();
        // Any value outside 0 to 15 counts as cancelled, not just the documented -2.
        if (chosen < 0 || chosen > 15)
            return CommandOutcome::Cancelled;
        house = chosen;
    }
    if (e.mask == M::Lamps) {
        // Needs the house settled above, since the mask covers the lamps of that one house. The
        // All Lamps On and Off entries pass the same ids as All Units, so this mask is what limits
        // them to lamps.
        mask = LampMask(table, house);
        if (!plix && mask == 0) {
            showMessage("No lamps defined for this house code.", "", MsgIcon::Exclamation);
            return CommandOutcome::Refused;
        }
    }
    // Only All Units On asks. All Lamps On passes the same id but has a lamp mask, so it goes
    // through without a question.
    if (!plix && e.mask == M::AllUnits && e.route == R::UnitCommand && e.function == cp290fn::On) {
        if (showMessage("This will turn on all units, including appliance units", "All Units On", MsgIcon::Exclamation,
                        MsgButtons::OkCancel) != MsgAnswer::Ok)
            return CommandOutcome::Cancelled;
    }

    // The level this program commands, for the tracker when the echo comes.
    if (current && e.function == cp290fn::Dim)
        current->commandedLevel = e.level;
    else if (current && (e.function == cp290fn::Fade || e.function == cp290fn::Up))
        current->commandedLevel = 0;
    else if (e.house != H::CurrentUnit && e.function == cp290fn::Dim)
        for (UnitRecord& r : table)
            if (r.house == house && r.isLamp())
                r.commandedLevel = e.level;

    // Levels are recorded before this point so that they are in place when the echo arrives. For
    // example, AllLampsDimAny0 + 3 with house 2 chosen sets commandedLevel to 3 on each lamp of
    // that house, then calls sendDirectCommand with level 3 and a time-out of 20000.
    switch (e.route) {
    case R::UnitCommand: port.sendUnitCommand(e.passedId, house, mask, e.level); break;
    case R::DirectCommand: port.sendDirectCommand(e.function, house, mask, e.level, e.timeoutMs); break;
    case R::PlixBright: port.plixQueueCommand(e.passedId, house, mask, e.plixSteps); break;
    }
    return CommandOutcome::Sent;
}

}  // namespace lumora
