#include "autostart/WakeCheck.h"

#include "core/ConfigKeys.h"
#include "core/Messages.h"
#include "shared/DataDirectory.h"
#include "shared/ProgramNames.h"

#include <ctime>

namespace lumora {
namespace {

// Days since the last download, the year always counted as 365 days; a
// download is due once they reach the interval. Only a negative
// "LastDownload" means none; intervals run from 1 to 365 (0 is off).
bool downloadDue(int today, int lastDownload, int interval)
{
    if (interval <= 0 || interval > 365 || lastDownload < 0 || lastDownload > 365)
        return false;
    const int elapsed = today >= lastDownload ? today - lastDownload : today + 365 - lastDownload;
    return elapsed >= interval;
}

std::string formatInt(const char* pattern, int value, const std::string& text)
{
    std::string out;
    for (const char* p = pattern; *p; ++p) {
        if (p[0] == '%' && p[1] == 'd') {
            out += std::to_string(value);
            ++p;
        } else if (p[0] == '%' && p[1] == 's') {
            out += text;
            ++p;
        } else {
            out += *p;
        }
    }
    return out;
}

}  // namespace

WakeSettings readWakeSettings(const ConfigStore& config)
{
    WakeSettings s;
    s.autoFile = config.readString(szSec_options, KEY_AutoFile, "");
    s.lastDownload = config.readInt(szSec_options, KEY_LastDownload, -1);
    s.autoInterval = config.readInt(szSec_options, KEY_AutoInterval, 0);
    return s;
}

std::string wakeProgramPath(const std::string& exeName, const std::filesystem::path& ownExecutable)
{
    if (exeName.find('/') != std::string::npos) {
        std::error_code ec;
        const std::filesystem::path p(exeName);
        return (p.is_absolute() ? p : std::filesystem::absolute(p, ec)).string();
    }
    return (ownExecutable.parent_path() / installedProgramName(exeName)).string();
}

std::string markedEventFile(const std::string& autoFile, const ConfigStore& config)
{
    if (autoFile.empty())
        return {};
    std::string path = autoFile;
    if (path.front() != '/')
        path = (dataDirectory(config) / autoFile).string();
    reinterpret_cast<unsigned char&>(path.front()) |= 0x80;
    return path;
}

std::string wakeQuestion(const WakeSettings& settings, const std::string& exeName)
{
    if (!settings.autoFile.empty())
        return formatInt("The last CP-290 download was done over %d days ago, do you want to download\r %s?",
                         settings.autoInterval, settings.autoFile);
    return formatInt("The last CP-290 download was done over %d days ago, do you want to start %s?",
                     settings.autoInterval, exeName);
}

std::optional<std::vector<std::string>> runWake(const char* rawProgram, const ConfigStore& config,
                                                const WakeEnvironment& environment)
{
    if (!rawProgram || !*rawProgram) {
        showMessage(kWakeNoProgram, kWakeCaption, MsgIcon::Stop, MsgButtons::Ok);
        return std::nullopt;
    }
    const std::string exeName = rawProgram;
    const WakeSettings settings = readWakeSettings(config);
    if (!downloadDue(environment.dayOfYear, settings.lastDownload, settings.autoInterval))
        return std::nullopt;
    if (showMessage(wakeQuestion(settings, exeName), kWakeCaption, MsgIcon::Question, MsgButtons::YesNo) !=
        MsgAnswer::Yes)
        return std::nullopt;

    // Program and event file are two arguments, so that blanks in either
    // stay where they are.
    std::vector<std::string> argv{wakeProgramPath(exeName, environment.ownExecutable)};
    if (auto file = markedEventFile(settings.autoFile, config); !file.empty())
        argv.push_back(std::move(file));
    if (const auto failure = environment.start ? environment.start(argv) : std::optional<int>(0)) {
        showMessage(formatInt("Error starting download, code = %d", *failure, ""), kWakeCaption, MsgIcon::Stop,
                    MsgButtons::Ok);
        return std::nullopt;
    }
    return argv;
}

int localDayOfYear()
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return local.tm_yday;
}

}  // namespace lumora
