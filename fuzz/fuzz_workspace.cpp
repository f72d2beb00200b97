// default.pla: the record scan at start-up and the backup at exit.
#include "FuzzSupport.h"

#include "core/ConfigKeys.h"
#include "core/Workspace.h"

using namespace lumora;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const auto dir = fuzz::scratchDir();
    fuzz::writeScratch("default.pla", data, size);
    ConfigStore config(dir / "X10.INI");
    (void)config.writeString(szSec_options, KEY_DIR, std::string_view(dir.string()));
    Workspace ws;
    ws.openAtStartup(config, dir);
    ws.scan();
    if (!ws.corrupt()) {
        // The backup must be the file exactly; the new workspace the end record.
        ws.saveAtExit(config, dir, {});
    }
    return 0;
}
