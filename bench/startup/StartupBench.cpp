// bench_startup [RUNS [LUMORA [HELLO [HELLO_TEXT]]]]: how long lumora takes
// from its start until its main window is mapped, and how much memory it
// then holds while idle, each against two hello windows built by the same
// CMake: bench_startup_hello, a main window that draws no text, and
// bench_startup_hello_text, the same window with one "Hello, world" label,
// which pays what any window showing a word pays first (fontconfig, the
// font database, a face opened with FreeType, harfbuzz).
//
// Everything runs on a private X server with a window manager (Xvfb and
// openbox, as the X tests start them). openbox reparents a new window into
// a frame of its own and maps the frame once the window is in it: the
// moment a person sees the window. The bench watches the root window for
// frames being mapped and looks among each frame's children for a window of
// the started process (_NET_WM_PID), not transient for another.
//
// lumora starts as a person's full desk does: 64 units, the Monitor window
// restored at a stored place and size, the Current window, a CP290 (cp290sim
// on a pseudo-terminal, started before the clock runs) answering the status
// request, and two event files of 128 events: the first on the command
// line, the second handed over by a second start once the window is up.
// The idle memory is read when the process has used no processor time for
// 0.6 s, after both files are open.
//
// The three programs run in turn, RUNS times each (default 11, at least 11
// are meant for a quotable median), each round in an order rotated from the
// last, and the bench prints every run, the medians and the median of the
// ratios of each round, lumora / hello and lumora / hello with text.
// LUMORA, HELLO and HELLO_TEXT name other builds to compare (by default
// those of this build tree).
#include "events/EventFile.h"
#include "support/Cp290SimProcess.h"
#include "support/TempDir.h"
#include "support/XServer.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <optional>
#include <poll.h>
#include <sys/stat.h>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace lumora;

std::string lumoraProgram = LUMORA_PROGRAM;
std::string helloProgram = HELLO_PROGRAM;
std::string helloTextProgram = HELLO_TEXT_PROGRAM;
using Clock = std::chrono::steady_clock;

constexpr int kUnits = 64;

EventSlots fullList(int seed)
{
    EventSlots slots{};
    for (int i = 0; i < static_cast<int>(kEventSlotCount); ++i) {
        TimerEvent& e = slots[static_cast<std::size_t>(i)];
        e.setMode(EventMode::Normal);
        e.setDays(i % 3 == 0 ? kWeekdays : kEveryDay);
        e.setHour(static_cast<std::uint8_t>((i + seed) % 24));
        e.setMinute(static_cast<std::uint8_t>((i * 7 + seed) % 60));
        e.setHouse(static_cast<HouseCode>(i % 4));
        e.setUnits(unitBit(1 + (i + seed) % 16));
        e.setFunction(i % 2 ? cp290fn::Off : cp290fn::On);
        AuxWord aux;
        aux.setMonths(kAllYear);
        e.setAux(aux);
    }
    return slots;
}

// The X10.INI of a full desk: 64 units over houses A to D, the Monitor at a
// stored place, the CP290 on the simulator's pseudo-terminal.
void writeDesk(const std::filesystem::path& dir, const std::string& device)
{
    std::ofstream ini(dir / "X10.INI");
    ini << "[Interface]\nPort=COM1\nBase=A\n[Devices]\nCOM1=" << device << "\n";
    ini << "[Options]\nFirstTime=1\nMainWindow=N 40 30 1000 710\nUnitsWindow=N 0 0 560 300\n"
           "MonitorWindow=N 0 300 640 520\nCurrentWindow=N 560 0 900 200\n";
    ini << "[Units]\n";
    for (int i = 0; i < kUnits; ++i)
        ini << static_cast<char>('A' + i / 16) << (1 + i % 16) << "=\n";
    for (int i = 0; i < kUnits; ++i)
        ini << "[" << static_cast<char>('A' + i / 16) << (1 + i % 16) << "]\nTYPE=" << (i % 3 ? "Lamp" : "Appliance")
            << "\nLocation=Room " << i << "\nDESCR=Unit number " << i << "\n";
}

pid_t spawnProgram(const std::string& program, const std::vector<std::string>& args)
{
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&fa, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    std::vector<std::string> all{program};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& a : all)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = -1;
    if (posix_spawn(&pid, program.c_str(), &fa, nullptr, argv.data(), environ) != 0)
        pid = -1;
    posix_spawn_file_actions_destroy(&fa);
    return pid;
}

void endProgram(pid_t pid)
{
    if (pid <= 0)
        return;
    ::kill(pid, SIGKILL);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
}

class Watcher {
public:
    bool open()
    {
        display_ = XOpenDisplay(nullptr);
        if (!display_)
            return false;
        root_ = DefaultRootWindow(display_);
        pidAtom_ = XInternAtom(display_, "_NET_WM_PID", False);
        XSelectInput(display_, root_, SubstructureNotifyMask);
        XSync(display_, False);
        return true;
    }
    ~Watcher()
    {
        if (display_)
            XCloseDisplay(display_);
    }

    // Forgets what was queued before a run starts.
    void drain()
    {
        XSync(display_, False);
        while (XPending(display_)) {
            XEvent e;
            XNextEvent(display_, &e);
        }
    }

    // The time at which a frame holding a main window of pid was mapped.
    std::optional<Clock::time_point> waitForMap(pid_t pid, int timeoutMs)
    {
        const auto end = Clock::now() + std::chrono::milliseconds(timeoutMs);
        while (Clock::now() < end) {
            while (XPending(display_)) {
                XEvent e;
                XNextEvent(display_, &e);
                if (e.type != MapNotify || e.xmap.override_redirect || e.xmap.event != root_)
                    continue;
                const auto at = Clock::now();
                if (holdsMainWindowOf(e.xmap.window, pid))
                    return at;
            }
            pollfd p{ConnectionNumber(display_), POLLIN, 0};
            ::poll(&p, 1, 20);
        }
        return std::nullopt;
    }

private:
    bool holdsMainWindowOf(Window w, pid_t pid, int depth = 0)
    {
        if (ownedBy(w, pid)) {
            Window transientFor = 0;
            return !XGetTransientForHint(display_, w, &transientFor);
        }
        if (depth > 3)
            return false;
        Window rootReturn = 0, parent = 0, *children = nullptr;
        unsigned count = 0;
        if (!XQueryTree(display_, w, &rootReturn, &parent, &children, &count))
            return false;
        bool found = false;
        for (unsigned i = 0; i < count && !found; ++i)
            found = holdsMainWindowOf(children[i], pid, depth + 1);
        if (children)
            XFree(children);
        return found;
    }

    bool ownedBy(Window w, pid_t pid)
    {
        Atom type = 0;
        int format = 0;
        unsigned long items = 0, after = 0;
        unsigned char* data = nullptr;
        if (XGetWindowProperty(display_, w, pidAtom_, 0, 1, False, XA_CARDINAL, &type, &format, &items, &after,
                               &data) != Success)
            return false;
        const bool match = data && items == 1 && format == 32 &&
                           *reinterpret_cast<unsigned long*>(data) == static_cast<unsigned long>(pid);
        if (data)
            XFree(data);
        return match;
    }

    Display* display_ = nullptr;
    Window root_ = 0;
    Atom pidAtom_ = 0;
};

long cpuTicks(pid_t pid)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(in)), {});
    const auto close = text.rfind(')');
    if (close == std::string::npos)
        return -1;
    std::vector<std::string> fields;
    std::string field;
    for (char c : text.substr(close + 2)) {
        if (c == ' ') {
            fields.push_back(field);
            field.clear();
        } else {
            field += c;
        }
    }
    // utime and stime are fields 14 and 15 of the line, 12 and 13 after ")".
    return fields.size() > 12 ? std::stol(fields[11]) + std::stol(fields[12]) : -1;
}

long rssKiB(pid_t pid)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(in, line);)
        if (line.rfind("VmRSS:", 0) == 0)
            return std::stol(line.substr(6));
    return -1;
}

// Waits until the process used no processor time for 0.6 s (at most 10 s).
void waitIdle(pid_t pid)
{
    long last = cpuTicks(pid);
    int quiet = 0;
    const auto end = Clock::now() + std::chrono::seconds(10);
    while (quiet < 3 && Clock::now() < end) {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        const long now = cpuTicks(pid);
        quiet = now == last ? quiet + 1 : 0;
        last = now;
    }
}

struct Run {
    double mapSeconds = 0;
    long rss = 0;
};

std::optional<Run> runLumora(Watcher& watcher)
{
    testing::TempDir dir;
    // A desktop's runtime directory (/run/user/UID) is a tmpfs: a private
    // one on /dev/shm where there is one, else in the temporary directory.
    std::string runtime = (dir.path() / "run").string();
    char shm[] = "/dev/shm/lumora-bench-XXXXXX";
    if (::mkdtemp(shm))
        runtime = shm;
    else
        std::filesystem::create_directory(runtime);
    ::chmod(runtime.c_str(), 0700);
    ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    // Gone afterwards, and no longer named to the next program (Qt would
    // make it again).
    struct RemoveAfter {
        std::string path;
        ~RemoveAfter()
        {
            ::unsetenv("XDG_RUNTIME_DIR");
            std::error_code ec;
            std::filesystem::remove_all(path, ec);
        }
    } removeRuntime{runtime};
    ::setenv("XDG_CONFIG_HOME", (dir.path() / "config").c_str(), 1);
    testing::Cp290SimProcess sim;
    if (sim.slavePath().empty()) {
        std::fprintf(stderr, "cp290sim did not start (%s)\n", testing::Cp290SimProcess::binaryPath().c_str());
        return std::nullopt;
    }
    writeDesk(dir.path(), sim.slavePath());
    const auto first = dir.path() / "first.x10";
    const auto second = dir.path() / "second.x10";
    if (!writeEventFile(first, fullList(0), EventFileLayout{}) ||
        !writeEventFile(second, fullList(5), EventFileLayout{}))
        return std::nullopt;
    watcher.drain();
    const auto t0 = Clock::now();
    const pid_t pid = spawnProgram(lumoraProgram, {first.string()});
    const auto mapped = watcher.waitForMap(pid, 30000);
    std::optional<Run> run;
    if (mapped) {
        run = Run{std::chrono::duration<double>(*mapped - t0).count(), 0};
        // The second file, as a second start hands it to the running one.
        const pid_t handOver = spawnProgram(lumoraProgram, {second.string()});
        const auto end = Clock::now() + std::chrono::seconds(10);
        int status = 0;
        while (::waitpid(handOver, &status, WNOHANG) == 0 && Clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        endProgram(handOver);  // a program that does not hand over
        waitIdle(pid);
        run->rss = rssKiB(pid);
    } else {
        std::fprintf(stderr, "lumora's main window was not mapped\n");
    }
    endProgram(pid);
    return run;
}

std::optional<Run> runHello(Watcher& watcher, const std::string& program)
{
    watcher.drain();
    const auto t0 = Clock::now();
    const pid_t pid = spawnProgram(program, {});
    const auto mapped = watcher.waitForMap(pid, 30000);
    std::optional<Run> run;
    if (mapped) {
        run = Run{std::chrono::duration<double>(*mapped - t0).count(), 0};
        waitIdle(pid);
        run->rss = rssKiB(pid);
    } else {
        std::fprintf(stderr, "the hello window %s was not mapped\n", program.c_str());
    }
    endProgram(pid);
    return run;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}


struct Series {
    std::vector<double> map, rss;
    void add(const Run& r)
    {
        map.push_back(r.mapSeconds);
        rss.push_back(static_cast<double>(r.rss));
    }
};

void printRatios(int runs, const char* name, const Series& l, const char* against, const Series& h)
{
    std::vector<double> mapRatio, rssRatio;
    for (std::size_t i = 0; i < l.map.size(); ++i) {
        mapRatio.push_back(l.map[i] / h.map[i]);
        rssRatio.push_back(l.rss[i] / h.rss[i]);
    }
    std::printf("median of %d: start to mapped main window: %s %.1f ms, %s %.1f ms, ratio %.2f\n", runs, name,
                median(l.map) * 1000, against, median(h.map) * 1000, median(mapRatio));
    std::printf("median of %d: idle resident memory: %s %.0f KiB, %s %.0f KiB, ratio %.2f\n", runs, name,
                median(l.rss), against, median(h.rss), median(rssRatio));
}

}  // namespace

int main(int argc, char** argv)
{
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 11;
    if (argc > 2)
        lumoraProgram = argv[2];
    if (argc > 3)
        helloProgram = argv[3];
    if (argc > 4)
        helloTextProgram = argv[4];
    testing::XServer x;
    if (!x.start()) {
        std::fprintf(stderr, "no X server: %s\n", x.why().c_str());
        return 1;
    }
    Watcher watcher;
    if (!watcher.open()) {
        std::fprintf(stderr, "cannot open the display %s\n", x.display().c_str());
        return 1;
    }
    // One of each first, not counted: the caches of the disk and of the
    // font configuration are then warm for all.
    if (!runHello(watcher, helloProgram) || !runHello(watcher, helloTextProgram) || !runLumora(watcher))
        return 1;
    Series lumora, hello, helloText;
    std::printf("run   lumora map ms  hello map ms  text map ms   lumora RSS KiB  hello RSS KiB  text RSS KiB\n");
    for (int i = 0; i < runs; ++i) {
        // Each round in an order rotated from the last, so that a drift of
        // the machine's speed meets all three alike.
        std::optional<Run> l, h, t;
        for (int k = 0; k < 3; ++k) {
            switch ((i + k) % 3) {
            case 0: l = runLumora(watcher); break;
            case 1: h = runHello(watcher, helloProgram); break;
            default: t = runHello(watcher, helloTextProgram); break;
            }
        }
        if (!l || !h || !t)
            return 1;
        std::printf("%3d   %13.1f  %12.1f  %11.1f   %14ld  %13ld  %12ld\n", i + 1, l->mapSeconds * 1000,
                    h->mapSeconds * 1000, t->mapSeconds * 1000, l->rss, h->rss, t->rss);
        lumora.add(*l);
        hello.add(*h);
        helloText.add(*t);
    }
    printRatios(runs, "lumora", lumora, "hello", hello);
    printRatios(runs, "lumora", lumora, "hello with text", helloText);
    // What one label costs the yardstick: the floor of any window with text.
    printRatios(runs, "hello with text", helloText, "hello", hello);
    return 0;
}
