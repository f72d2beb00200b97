#include "shell/StartupRules.h"

namespace lumora {

CommandLineFile parseCommandLineFile(const char* rawArgument)
{
    CommandLineFile file;
    if (!rawArgument || !*rawArgument)
        return file;
    file.path = rawArgument;
    auto& first = reinterpret_cast<unsigned char&>(file.path[0]);
    if (first & 0x80) {
        first &= 0x7F;
        file.autoDownload = true;
    }
    return file;
}

std::filesystem::path resolveCommandLinePath(const std::filesystem::path& name,
                                             const std::filesystem::path& startupDirectory,
                                             const std::filesystem::path& dataDirectory)
{
    if (name.empty() || name.is_absolute())
        return name;
    std::error_code ec;
    if (!startupDirectory.empty()) {
        const std::filesystem::path there = startupDirectory / name;
        if (std::filesystem::exists(there, ec))
            return there.lexically_normal();
    }
    return (dataDirectory / name).lexically_normal();
}

bool decideUse3D(int use3dValue, bool buttonFacesWhite)
{
    if (use3dValue == -1)
        return !buttonFacesWhite;
    return use3dValue != 0;
}

}  // namespace lumora
