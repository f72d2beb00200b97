// A command sink for running the Units window without the shell: no link,
// and every command comes back at once as the emulated CP290 echo, which
// goes straight to the state tracker. Inside LUMORA the frame's link and the
// Monitor take this place.
#pragma once

#include "units/UnitState.h"
#include "units/UnitTable.h"
#include "units/gui/UnitCommandSink.h"

#include <vector>

namespace lumora {

class DemoEchoSink : public UnitCommandSink {
public:
    DemoEchoSink(UnitTable& table, UnitStateTable& states) : table_(table), states_(states) {}

    struct Sent {
        int function;  // CP290 function number
        HouseCode house;
        UnitMask mask;
        int level;
    };
    std::vector<Sent> sent;
    HouseCode base = 0;
    int anyHouse = 0;  // the answer of the house code dialog (-2: cancel)

    void sendUnitCommand(int commandId, HouseCode house, UnitMask mask, int level) override;
    void sendDirectCommand(int function, HouseCode house, UnitMask mask, int level, int timeoutMs) override;
    void plixQueueCommand(int, HouseCode, UnitMask, int) override {}
    bool plixActive() const override { return false; }
    bool linkBusy() const override { return false; }
    HouseCode baseHouseCode() const override { return base; }
    int chooseAnyHouseCode(QWidget*) override { return anyHouse; }

    // The function number of a CP290 report for a sent function: Dim (5) is
    // reported as 4, Up (6) as 5.
    static int reportedFunction(int function);

private:
    void echo(int function, HouseCode house, UnitMask mask, int level);

    UnitTable& table_;
    UnitStateTable& states_;
};

}  // namespace lumora
