// Runs a piece of a test as the unprivileged user "nobody" in a child
// process, for the permission paths that root never sees.
#pragma once

#include <functional>
#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

namespace lumora::testing {

inline constexpr uid_t kNobody = 65534;

inline bool canBecomeNobody() { return ::geteuid() == 0; }

// The child's exit status: what fn returned, or 99 when it could not become
// nobody or did not end normally.
inline int runAsNobody(const std::function<int()>& fn)
{
    const pid_t pid = ::fork();
    if (pid == 0) {
        if (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0)
            ::_exit(99);
        ::_exit(fn());
    }
    int status = 0;
    if (pid < 0 || ::waitpid(pid, &status, 0) != pid || !WIFEXITED(status))
        return 99;
    return WEXITSTATUS(status);
}

}  // namespace lumora::testing
