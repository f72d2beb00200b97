// Driving real programs on the test's X server with xdotool: wait for a
// window by its exact title and give it the focus, press keys.
#pragma once

#include "support/RunProgram.h"

#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace lumora::testing {

inline bool haveXdotool()
{
    return runProgram("/usr/bin/env", {"xdotool", "--version"}, 5000).exitCode == 0;
}

inline bool xdotool(const std::vector<std::string>& args)
{
    std::vector<std::string> all{"xdotool"};
    all.insert(all.end(), args.begin(), args.end());
    return runProgram("/usr/bin/env", all, 10000).exitCode == 0;
}

// Waits until a window of that exact title is mapped, then focuses it.
inline bool focusWindow(const std::string& title, int ms = 15000)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < end) {
        const auto found =
            runProgram("/usr/bin/env", {"xdotool", "search", "--onlyvisible", "--name", "^" + title + "$"}, 5000);
        if (found.exitCode == 0 && !found.out.empty()) {
            xdotool({"windowactivate", "--sync", found.out.substr(0, found.out.find('\n'))});
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    return false;
}

// A key, then time for what it starts (a mnemonic clicks its button only
// after the button's short press animation).
inline bool key(const std::string& k)
{
    const bool ok = xdotool({"key", "--clearmodifiers", k});
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    return ok;
}

}  // namespace lumora::testing
