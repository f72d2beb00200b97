// default.pla: the record scan at start-up and the backup at exit.
#include "FuzzSupport.h"

#include "core/ConfigKeys.h"
#include "core/Workspace.h"

using namespace lumora;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // The start-up changes into the data directory; the fuzzer's own
    // folders are relative to where it started.
    static const std::filesystem::path start = std::filesystem::current_path();
    const auto dir = fuzz::scratchDir();
    fuzz::writeScratch("default.pla", data, size);
    ConfigStore config(dir / "X10.INI");
    (void)config.writeString(szSec_options, KEY_DIR, std::string_view(dir.string()));
    Workspace ws;
    ws.openAtStartup(config, dir);
    ws.scan();
    if (!ws.corrupt()) {
        ws.saveAtExit(config, dir, {});
    }
    std::filesystem::current_path(start);
    return 0;
}
