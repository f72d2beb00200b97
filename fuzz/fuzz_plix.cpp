// The PLIX board's status pairs: the status register gives whatever the
// input says, through detection and the polled receive handshake; every
// report the driver posts goes through the Monitor's frame decoding, as do
// raw 32-bit frames taken from the input itself.
#include "FuzzSupport.h"

#include "monitor/TrafficDecoder.h"
#include "plix/PlixLink.h"
#include "units/UnitState.h"
#include "units/UnitTable.h"

#include <deque>

using namespace lumora;

namespace {

class Port : public ParallelPort {
public:
    explicit Port(fuzz::Bytes& in) : in_(in) {}
    void writeData(std::uint8_t) override {}
    std::uint8_t readStatus() override { return static_cast<std::uint8_t>(in_.next(0x40)); }
    void writeControl(std::uint8_t) override {}

private:
    fuzz::Bytes& in_;
};

class Host : public PlixHost {
public:
    void postPlixReport(std::uint32_t lParam) override { reports.push_back(lParam); }
    std::deque<std::uint32_t> reports;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::scratchDir();
    UnitTable units;
    UnitStateTable states;
    std::uint32_t now = 0;
    TrafficDecoder decoder(units, states, MonitorClock{[] { return std::tm{}; }, [&] { return now; }});
    MonitorLine line;

    // Raw frames first: the input read as 32-bit words.
    for (std::size_t i = 0; i + 4 <= size && i < 64; i += 4) {
        const std::uint32_t frame =
            data[i] | (data[i + 1] << 8) | (data[i + 2] << 16) | (static_cast<std::uint32_t>(data[i + 3]) << 24);
        now += frame & 0x3FF;
        line.clear();
        (void)decoder.DecodePlixFrame(line, frame);
    }

    fuzz::Bytes in(data, size);
    Host host;
    PlixLink link(
        host,
        [&](int) {
            return OpenedPort{std::make_unique<Port>(in), {}};
        },
        [&] { return now += 3; }, nullptr);
    link.selectPlixPort(0);
    link.onTimer2();
    for (std::size_t steps = 0; steps < 4 * size && !in.empty(); ++steps) {
        (void)link.plixIdleStep();
        while (!host.reports.empty()) {
            line.clear();
            (void)decoder.DecodePlixFrame(line, host.reports.front());
            host.reports.pop_front();
        }
    }
    link.shutdown();
    return 0;
}
