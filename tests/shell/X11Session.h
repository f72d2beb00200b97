// The X server of the X11 test binary (see X11TestMain.cpp).
#pragma once

#include "support/XServer.h"

#include <gtest/gtest.h>

#include <string>

namespace lumora::testing {

// Empty when the tests run on Xvfb with openbox; else why they cannot.
extern std::string g_noXServer;

#define LUMORA_NEEDS_X_SERVER()                                                                                        \
    do {                                                                                                               \
        if (!::lumora::testing::g_noXServer.empty())                                                                   \
            GTEST_SKIP() << "no X server with a window manager: " << ::lumora::testing::g_noXServer;                   \
    } while (0)

}  // namespace lumora::testing
