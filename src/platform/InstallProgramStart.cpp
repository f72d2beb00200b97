#include "platform/InstallProgramStart.h"

#include <cerrno>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

extern char** environ;

namespace lumora::platform {

StartedProgram startProgram(const std::vector<std::string>& argv)
{
    StartedProgram started;
    if (argv.empty() || argv[0].empty()) {
        started.error = ENOENT;
        return started;
    }
    std::vector<char*> args;
    for (const auto& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);

    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    // The started program outlives the installer and should not share its
    // terminal's signals; it also starts with the default signal dispositions.
    sigset_t all;
    sigfillset(&all);
    posix_spawnattr_setsigdefault(&attr, &all);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGDEF);
    pid_t pid = -1;
    const int rc = posix_spawnp(&pid, args[0], nullptr, &attr, args.data(), environ);
    posix_spawnattr_destroy(&attr);
    if (rc != 0) {
        started.error = rc;
        return started;
    }
    started.pid = pid;
    return started;
}

int startErrorCode(int error)
{
    switch (error) {
    case ENOENT: return 2;
    case ENOTDIR:
    case ELOOP:
    case ENAMETOOLONG: return 3;
    case EACCES:
    case EPERM:
    case ETXTBSY: return 5;
    case ENOMEM:
    case EAGAIN:
    case E2BIG: return 8;
    case ENOEXEC:
    case EISDIR: return 11;
    default: return 0;
    }
}

bool programRunning(pid_t pid)
{
    if (pid <= 0)
        return false;
    int status = 0;
    const pid_t r = ::waitpid(pid, &status, WNOHANG);
    return r == 0;
}

}  // namespace lumora::platform
