/*
 * Hands the event windows' transfer requests straight on to Transfer and asks Cp290Link only
 * whether its port is open. Progress, refusal and results are decided in Transfer; nothing is
 * remembered here between calls.
 */
#include "events/LinkedTransferPort.h"

#include "cp290/Cp290Link.h"
#include "events/EventWindowData.h"
#include "events/Transfer.h"

namespace lumora {

bool LinkedTransferPort::cp290Present() const { return link_.portOpen(); }

void LinkedTransferPort::startDownload(Window window, EventWindowData& source, bool sunRecalc)
{
    transfer_.startDownload(window, source.eventSlots(), source.isCurrent(), sunRecalc);
}

void LinkedTransferPort::startUpload(Window currentWindow, bool noConditionals)
{
    // False does not force conditionals: Ask leaves the choice to Transfer, which may put a
    // question first.
    transfer_.startUpload(currentWindow, noConditionals ? UploadChoice::NoConditionals : UploadChoice::Ask);
}

bool LinkedTransferPort::downloadSlotNow(Window currentWindow, EventWindowData&, int slot)
{
    // The window data is ignored; the slot number alone is passed on.
    return transfer_.downloadSlotNowAsync(currentWindow, slot);
}

ImmediateSender* LinkedTransferPort::immediateSender() { return &transfer_; }

void LinkedTransferPort::linkTimeout(Window window) { transfer_.onTimeout(window); }

}  // namespace lumora
