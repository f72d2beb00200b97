// Test binaries that must run as a desktop user would (lumconf refuses to
// set up root's desktop; the installer must meet ordinary permissions):
// started as root, as the tests are, the whole process becomes "nobody"
// before Qt starts.
#pragma once

#include <grp.h>
#include <unistd.h>

namespace lumora::testing {

inline constexpr uid_t kNobody = 65534;

// False when the process is root and could not give up its rights.
inline bool becomeNobody()
{
    if (::geteuid() != 0)
        return true;
    return ::setgroups(0, nullptr) == 0 && ::setgid(kNobody) == 0 && ::setuid(kNobody) == 0;
}

}  // namespace lumora::testing
