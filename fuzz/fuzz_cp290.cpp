// The CP290 receive paths: whatever the device sends, in whichever state
// the link waits, in chunks as the port delivers them, through the
// dispatcher, the frame's answer handling and the Monitor's report decoding.
//
// Input: byte 0 picks the state and the request, byte 1 the clock-dialog
// flag; then chunks, each a length byte and that many bytes.
#include "FuzzSupport.h"

#include "core/ConfigStore.h"
#include "cp290/Cp290Link.h"
#include "monitor/TrafficDecoder.h"
#include "units/UnitState.h"
#include "units/UnitTable.h"
#include "monitor/LinkFakes.h"

#include <deque>

using namespace lumora;

namespace {

// The frame's side, counting the reports a download holds for the Monitor.
class Host : public testing::QueueHost {
public:
    void reportWaiting() override { ++reports; }
    int reports = 0;
};

class Records : public UploadTarget {
public:
    void setRecordByte(int slot, int index, std::uint8_t) override
    {
        if (slot < 0 || slot > 127 || index < 0 || index > 11)
            __builtin_trap();
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::Bytes in(data, size);
    const int pick = in.next(0);
    const bool clockDialog = in.next(0) & 1;

    ConfigStore config(fuzz::scratchDir() / "X10.INI");
    testing::FakeChannel channel;
    Host host;
    Records records;
    Cp290Link link{channel, host, config};
    link.setUploadTarget(&records);
    link.hooks().downloadStep = [&] { link.setState(LinkState::DownloadAck); };
    link.hooks().uploadEventsDone = [&](long) { link.requestAuxUpload(); };
    link.hooks().uploadDone = [&](long) { link.endWait(); };
    link.hooks().openClockDialog = [&] { link.readStatusForClockDialog(); };
    link.setClockDialogFlag(clockDialog);
    if (!link.openDevice("fuzz", 0))
        return 0;
    int window = 0;
    link.setRequester(&window);
    switch (pick % 6) {
    case 0: link.startWait(kAllLinkStates[(pick / 6) % std::size(kAllLinkStates)], 1000); break;
    case 1: link.requestStatus(); break;
    case 2: link.requestEventUpload(); break;
    case 3: link.sendDirectAndWait(&window, 2, 0, 0x8000, 0, 2000); break;
    case 4: (void)link.runDiagnostics(); break;
    default: break;  // idle: unsolicited reports
    }

    UnitTable units;
    UnitStateTable states;
    TrafficDecoder decoder(units, states, MonitorClock{[] { return std::tm{}; }, [] { return 0u; }});
    MonitorLine line;
    while (!in.empty()) {
        const int length = in.next(0);
        std::vector<int> chunk;
        for (int i = 0; i < length && !in.empty(); ++i)
            chunk.push_back(in.next());
        channel.arrive(chunk);
        while (!host.posted.empty()) {
            const long l = host.posted.front();
            host.posted.pop_front();
            if (link.handleAnswer(l) == AnswerRoute::ToMonitor) {
                line.clear();
                (void)decoder.DecodeCp290Report(line, [&] { return link.reportByte(); });
            }
        }
        while (host.reports > 0) {
            --host.reports;
            line.clear();
            (void)decoder.DecodeCp290Report(line, [&] { return link.reportByte(); });
        }
    }
    if (!link.idle())
        link.onTimer1();
    return 0;
}
