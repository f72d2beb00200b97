// cp290sim: a CP290 on a pseudo-terminal. The first line on standard output
// is the slave path; point LUMORA's [Devices] COM1 (or lumoractl --device)
// at it.

#include "tools/cp290sim/Cp290Device.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <ctime>
#include <fcntl.h>
#include <fstream>
#include <iostream>
#include <poll.h>
#include <string>
#include <utility>
#include <termios.h>
#include <unistd.h>

using lumora::sim::Cp290Device;
using lumora::sim::DeviceOptions;

namespace {

// The same text answers --help on standard output and a bad option on standard error. The defaults
// it names are held in DeviceOptions and Args, so a change there needs one here too.
constexpr const char* kUsage = "Usage: cp290sim [options]\n"
                               "A simulated X-10 CP290 computer interface on a pseudo-terminal.\n"
                               "The first line written to standard output is the path of the terminal\n"
                               "to open (for LUMORA: [Devices] COM1=<path> in X10.INI).\n"
                               "\n"
                               "Options:\n"
                               "  --fast               answer as fast as possible (default: the real\n"
                               "                       600-baud pace, about 16.7 ms a byte each way)\n"
                               "  --power-lost         start as after a power failure (status bit 0 clear\n"
                               "                       until the clock or the base house code is set)\n"
                               "  --silent             take every frame, answer nothing (timeout tests)\n"
                               "  --bad-checksum       every checksum sent is wrong by one\n"
                               "  --fail-diagnostics   the self-test reports a failure\n"
                               "  --diag-ms MS         time the self-test takes (default 2000)\n"
                               "  --base LETTER        base house code at start (default A)\n"
                               "  --fill               start with all 128 event slots and 256 cells used\n"
                               "  --silent-after N     answer the first N frames, then none (a device\n"
                               "                       that stops answering in the middle of a transfer)\n"
                               "  --log FILE           log every frame received, in hex; FILE - is\n"
                               "                       standard error\n"
                               "  --stamps FILE        write 'rx-first US' for the first byte of every\n"
                               "                       frame received (after 100 ms of quiet) and\n"
                               "                       'tx-last US' for the last byte of every answer or\n"
                               "                       report sent; US is the monotonic clock in\n"
                               "                       microseconds (for latency benchmarks)\n"
                               "  --help               this text\n"
                               "\n"
                               "Lines on standard input:\n"
                               "  report <house><unit>[,<unit>...] <on|off|dim|up|N>\n"
                               "                       send an unprompted report, e.g. 'report A1 on'\n"
                               "  powerlost            status bit 0 clear from now on\n"
                               "  silent on|off        stop or resume answering\n"
                               "  badsum on|off        send wrong checksums from now on, or right ones\n"
                               "  dump                 print 'memory ' and the 0x600 bytes of memory in hex\n"
                               "  load HEX             replace the memory by 3072 hex digits (as dump prints)\n"
                               "  quit                 end the program\n"
                               "\n"
                               "Timer events downloaded into it run at their times on the simulated\n"
                               "clock (set by the host, else the PC's local time) and are reported.\n";

// Ends the main loop, raised by the signal handler and by the "quit" line. A signal that comes
// just before the loop's wait is noticed when the wait ends, at most 200 ms later.
volatile std::sig_atomic_t gStop = 0;
void onSignal(int)
{
    gStop = 1;
}

// The steady clock, so that setting the PC's time neither stretches nor cuts a wait. It shares its
// epoch with nowUs(), which is why readyAt() * 1000 can be compared with microseconds in the loop.
long long nowMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

long long nowUs()
{
    using namespace std::chrono;
    return duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count();
}

// Gives the device's starting clock, 0 to 10079. Wednesday 10:30: tm_wday 3 becomes day 2, and 2 *
// 1440 + 630 = 3510.
int localMinuteOfWeek()
{
    const std::time_t t = std::time(nullptr);
    std::tm tm{};
    localtime_r(&t, &tm);
    // tm_wday has Sunday as 0; adding 6 rather than subtracting 1 keeps Sunday from becoming -1:
    // (0 + 6) % 7 = 6.
    const int day = (tm.tm_wday + 6) % 7;  // Monday 0
    return day * 24 * 60 + tm.tm_hour * 60 + tm.tm_min;
}

// Without raw mode the terminal would echo the device's answers back to the master as if the host
// had sent them. The 600 baud is only a setting a host can read back: a pseudo-terminal does not
// slow its bytes, so main() makes the pace itself.
bool makeRaw(int fd)
{
    termios tio{};
    if (tcgetattr(fd, &tio) != 0)
        return false;
    cfmakeraw(&tio);
    cfsetispeed(&tio, B600);
    cfsetospeed(&tio, B600);
    return tcsetattr(fd, TCSANOW, &tio) == 0;
}

// What the command line asks for; the initial values are what a run without options gets. The
// device part goes to Cp290Device unchanged, and main() acts on the rest.
struct Args {
    DeviceOptions device;
    bool fast = false;
    bool fill = false;
    char base = 'A';
    std::string logFile;
    std::string stampFile;
};

// Works from left to right, so a repeated option keeps its last value. After false, a may be half
// filled and is not to be used. --help ends the program as soon as it is reached.
bool parseArgs(int argc, char** argv, Args& a)
{
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // Takes the next word as the value, whatever it looks like, and moves i onto it so that
        // the loop does not read it again. "--log --fast" thus logs to a file named "--fast".
        auto value = [&](std::string& out) {
            if (i + 1 >= argc)
                return false;
            out = argv[++i];
            return true;
        };
        std::string v;
        if (arg == "--help" || arg == "-h") {
            std::cout << kUsage;
            std::exit(0);
        } else if (arg == "--fast")
            a.fast = true;
        else if (arg == "--power-lost")
            a.device.powerLost = true;
        else if (arg == "--silent")
            a.device.silent = true;
        else if (arg == "--bad-checksum")
            a.device.badChecksum = true;
        else if (arg == "--fail-diagnostics")
            a.device.failDiagnostics = true;
        else if (arg == "--fill")
            a.fill = true;
        else if (arg == "--silent-after") {
            if (!value(v))
                return false;
            char* end = nullptr;
            const long frames = std::strtol(v.c_str(), &end, 10);
            // strtol turns an empty word into 0 with *end already at the closing null, hence the
            // test for it. *end catches trailing text such as "5x", and a number too long for a
            // long comes back clamped and fails the range.
            if (v.empty() || *end || frames < 0 || frames > 1000000)
                return false;
            a.device.silentAfterFrames = static_cast<int>(frames);
        } else if (arg == "--diag-ms") {
            if (!value(v))
                return false;
            char* end = nullptr;
            const long ms = std::strtol(v.c_str(), &end, 10);
            if (*end || ms < 0 || ms > 600000)
                return false;
            a.device.diagnosticsMs = static_cast<int>(ms);
        } else if (arg == "--base") {
            // main() takes the value out of houseFromLetter(base) without a test of its own and
            // relies on this one.
            if (!value(v) || v.size() != 1 || !lumora::houseFromLetter(static_cast<char>(std::toupper(v[0]))))
                return false;
            a.base = static_cast<char>(std::toupper(v[0]));
        } else if (arg == "--log") {
            if (!value(a.logFile))
                return false;
        } else if (arg == "--stamps") {
            if (!value(a.stampFile))
                return false;
        } else
            return false;
    }
    return true;
}

}  // namespace

// One thread does everything, so calls on the device need no lock, but a step that blocked would
// stop the device's clock too. Bad usage returns 2, a failed set-up 1.
int main(int argc, char** argv)
{
    Args args;
    if (!parseArgs(argc, argv, args)) {
        std::cerr << kUsage;
        return 2;
    }

    std::ofstream logFile;
    std::ostream* logOut = nullptr;
    if (args.logFile == "-")
        logOut = &std::cerr;
    else if (!args.logFile.empty()) {
        logFile.open(args.logFile, std::ios::app);
        if (!logFile) {
            std::cerr << "cp290sim: cannot open log file " << args.logFile << "\n";
            return 1;
        }
        logOut = &logFile;
    }

    std::ofstream stampFile;
    if (!args.stampFile.empty()) {
        stampFile.open(args.stampFile, std::ios::app);
        if (!stampFile) {
            std::cerr << "cp290sim: cannot open stamp file " << args.stampFile << "\n";
            return 1;
        }
    }
    // Does nothing without --stamps. Each line is flushed, so a benchmark can read the file while
    // the simulator runs.
    const auto stamp = [&stampFile](const char* what, long long us) {
        if (stampFile.is_open())
            stampFile << what << ' ' << us << std::endl;
    };
    long long lastInputUs = 0;

    // O_NONBLOCK keeps a full or empty terminal from stopping the loop; O_NOCTTY keeps it from
    // becoming the program's controlling terminal.
    const int master = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) {
        std::perror("cp290sim: pseudo-terminal");
        return 1;
    }
    const char* slaveName = ptsname(master);
    if (!slaveName) {
        std::perror("cp290sim: ptsname");
        return 1;
    }
    // ptsname() returns a static buffer that a later call may overwrite, so the name is copied.
    const std::string slavePath = slaveName;
    // Holding the slave open keeps the master readable while no host has the
    // port open, and lets hosts come and go.
    const int slave = open(slavePath.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    // Raw mode is set before the path is printed, so a host that waits for the path does not meet
    // a terminal that still echoes.
    if (slave < 0 || !makeRaw(slave)) {
        std::perror("cp290sim: slave terminal");
        return 1;
    }

    std::signal(SIGINT, onSignal);
    std::signal(SIGTERM, onSignal);
    std::signal(SIGPIPE, SIG_IGN);

    // The local time is paired with the steady-clock moment at which it held. Later calls have to
    // pass nowMs() as well, or the device would see its time jump.
    Cp290Device device(args.device, localMinuteOfWeek(), nowMs());
    // setBaseHouse() only stores the byte, so it leaves the power-lost flag as it was.
    device.setBaseHouse(*lumora::houseFromLetter(args.base));
    if (args.fill)
        device.fillMemory();
    if (logOut)
        device.log = [logOut](const std::string& line) { *logOut << line << std::endl; };

    // Flushed at once, since a script on the other end of a pipe needs this line before it can
    // open the terminal.
    std::cout << slavePath << std::endl;

    // At the real pace both directions carry 10 bits a byte at 600 baud: a
    // byte is complete only 1/60 s after the one before it (or after the
    // line fell idle), on an absolute schedule so that a long stream keeps
    // the wire's rate. A pseudo-terminal hands over a whole frame at once;
    // its bytes reach the device as the wire would deliver them, and the
    // answer starts after the last of them.
    constexpr long long kByteUs = 1000000LL * 10 / 600;
    // Moves on by kByteUs (16666 after integer division) for each byte sent, not to the current
    // time, so late wake-ups do not add up.
    long long lineDoneUs = 0;                                 // when the last byte sent was complete
    bool lineIdle = true;                                     // nothing was waiting when it was
    long long inputDoneUs = 0;                                // when the last byte received is complete
    std::deque<std::pair<long long, std::uint8_t>> arriving;  // (complete at, byte)
    bool stdinOpen = true;
    std::string stdinLine;

    while (!gStop) {
        // Bytes of the host whose time on the wire is over reach the device.
        while (!arriving.empty() && arriving.front().first <= nowUs()) {
            // Done before the outbox is looked at, so the answer to a frame's last byte can start
            // in the same pass.
            device.receive(arriving.front().second, nowMs());
            arriving.pop_front();
        }
        auto& out = device.outbox();
        const bool ready = !out.empty() && nowMs() >= device.readyAt();

        // Send what is due.
        const bool wasSending = ready;
        if (ready) {
            if (args.fast) {
                std::uint8_t buf[512];
                std::size_t n = 0;
                while (n < sizeof buf && n < out.size())
                    buf[n] = out[n], ++n;
                // write() may take fewer bytes than offered; only those taken leave the outbox,
                // and the rest are tried again about 5 ms later.
                const ssize_t w = write(master, buf, n);
                if (w > 0)
                    out.erase(out.begin(), out.begin() + w);
            } else {
                if (lineIdle) {
                    // The first byte of an answer starts now and is complete
                    // one byte time later, never at once.
                    lineDoneUs = std::max(lineDoneUs, nowUs());
                    lineIdle = false;
                }
                // Sends every byte whose time is over: a wake-up 50 ms after the answer began
                // finds three due (3 * 16666 = 49998).
                while (!out.empty() && lineDoneUs + kByteUs <= nowUs()) {
                    const std::uint8_t b = out.front();
                    // A byte the terminal does not take stays at the front and the schedule stands
                    // still, so the order is kept.
                    if (write(master, &b, 1) != 1)
                        break;
                    out.pop_front();
                    lineDoneUs += kByteUs;
                }
            }
        }
        // Makes the next answer start from the current time. Otherwise lineDoneUs would lie far
        // back after a pause and the answer would go out in one burst.
        if (out.empty())
            lineIdle = true;

        // Only a pass that found bytes ready and emptied the outbox writes a stamp, so answers
        // queued together share one.
        if (wasSending && out.empty())
            stamp("tx-last", nowUs());

        // Wake for the next byte to send, the next byte to hand to the
        // device, the device's own hold, or input; at most every 200 ms.
        long long wakeUs = nowUs() + 200000;
        // During a hold only its end counts: lineDoneUs may be long past, and waking for it would
        // keep the loop spinning.
        if (!out.empty()) {
            if (nowMs() < device.readyAt())
                wakeUs = std::min(wakeUs, device.readyAt() * 1000);
            else if (args.fast)
                wakeUs = std::min(wakeUs, nowUs() + 5000);
            else
                wakeUs = std::min(wakeUs, lineDoneUs + kByteUs);
        }
        if (!arriving.empty())
            wakeUs = std::min(wakeUs, arriving.front().first);
        pollfd fds[2] = {{master, POLLIN, 0}, {STDIN_FILENO, POLLIN, 0}};
        // Once standard input has ended it is left out, because its hang-up would be reported on
        // every call and the loop would not sleep.
        const int nfds = stdinOpen ? 2 : 1;
        // A wake time already past becomes 0, a look without waiting. The upper bound gives
        // 200,000,000 ns, which fits a timespec with 0 seconds.
        const long long waitUs = std::clamp(wakeUs - nowUs(), 0LL, 200000LL);
        timespec ts{0, static_cast<long>(waitUs * 1000)};
        const int r = ppoll(fds, nfds, &ts, nullptr);
        // EINTR is how SIGINT and SIGTERM break the wait; the pass then runs to its end and the
        // loop condition sees gStop.
        if (r < 0 && errno != EINTR) {
            std::perror("cp290sim: poll");
            break;
        }

        if (r > 0 && (fds[0].revents & POLLIN)) {
            std::uint8_t buf[512];
            const ssize_t n = read(master, buf, sizeof buf);
            if (n > 0) {
                const long long at = nowUs();
                // Taken when the bytes leave the terminal, before the paced delivery below, so at
                // the real pace a measured latency includes the frame's own time on the wire.
                if (at - lastInputUs > 100000)
                    stamp("rx-first", at);
                lastInputUs = at;
            }
            for (ssize_t i = 0; i < n; ++i) {
                if (args.fast) {
                    device.receive(buf[i], nowMs());
                } else {
                    // Three bytes read together at 1,000,000 us on an idle line are complete at
                    // 1,016,666, 1,033,332 and 1,049,998. max() queues new bytes behind those
                    // still on the wire, which keeps arriving in time order as the delivery loop
                    // needs.
                    inputDoneUs = std::max(inputDoneUs, nowUs()) + kByteUs;
                    arriving.emplace_back(inputDoneUs, buf[i]);
                }
            }
        }
        // A closed pipe may show POLLHUP without POLLIN. The read of 0 bytes then ends the input,
        // while the simulator runs on.
        if (r > 0 && stdinOpen && (fds[1].revents & (POLLIN | POLLHUP))) {
            char buf[256];
            const ssize_t n = read(STDIN_FILENO, buf, sizeof buf);
            if (n <= 0) {
                stdinOpen = false;
            } else {
                // A read can end in the middle of a line or bring several, so the unfinished rest
                // waits here for the next one.
                stdinLine.append(buf, static_cast<std::size_t>(n));
                std::size_t nl;
                while ((nl = stdinLine.find('\n')) != std::string::npos) {
                    std::string line = stdinLine.substr(0, nl);
                    stdinLine.erase(0, nl + 1);
                    if (!line.empty() && line.back() == '\r')
                        line.pop_back();
                    lumora::HouseCode house;
                    lumora::UnitMask mask;
                    int function;
                    // rfind at position 0 tests the prefix only. A report that does not parse
                    // falls through to "not understood", and the three variables are used only
                    // after a successful parse.
                    if (line.rfind("report ", 0) == 0 &&
                        lumora::sim::parseReportRequest(line.substr(7), house, mask, function))
                        device.sendReport(house, mask, function);
                    else if (line == "powerlost")
                        device.setPowerLost(true);
                    else if (line == "silent on")
                        device.setSilent(true);
                    else if (line == "silent off")
                        device.setSilent(false);
                    else if (line == "badsum on")
                        device.setBadChecksum(true);
                    else if (line == "badsum off")
                        device.setBadChecksum(false);
                    else if (line == "dump")
                        std::cout << "memory " << lumora::sim::memoryHex(device.memory()) << std::endl;
                    else if (line.rfind("load ", 0) == 0) {
                        if (!lumora::sim::parseMemoryHex(line.substr(5), device.memory()))
                            std::cerr << "cp290sim: load takes 3072 hex digits\n";
                    } else if (line == "quit")
                        gStop = 1;
                    else if (!line.empty())
                        std::cerr << "cp290sim: not understood: " << line << "\n";
                }
                // Only a line still without its end is left here. The longest useful one, load
                // with its digits, has 3077 characters and stays below the limit.
                if (stdinLine.size() > 8192)
                    stdinLine.clear();
            }
        }
        // Called on every pass, with or without traffic, so timer events and the dropping of
        // unfinished frames do not depend on the host sending anything.
        device.tick(nowMs());
    }
    close(slave);
    close(master);
    return 0;
}
