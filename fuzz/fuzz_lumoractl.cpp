// lumoractl's arguments: the input is split at NUL bytes into argv words and
// run as a command, with no device and a private X10.INI (commands that
// need a device stop at their usage checks or at the missing port).
// "expand" is left out: it writes where its arguments say.
#include "FuzzSupport.h"

#include "tools/lumoractl/CommandLine.h"
#include "tools/lumoractl/Commands.h"

#include <cstdio>

using namespace lumora::ctl;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const bool quiet = [] {
        // The commands' output is of no interest; their usage lines on
        // stderr are (and libFuzzer reports there).
        (void)std::freopen("/dev/null", "w", stdout);
        return true;
    }();
    (void)quiet;
    const auto dir = lumora::fuzz::scratchDir();
    std::vector<std::string> argv;
    std::string word;
    for (std::size_t i = 0; i < size; ++i) {
        if (data[i] == 0) {
            argv.push_back(word);
            word.clear();
        } else {
            word += static_cast<char>(data[i]);
        }
    }
    argv.push_back(word);
    (void)parseIntInRange(argv.front(), -180, 180);
    (void)parseWeekday(argv.front());

    Invocation inv;
    if (parseInvocation(argv, inv))
        return 0;
    if (inv.global.help || inv.commandHelp || inv.command.empty() || inv.command == "expand")
        return 0;
    inv.global.device.reset();
    inv.global.port.reset();
    inv.global.ini = (dir / "lumoractl.ini").string();
    if (const CommandInfo* info = findCommand(inv.command))
        (void)runCommand(inv, *info);
    return 0;
}
