// The bridge's own delay on the way between the bus and the power line:
// lumoractl mqtt against cp290sim at the real 600-baud pace and a mosquitto
// on 127.0.0.1. cp290sim stamps the first byte of each frame it receives and
// the last byte of each report it sends (monotonic clock, as here).
//   set:    publish of lumora/A3/set -> first byte of the frame at the CP290
//           (also from the moment the broker hands the set back to this
//           client, subscribed to it too: the bridge's part without the
//           publishing client's)
//   report: last byte of a report   -> lumora/A3/state arrives here
// Both go through a pseudo-terminal, which carries bytes at once: the
// figures are what the software adds beyond the wire time (whose first
// byte alone is 16.7 ms at 600 baud). The goal is 50 ms for each.
// Usage: bench_mqtt_latency [runs]

#include "support/BackgroundProgram.h"
#include "support/BrokerProcess.h"
#include "support/Cp290SimProcess.h"
#include "support/MqttWatcher.h"
#include "support/RunProgram.h"
#include "support/TempDir.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <poll.h>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace lumora::testing;
using Clock = std::chrono::steady_clock;

long long nowUs()
{
    return std::chrono::duration_cast<std::chrono::microseconds>(Clock::now().time_since_epoch()).count();
}

// The stamps of one kind written so far.
std::vector<long long> stamps(const std::string& file, const std::string& kind)
{
    std::vector<long long> out;
    std::ifstream in(file);
    std::string what;
    long long us = 0;
    while (in >> what >> us)
        if (what == kind)
            out.push_back(us);
    return out;
}

// Waits for the watcher to see payload on topic; the time it arrived, or 0.
long long waitForMessage(MqttWatcher& w, const std::string& topic, const std::string& payload, int ms)
{
    const long long end = nowUs() + ms * 1000LL;
    while (nowUs() < end) {
        pollfd p{w.wakeFd(), POLLIN, 0};
        ::poll(&p, 1, 20);
        const long long at = nowUs();
        w.poll();
        if (w.value(topic) == payload)
            return at;
    }
    return 0;
}

bool waitForStamps(const std::string& file, const std::string& kind, std::size_t n, int ms)
{
    const auto end = Clock::now() + std::chrono::milliseconds(ms);
    while (stamps(file, kind).size() < n && Clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    return stamps(file, kind).size() >= n;
}

void report(const char* what, std::vector<double> ms)
{
    std::sort(ms.begin(), ms.end());
    const double median = ms[ms.size() / 2];
    const double p95 = ms[std::min(ms.size() - 1, ms.size() * 95 / 100)];
    std::printf("%-8s runs %zu  min %.2f ms  median %.2f ms  95%% %.2f ms  max %.2f ms  (goal: 50 ms) %s\n", what,
                ms.size(), ms.front(), median, p95, ms.back(), ms.back() <= 50.0 ? "ok" : "OVER");
}

}  // namespace

int main(int argc, char** argv)
{
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 20;
    TempDir dir;
    BrokerProcess broker;
    if (!broker.available() || !broker.running()) {
        std::fprintf(stderr, "mosquitto is not installed or did not start\n");
        return 1;
    }
    std::ofstream(dir.path() / "X10.INI") << "[Units]\nA3=\n[A3]\nTYPE=Appliance\nDESCR=Fan\n";
    const std::string stampFile = (dir.path() / "stamps").string();
    Cp290SimProcess sim({"--stamps", stampFile});
    if (sim.slavePath().empty()) {
        std::fprintf(stderr, "cp290sim did not start\n");
        return 1;
    }
    BackgroundProgram bridge(buildProgram("src/tools/lumoractl/lumoractl"),
                             {"--device", sim.slavePath(), "mqtt", "--broker", broker.address()});
    if (!bridge.waitForErr("connected to the broker", 10000)) {
        std::fprintf(stderr, "lumoractl mqtt did not connect:\n%s", bridge.err().c_str());
        return 1;
    }
    MqttWatcher w(broker.port());
    if (!w.waitConnected() || !waitForMessage(w, "lumora/A3/state", "OFF", 10000)) {
        std::fprintf(stderr, "no state on the bus\n");
        return 1;
    }

    std::vector<double> setMs, setFromBrokerMs, reportMs;
    bool on = false;
    for (int i = 0; i < runs; ++i) {
        // A set: its frame, then the echo's state.
        on = !on;
        const std::size_t before = stamps(stampFile, "rx-first").size();
        const long long sent = nowUs();
        w.publish("lumora/A3/set", on ? "ON" : "OFF");
        const long long handedBack = waitForMessage(w, "lumora/A3/set", on ? "ON" : "OFF", 5000);
        if (!handedBack || !waitForStamps(stampFile, "rx-first", before + 1, 5000)) {
            std::fprintf(stderr, "no frame reached cp290sim\n");
            return 1;
        }
        const long long firstByte = stamps(stampFile, "rx-first")[before];
        setMs.push_back((firstByte - sent) / 1000.0);
        setFromBrokerMs.push_back(std::max(0LL, firstByte - handedBack) / 1000.0);
        if (!waitForMessage(w, "lumora/A3/state", on ? "ON" : "OFF", 5000)) {
            std::fprintf(stderr, "the echo gave no state\n");
            return 1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(300));

        // A report of another controller.
        on = !on;
        const std::size_t sentBefore = stamps(stampFile, "tx-last").size();
        sim.send(on ? "report A3 on" : "report A3 off");
        const long long arrived = waitForMessage(w, "lumora/A3/state", on ? "ON" : "OFF", 5000);
        if (!arrived || !waitForStamps(stampFile, "tx-last", sentBefore + 1, 1000)) {
            std::fprintf(stderr, "the report gave no state\n");
            return 1;
        }
        reportMs.push_back((arrived - stamps(stampFile, "tx-last")[sentBefore]) / 1000.0);
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
    }
    report("set", setMs);
    report("set*", setFromBrokerMs);
    report("report", reportMs);
    bridge.signal(SIGTERM);
    bridge.wait(5000);
    return 0;
}
