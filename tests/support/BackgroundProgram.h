// One of the project's programs running beside a test (a server such as
// lumoractl mqtt): its standard output and error are collected while it
// runs, a signal ends it, and the exit code is read. Killed when the object
// goes, if still running.
#pragma once

#include <cerrno>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

// Starts a program with its standard output and error on two pipes, and lets a test look at it
// while it runs. No thread reads in the background: bytes leave the pipes only when out(), err(),
// waitForErr() or the end of wait() calls collect(). The end of the program is noticed only in
// exited(), which reaps it and stores the code that wait(), signal() and the destructor then go
// by.
extern char** environ;

namespace lumora::testing {

class BackgroundProgram {
public:
    BackgroundProgram(const std::string& program, const std::vector<std::string>& args)
    {
        int out[2], err[2];
        // Close-on-exec keeps these four descriptors out of the program; the copies that adddup2
        // makes on 1 and 2 do not carry the flag and stay open.
        if (::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(err, O_CLOEXEC) != 0)
            return;
        posix_spawn_file_actions_t fa;
        posix_spawn_file_actions_init(&fa);
        posix_spawn_file_actions_adddup2(&fa, out[1], STDOUT_FILENO);
        posix_spawn_file_actions_adddup2(&fa, err[1], STDERR_FILENO);
        posix_spawn_file_actions_addopen(&fa, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
        std::vector<char*> argv{const_cast<char*>(program.c_str())};
        for (const auto& a : args)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        if (posix_spawn(&pid_, program.c_str(), &fa, nullptr, argv.data(), environ) != 0)
            pid_ = -1;
        posix_spawn_file_actions_destroy(&fa);
        ::close(out[1]);
        ::close(err[1]);
        // Only the read ends are kept. They are set non-blocking so that collect() can empty them
        // and return while the program still runs.
        out_ = out[0];
        err_ = err[0];
        ::fcntl(out_, F_SETFL, O_NONBLOCK);
        ::fcntl(err_, F_SETFL, O_NONBLOCK);
    }
    ~BackgroundProgram()
    {
        // A code already stored means the process was reaped, and its number may belong to another
        // process by now.
        if (pid_ > 0 && exitCode_ == kRunning) {
            ::kill(pid_, SIGKILL);
            (void)wait(5000);
        }
        for (int fd : {out_, err_})
            if (fd >= 0)
                ::close(fd);
    }
    BackgroundProgram(const BackgroundProgram&) = delete;
    BackgroundProgram& operator=(const BackgroundProgram&) = delete;

    bool started() const { return pid_ > 0; }
    pid_t pid() const { return pid_; }

    const std::string& out()
    {
        collect();
        return out_text_;
    }
    const std::string& err()
    {
        collect();
        return err_text_;
    }
    // Waits until standard error holds the text; true when it came.
    bool waitForErr(const std::string& text, int timeoutMs)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        while (err().find(text) == std::string::npos) {
            // A program that has ended writes nothing more, so waiting stops early. The last look
            // still finds text written just before the end.
            if (std::chrono::steady_clock::now() >= end || exited())
                return err().find(text) != std::string::npos;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return true;
    }

    void signal(int sig)
    {
        if (pid_ > 0 && exitCode_ == kRunning)
            ::kill(pid_, sig);
    }
    // The exit code (128 + n after signal n), or -1 when it did not end in time.
    int wait(int timeoutMs)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        while (!exited()) {
            if (std::chrono::steady_clock::now() >= end)
                return -1;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        // Takes what was written between the last read and the exit.
        collect();
        return exitCode_;
    }

private:
    // Outside 0..255 and 128 + n, so no real exit code can be taken for it.
    static constexpr int kRunning = -1000;
    bool exited()
    {
        // A process can be reaped only once, so later calls answer from the stored code.
        if (exitCode_ != kRunning)
            return true;
        if (pid_ <= 0)
            return true;
        int status = 0;
        const pid_t r = ::waitpid(pid_, &status, WNOHANG);
        if (r == pid_) {
            // Exit code 3 gives 3; an end by SIGTERM (15) gives 128 + 15 = 143.
            exitCode_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            return true;
        }
        return false;
    }
    void collect()
    {
        char buffer[4096];
        for (auto [fd, text] : {std::pair{out_, &out_text_}, std::pair{err_, &err_text_}}) {
            if (fd < 0)
                continue;
            ssize_t n;
            // Stops at 0 (the write ends are closed) or -1 (nothing there at the moment).
            while ((n = ::read(fd, buffer, sizeof buffer)) > 0)
                text->append(buffer, static_cast<std::size_t>(n));
        }
    }

    pid_t pid_ = -1;
    int out_ = -1;
    int err_ = -1;
    int exitCode_ = kRunning;
    std::string out_text_;
    std::string err_text_;
};

}  // namespace lumora::testing
