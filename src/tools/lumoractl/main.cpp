// lumoractl: the CP290 and LUMORA's files from scripts, cron jobs and
// servers without a desktop.
#include "core/ConfigKeys.h"
#include "core/ConfigStore.h"
#include "core/Messages.h"
#include "core/Settings.h"
#include "tools/lumoractl/CliSession.h"
#include "tools/lumoractl/CommandLine.h"
#include "tools/lumoractl/Commands.h"

#include <cstdio>
#include <string>
#include <vector>

using namespace lumora;
using namespace lumora::ctl;

int main(int argc, char** argv)
{
    std::vector<std::string> words(argv + 1, argv + argc);
    Invocation inv;
    // An error text from the parser goes to standard error with the usage line, so standard output
    // stays empty for scripts.
    if (auto error = parseInvocation(words, inv)) {
        std::fprintf(stderr, "lumoractl: %s\n%s\n", error->c_str(), usageLine().c_str());
        return kExitUsage;
    }
    if (inv.command.empty()) {
        std::fputs(toolHelp().c_str(), stdout);
        return kExitOk;
    }
    // The result is dereferenced untested, so parseInvocation has to refuse names that findCommand
    // doesn't know, and the empty name must be handled above.
    const CommandInfo& info = *findCommand(inv.command);
    // Help is answered before runCommand, so asking for it never starts the command.
    if (inv.commandHelp || inv.global.help) {
        std::fputs(commandHelp(info).c_str(), stdout);
        return kExitOk;
    }
    return runCommand(inv, info);
}
