// The seam through which the event dialog and the edit commands of the
// Current window send one slot to the CP290 at once while immediate mode is
// on. The transfer code supplies it; tests supply a fake.
#pragma once

namespace lumora {

class ImmediateSender {
public:
    virtual ~ImmediateSender() = default;

    // Whether a send is to be tried at all: a CP290 port is open and the
    // Current list mirrors what the CP290 holds (it was uploaded or
    // downloaded in this run). Otherwise the edit only changes the list and
    // the caller sets the changed flag.
    virtual bool canSendNow() const = 0;

    // Sends slot 0..127 of the Current list (the event, hidden-days form
    // when inactive, and its two auxiliary cells; an emptied slot clears
    // the CP290's event) and waits for each acknowledgement. False: the
    // send failed and "No response from X10, check COM Port (Interface
    // Menu)" has been shown.
    virtual bool downloadSlotNow(int slot) = 0;
};

}  // namespace lumora
