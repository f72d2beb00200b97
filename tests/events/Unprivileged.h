// Runs a piece of a test as an ordinary user. File permissions do not stop
// root, and the tests run as root in the build containers: there the piece
// runs in a child process under uid/gid 65534 and reports back through its
// exit status (bits of the int it returns, 0..255).
#pragma once

#include <functional>
#include <sys/wait.h>
#include <unistd.h>

namespace lumora::testing {

inline int runUnprivileged(const std::function<int()>& piece)
{
    if (::geteuid() != 0)
        return piece();
    const pid_t child = ::fork();
    if (child == 0) {
        if (::setgid(65534) != 0 || ::setuid(65534) != 0)
            ::_exit(255);
        ::_exit(piece() & 0xFF);
    }
    int status = 0;
    if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status))
        return 255;
    return WEXITSTATUS(status);
}

}  // namespace lumora::testing
