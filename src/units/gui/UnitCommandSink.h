// What the Units window needs from the rest of the program to switch units:
// the link (CP290 or PLIX), the base house code and the house code picker.
// Each Units window has its own, which names that window as the requester
// of its commands. The shell implements it; tests give a recording fake.
#pragma once

#include "core/X10.h"

class QWidget;

namespace lumora {

class UnitCommandSink {
public:
    virtual ~UnitCommandSink() = default;

    // The user-level entry: PLIX when a board is active, else the CP290
    // direct command for the menu id (the window is told of a time-out).
    virtual void sendUnitCommand(int commandId, HouseCode house, UnitMask mask, int level) = 0;
    // A CP290 direct command with its own function number and time-out
    // (the fade and all-lamps dim entries). In demo mode the emulated echo
    // is read by the Monitor at once.
    virtual void sendDirectCommand(int function, HouseCode house, UnitMask mask, int level, int timeoutMs) = 0;
    // Straight to the PLIX board (Bright steps).
    virtual void plixQueueCommand(int commandId, HouseCode house, UnitMask mask, int steps) = 0;

    virtual bool plixActive() const = 0;
    // While the CP290 link is busy the window takes no input.
    virtual bool linkBusy() const = 0;
    virtual HouseCode baseHouseCode() const = 0;
    // The house code dialog in its select form ("Select X10 HouseCode",
    // base house preselected): 0..15, or -2 when cancelled.
    virtual int chooseAnyHouseCode(QWidget* parent) = 0;
    // UM_REFRESH to the frame: unit texts changed.
    virtual void unitsRefreshed() {}
};

}  // namespace lumora
