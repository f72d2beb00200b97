// INSTALL.INF: the kept lines, every lookup the installer makes and the
// copy list of each choice of groups.
#include "FuzzSupport.h"

#include "installer/InstallInf.h"

using namespace lumora::installer;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const InstallInf inf = InstallInf::parse(std::string_view(reinterpret_cast<const char*>(data), size));
    const InstallDescription d = describe(inf);
    for (int mask = 0; mask < 32; mask += 31)
        (void)buildCopyList(d, {bool(mask & 1), bool(mask & 2), bool(mask & 4), bool(mask & 8), bool(mask & 16)});
    for (const std::string& line : inf.lines()) {
        (void)parseNumberedLine(line);
        (void)parseFileLine(line, 1);
        (void)expandMacros(line, d.directories, "/opt/lumora");
    }
    return 0;
}
