// The event windows' TransferPort over the transfers of the CP290 link.
#pragma once

#include "events/TransferPort.h"

namespace lumora {

class Cp290Link;
class Transfer;

// Keeps no transfer state, so calls through this port and calls made directly on the same Transfer
// see the same progress.
class LinkedTransferPort : public TransferPort {
public:
    LinkedTransferPort(Transfer& transfer, const Cp290Link& link) : transfer_(transfer), link_(link) {}

    bool cp290Present() const override;
    void startDownload(Window window, EventWindowData& source, bool sunRecalc) override;
    void startUpload(Window currentWindow, bool noConditionals) override;
    bool downloadSlotNow(Window currentWindow, EventWindowData& current, int slot) override;
    ImmediateSender* immediateSender() override;
    void linkTimeout(Window window) override;

private:
    // Both are borrowed: the Transfer and the link must outlive this port.
    Transfer& transfer_;
    const Cp290Link& link_;
};

}  // namespace lumora
