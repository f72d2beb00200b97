#include "core/ConfigStore.h"

#include "core/ConfigKeys.h"
#include "core/Messages.h"

#include <cstdlib>

namespace lumora {

std::filesystem::path windowsDirectory()
{
    if (const char* dir = std::getenv("LUMORA_WINDIR"); dir && *dir)
        return dir;
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg)
        return std::filesystem::path(xdg) / "lumora";
    const char* home = std::getenv("HOME");
    return std::filesystem::path(home && *home ? home : ".") / ".config" / "lumora";
}

std::filesystem::path windowsSystemDirectory()
{
    return windowsDirectory() / "system";
}

int parseProfileInt(std::string_view text)
{
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t'))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) {
        negative = text[i] == '-';
        ++i;
    }
    long long value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        value = value * 10 + (text[i] - '0');
        if (value > 0x7FFFFFFF)
            value = 0x7FFFFFFF;
    }
    return static_cast<int>(negative ? -value : value);
}

ConfigStore::ConfigStore(std::filesystem::path file) : file_(std::move(file)) {}

ConfigStore ConfigStore::x10Ini()
{
    return ConfigStore(windowsDirectory() / szAppNameIni);
}

const IniFile& ConfigStore::current() const
{
    // The file is read again whenever it changed on disk: the companion
    // programs write it too.
    std::error_code ec;
    const auto time = std::filesystem::last_write_time(file_, ec);
    const auto size = ec ? 0 : std::filesystem::file_size(file_, ec);
    const std::optional<std::filesystem::file_time_type> stamp = ec ? std::nullopt : std::optional(time);
    if (!cacheValid_ || stamp != cacheTime_ || size != cacheSize_) {
        auto loaded = IniFile::load(file_);
        cache_ = loaded ? std::move(*loaded) : IniFile{};
        cacheTime_ = stamp;
        cacheSize_ = size;
        cacheValid_ = true;
    }
    return cache_;
}

std::optional<std::string> ConfigStore::readString(std::string_view section, std::string_view key) const
{
    return current().value(section, key);
}

std::string ConfigStore::readString(std::string_view section, std::string_view key, std::string_view fallback) const
{
    auto value = readString(section, key);
    return value ? *value : std::string(fallback);
}

int ConfigStore::readInt(std::string_view section, std::string_view key, int fallback) const
{
    const auto value = readString(section, key);
    if (!value || value->empty())
        return fallback;
    return parseProfileInt(*value);
}

std::vector<std::string> ConfigStore::sectionKeys(std::string_view section) const
{
    return current().keys(section);
}

bool ConfigStore::hasSection(std::string_view section) const
{
    return current().hasSection(section);
}

template <typename Change>
bool ConfigStore::modify(Change change)
{
    error_.clear();
    auto loaded = IniFile::load(file_, &error_);
    if (!loaded)
        return false;
    if (!change(*loaded)) {
        error_ = "Cannot write " + file_.string() + ": a name or value holds a line break or INI syntax";
        return false;
    }
    if (!loaded->save(file_, &error_)) {
        cacheValid_ = false;
        return false;
    }
    cache_ = std::move(*loaded);
    std::error_code ec;
    cacheTime_ = std::filesystem::last_write_time(file_, ec);
    cacheSize_ = ec ? 0 : std::filesystem::file_size(file_, ec);
    cacheValid_ = !ec;
    return true;
}

bool ConfigStore::writeString(std::string_view section, std::string_view key, std::optional<std::string_view> value)
{
    if (!value)
        return deleteKey(section, key);
    return modify([&](IniFile& ini) { return ini.setValue(section, key, *value); });
}

bool ConfigStore::writeInt(std::string_view section, std::string_view key, int value)
{
    const std::string text = std::to_string(value);
    return writeString(section, key, std::string_view(text));
}

bool ConfigStore::deleteKey(std::string_view section, std::string_view key)
{
    return modify([&](IniFile& ini) {
        ini.removeKey(section, key);
        return true;
    });
}

bool ConfigStore::deleteSection(std::string_view section)
{
    return modify([&](IniFile& ini) {
        ini.removeSection(section);
        return true;
    });
}

bool ConfigStore::update(const std::function<bool(IniFile&)>& change)
{
    return modify([&](IniFile& ini) { return change(ini); });
}

bool ConfigStore::replaceSection(std::string_view section,
                                 const std::vector<std::pair<std::string, std::string>>& entries)
{
    return update([&](IniFile& ini) {
        ini.removeSection(section);
        for (const auto& [key, value] : entries)
            if (!ini.setValue(section, key, value))
                return false;
        return true;
    });
}

std::optional<std::string> ConfigStore::readProblem() const
{
    std::string why;
    if (IniFile::load(file_, &why))
        return std::nullopt;
    return why.empty() ? "Cannot read " + file_.string() : why;
}

bool ConfigStore::reportReadProblem()
{
    const auto problem = readProblem();
    if (!problem)
        return true;
    showMessage(*problem + "\r\rLUMORA starts without its settings, and what is changed in this run is not saved.",
                "Initialization", MsgIcon::Exclamation);
    failureReported_ = true;
    return false;
}

bool ConfigStore::noteWrite(bool ok)
{
    if (ok)
        return true;
    ++failedWrites_;
    if (!failureReported_) {
        failureReported_ = true;
        const std::string why = error_.empty() ? "Cannot write " + file_.string() : error_;
        showMessage(why + "\r\rSettings changed in this run are not being saved.", "Save Configuration",
                    MsgIcon::Exclamation);
    }
    return false;
}

std::string comDevicePath(const ConfigStore& config, int index)
{
    static constexpr const char* kKeys[4] = {"COM1", "COM2", "COM3", "COM4"};
    static constexpr const char* kDefaults[4] = {"/dev/ttyS0", "/dev/ttyS1", "/dev/ttyS2", "/dev/ttyS3"};
    if (index < 0 || index > 3)
        return {};
    auto value = config.readString(SEC_DEVICES, kKeys[index]);
    return value && !value->empty() ? *value : kDefaults[index];
}

std::string lptDevicePath(const ConfigStore& config, int index)
{
    static constexpr const char* kKeys[3] = {"LPT1", "LPT2", "LPT3"};
    static constexpr const char* kDefaults[3] = {"/dev/parport0", "/dev/parport1", "/dev/parport2"};
    if (index < 0 || index > 2)
        return {};
    auto value = config.readString(SEC_DEVICES, kKeys[index]);
    return value && !value->empty() ? *value : kDefaults[index];
}

}  // namespace lumora
