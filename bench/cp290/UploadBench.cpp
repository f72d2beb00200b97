// Uploads a full CP290 memory (128 events, then 256 auxiliary cells) from
// cp290sim at the real pace through the link's receive dispatcher, and
// compares the elapsed time with the wire time of the bytes received
// (10 bits a byte at 600 baud, both ways, as cp290sim keeps them: a ratio
// of 1 is the wire's own pace, below 1 cannot happen). Usage:
// bench_cp290_upload [runs]

#include "core/ConfigKeys.h"
#include "core/ConfigStore.h"
#include "core/Messages.h"
#include "cp290/Cp290Link.h"
#include "cp290/PollingLinkHost.h"
#include "cp290/PosixSerialChannel.h"
#include "support/Cp290SimProcess.h"
#include "support/TempDir.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <vector>

namespace {

using namespace lumora;
using Clock = std::chrono::steady_clock;

struct CountingTarget : UploadTarget {
    void setRecordByte(int, int, std::uint8_t) override { ++bytes; }
    long bytes = 0;
};

double cpuSeconds()
{
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return ts.tv_sec + ts.tv_nsec / 1e9;
}

bool runOnce(double& elapsed, double& wire, double& cpu)
{
    testing::TempDir dir;
    testing::Cp290SimProcess sim({"--fill"});
    if (sim.slavePath().empty()) {
        std::fprintf(stderr, "cp290sim did not start (%s)\n", testing::Cp290SimProcess::binaryPath().c_str());
        return false;
    }
    ConfigStore config = ConfigStore::x10Ini();
    if (!config.writeString(SEC_DEVICES, "COM1", std::string_view(sim.slavePath())))
        return false;
    PosixSerialChannel channel;
    PollingLinkHost host;
    CountingTarget target;
    Cp290Link link(channel, host, config);
    link.setUploadTarget(&target);
    if (!link.openPort(0))
        return false;

    std::vector<long> results;
    link.setUploadEventsDone([&](long l) {
        results.push_back(l);
        link.requestAuxUpload();
    });
    link.setUploadDone([&](long l) {
        results.push_back(l);
        host.killTimer1();
        link.endWait();
    });

    const double cpu0 = cpuSeconds();
    const auto t0 = Clock::now();
    link.requestEventUpload();
    if (!host.runUntil(
            link, channel, [&] { return results.size() == 2 || link.idle(); }, 60000) ||
        results.size() < 2)
        return false;  // timed out
    elapsed = std::chrono::duration<double>(Clock::now() - t0).count();
    cpu = cpuSeconds() - cpu0;
    if (results[0] != 128 || results[1] != 0) {
        std::fprintf(stderr, "upload results %ld %ld\n", results[0], results[1]);
        return false;
    }
    // The two request frames (sixteen 0xFF and the command each), then the
    // event stream (header, 128 slots of 8 bytes, checksum) and the
    // auxiliary stream (header, 256 cells of 2 bytes, checksum).
    const int crossed = 2 * 17 + (7 + 128 * 8 + 1) + (7 + 256 * 2 + 1);
    wire = crossed * 10.0 / 600.0;
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 1;
    lumora::setMessageHandler([](const lumora::Message& m) {
        std::fprintf(stderr, "message: %s (%s)\n", m.text.c_str(), m.caption.c_str());
        return lumora::MsgAnswer::Ok;
    });
    for (int i = 0; i < runs; ++i) {
        double elapsed = 0, wire = 0, cpu = 0;
        if (!runOnce(elapsed, wire, cpu)) {
            std::fprintf(stderr, "upload failed\n");
            return 1;
        }
        std::printf("full upload: elapsed %.3f s, wire %.3f s, ratio %.4f, cpu %.3f s\n", elapsed, wire, elapsed / wire,
                    cpu);
    }
    return 0;
}
