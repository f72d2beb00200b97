// LUMWAKE's one pass, decided without a window: read the automatic-download
// settings, decide whether a download is due today, ask, and start LUMORA
// with the marked event file or plainly.
#pragma once

#include "core/AutoDownload.h"
#include "core/ConfigStore.h"

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace lumora {

inline constexpr const char* kWakeCaption = "LUMWAKE";
inline constexpr const char* kWakeNoProgram =
    "I don't know what program to run (first command line parameter is missing).";

// The program to start, always an absolute path: a name with a "/" as it
// is (made absolute against the current directory), a bare name beside
// LUMWAKE's own executable, with the old program names mapped to the
// installed ones ("LUMORA.EXE" is "lumora").
std::string wakeProgramPath(const std::string& exeName, const std::filesystem::path& ownExecutable);

// The event file as LUMORA is to get it: an absolute path (a bare or
// relative "AutoFile" lies in the data directory), bit 7 of its first byte
// set. Empty when no file is configured.
std::string markedEventFile(const std::string& autoFile, const ConfigStore& config);

// The question; %d is the configured interval.
std::string wakeQuestion(const AutoDownloadSettings& settings, const std::string& exeName);

struct WakeEnvironment {
    int dayOfYear = 0;  // today, 0 = 1 January
    std::filesystem::path ownExecutable;
    // Starts argv; an empty result when it started, else the old start
    // error code shown in "Error starting download, code = %d".
    std::function<std::optional<int>(const std::vector<std::string>&)> start;
};

// Whether the pass will show a box at all (no program, or a download due):
// without one no window system is needed.
bool wakeWillAsk(const char* rawProgram, const ConfigStore& config, int dayOfYear);

// The whole pass. rawProgram is the command line's program, as raw bytes
// (nullptr or empty: the error box). Returns the arguments started, or
// nothing when nothing was started.
std::optional<std::vector<std::string>> runWake(const char* rawProgram, const ConfigStore& config,
                                                const WakeEnvironment& environment);

}  // namespace lumora
