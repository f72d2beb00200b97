// The disk-set test runs as a desktop user would install LUMORA: started as
// root (as the tests are), the whole binary becomes "nobody" before Qt
// starts, so the installer and the lumconf it starts run unprivileged.
#include <grp.h>
#include <unistd.h>

#include "support/TestApp.h"

#include <gtest/gtest.h>

namespace {
constexpr uid_t kNobody = 65534;
}

int main(int argc, char** argv)
{
    if (::geteuid() == 0) {
        if (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0)
            return 99;
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    lumora::testing::testApp(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
