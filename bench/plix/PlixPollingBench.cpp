// How much the PLIX polling costs and how fast a frame gets through.
//
// The simulated board ("sim": a pair without a frame every 8 ms, like the
// half-cycles of the mains) is polled by ParportPolling (a QTimer
// every kPlixPollIntervalMs), as the program does. First the process CPU time is
// taken over a quiet stretch; then frames are put on the power line at
// irregular moments and the time until their report has come through a
// queued call (the WM_USER hop to the main window) is measured.
//
//   plix_bench [quiet seconds, default 5] [frames, default 200]
#include "plix/PlixLink.h"
#include "plix/PlixPoller.h"
#include "plix/SimulatedPlixBoard.h"
#include "platform/ParportPolling.h"

#include <QCoreApplication>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <random>
#include <sys/resource.h>
#include <vector>

using namespace lumora;
using Clock = std::chrono::steady_clock;

namespace {

double cpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_utime.tv_sec + usage.ru_utime.tv_usec / 1e6 + usage.ru_stime.tv_sec + usage.ru_stime.tv_usec / 1e6;
}

class BenchHost : public PlixHost {
public:
    void startTimer2(int ms) override { timer2.start(ms); }
    void killTimer2() override { timer2.stop(); }
    void postPlixReport(std::uint32_t lParam) override
    {
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [this, lParam] { arrived(lParam); }, Qt::QueuedConnection);
    }

    void arrived(std::uint32_t lParam)
    {
        const auto it = injected.find(lParam);
        if (it == injected.end())
            return;
        latenciesMs.push_back(std::chrono::duration<double, std::milli>(Clock::now() - it->second).count());
        injected.erase(it);
    }

    QTimer timer2;
    std::map<std::uint32_t, Clock::time_point> injected;
    std::vector<double> latenciesMs;
};

double percentile(std::vector<double> v, double p)
{
    std::sort(v.begin(), v.end());
    return v[static_cast<std::size_t>(p * (v.size() - 1))];
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int quietSeconds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    const int frames = argc > 2 ? std::max(1, std::atoi(argv[2])) : 200;

    BenchHost host;
    SimulatedPlixBoard* board = nullptr;
    PlixLink link(
        host,
        [&](int) {
            auto options = parseSimulatedBoardValue("sim");
            auto b =
                std::make_unique<SimulatedPlixBoard>(std::make_shared<PowerLine>(), steadyMillisecondClock(), *options);
            board = b.get();
            return OpenedPort{std::move(b), {}};
        },
        steadyMillisecondClock());
    QObject::connect(&host.timer2, &QTimer::timeout, [&] { link.onTimer2(); });

    ParportPolling polling(link);
    link.selectPlixPort(0);
    polling.update();
    std::printf("poll interval %d ms, at most %d steps a slice, board pairs every %d ms\n", kPlixPollIntervalMs,
                kPlixMaxStepsPerSlice, kSimulatedIdlePairMs);

    // Quiet: board found, nothing on the line.
    double cpuAtStart = 0;
    Clock::time_point wallAtStart;
    QTimer::singleShot(1500, [&] {
        if (!link.wantsPolling()) {
            std::printf("board not found\n");
            app.exit(1);
            return;
        }
        cpuAtStart = cpuSeconds();
        wallAtStart = Clock::now();
    });

    std::mt19937 random(42);
    std::uniform_int_distribution<int> gap(20, 120);
    int sent = 0;
    std::function<void()> injectNext = [&] {
        if (sent == frames) {
            QTimer::singleShot(200, [&] { app.quit(); });
            return;
        }
        // Sixteen different units so that every report can be matched.
        const int unit = sent % 16 + 1;
        const PowerLineFrame frame{houseToPlixCode(0), unitToPlixCode(unit), 2};
        host.injected[plixReport(frame.house, frame.key)] = Clock::now();
        board->injectFrame(frame);
        ++sent;
        QTimer::singleShot(gap(random), injectNext);
    };

    QTimer::singleShot(1500 + quietSeconds * 1000, [&] {
        const double cpu = cpuSeconds() - cpuAtStart;
        const double wall = std::chrono::duration<double>(Clock::now() - wallAtStart).count();
        std::printf("quiet: %.3f s CPU in %.2f s = %.2f %% of one core\n", cpu, wall, 100.0 * cpu / wall);
        injectNext();
    });

    const int rc = app.exec();
    if (rc != 0)
        return rc;
    if (host.latenciesMs.empty()) {
        std::printf("no frame came through\n");
        return 1;
    }
    double sum = 0;
    for (double v : host.latenciesMs)
        sum += v;
    std::printf("frames: %zu of %d reported; latency mean %.2f ms, median %.2f ms, p95 %.2f ms, max %.2f ms\n",
                host.latenciesMs.size(), frames, sum / host.latenciesMs.size(), percentile(host.latenciesMs, 0.5),
                percentile(host.latenciesMs, 0.95), percentile(host.latenciesMs, 1.0));
    link.shutdown();
    return host.latenciesMs.size() == static_cast<std::size_t>(frames) ? 0 : 1;
}
