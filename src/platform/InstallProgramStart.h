// Starting the programs of an installer's execution list. A command line is
// split into program and arguments and started directly, never through a
// shell, and the arguments are handed over as the raw bytes they are.
#pragma once

#include <string>
#include <sys/types.h>
#include <vector>

namespace lumora::platform {

struct StartedProgram {
    pid_t pid = -1;  // -1 when the program could not be started
    int error = 0;   // errno of the failure
};

// Starts argv[0] (looked up in PATH when it holds no "/") in its own session.
// A program that cannot be executed (missing, not executable, not a program)
// is a failure with its errno, also when the failure happens in the child.
StartedProgram startProgram(const std::vector<std::string>& argv);

// The old program-start result for a failure (errno): 2 file not found,
// 3 path not found, 5 access denied, 8 out of memory, 11 not a program;
// 0 for anything else. A start succeeded when the old result was 32 or more.
int startErrorCode(int error);

// True while the started program runs; collects its exit once it has ended.
bool programRunning(pid_t pid);

}  // namespace lumora::platform
