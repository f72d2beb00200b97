// A private X server with a window manager for the tests whose behaviour
// depends on real window frames: Xvfb on a display of its own choosing
// (-displayfd), then openbox on it. start() leaves DISPLAY set for the
// programs and widgets of the test; why() says what went wrong when it
// could not start, so that the test is skipped with that line.
#pragma once

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace lumora::testing {

class XServer {
public:
    XServer() = default;
    XServer(const XServer&) = delete;
    XServer& operator=(const XServer&) = delete;
    ~XServer()
    {
        stop(wm_);
        stop(x_);
    }

    bool start()
    {
        int pipeFds[2];
        if (::pipe(pipeFds) != 0)
            return fail("no pipe");
        ::fcntl(pipeFds[0], F_SETFD, FD_CLOEXEC);
        const std::string fd = std::to_string(pipeFds[1]);
        x_ = spawn({"Xvfb", "-displayfd", fd, "-screen", "0", "1280x1024x24", "-nolisten", "tcp", "-noreset"},
                   pipeFds[1]);
        ::close(pipeFds[1]);
        if (x_ <= 0) {
            ::close(pipeFds[0]);
            return fail("Xvfb could not be started (is it installed?)");
        }
        std::string number;
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (std::chrono::steady_clock::now() < end) {
            pollfd p{pipeFds[0], POLLIN, 0};
            if (::poll(&p, 1, 100) <= 0)
                continue;
            char c;
            if (::read(pipeFds[0], &c, 1) != 1 || c == '\n')
                break;
            number += c;
        }
        ::close(pipeFds[0]);
        if (number.empty())
            return fail("Xvfb did not report a display");
        display_ = ":" + number;
        ::setenv("DISPLAY", display_.c_str(), 1);
        wm_ = spawn({"openbox", "--sm-disable"}, -1);
        if (wm_ <= 0)
            return fail("openbox could not be started (is it installed?)");
        // openbox needs a moment to take the screen; a window mapped before
        // that would get no frame.
        std::this_thread::sleep_for(std::chrono::milliseconds(700));
        int status = 0;
        if (::waitpid(wm_, &status, WNOHANG) == wm_) {
            wm_ = -1;
            return fail("openbox ended at once");
        }
        return true;
    }

    const std::string& display() const { return display_; }
    const std::string& why() const { return why_; }

private:
    bool fail(std::string why)
    {
        why_ = std::move(why);
        return false;
    }
    static pid_t spawn(std::vector<std::string> args, int keepFd)
    {
        posix_spawn_file_actions_t fa;
        posix_spawn_file_actions_init(&fa);
        posix_spawn_file_actions_addopen(&fa, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&fa, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
        (void)keepFd;  // a plain pipe() end is inherited as it is
        std::vector<char*> argv;
        for (auto& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        pid_t pid = -1;
        if (posix_spawnp(&pid, argv[0], &fa, nullptr, argv.data(), environ) != 0)
            pid = -1;
        posix_spawn_file_actions_destroy(&fa);
        return pid;
    }
    static void stop(pid_t& pid)
    {
        if (pid <= 0)
            return;
        ::kill(pid, SIGTERM);
        int status = 0;
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
        pid = -1;
    }

    pid_t x_ = -1;
    pid_t wm_ = -1;
    std::string display_;
    std::string why_;
};

}  // namespace lumora::testing
