// Access to "X10.INI" (and the other INI files of the Windows directory)
// with the semantics of the old private-profile calls: case-insensitive
// names, a default for an absent key, a key written with no value removed,
// a section written with no key removed. Every write reads the file as it
// now is, changes that one thing and replaces the file atomically, so that
// LUMORA, LUMCONF and LUMWAKE never undo each other's writes.
#pragma once

#include "core/IniFile.h"

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace lumora {

// $LUMORA_WINDIR, else $XDG_CONFIG_HOME/lumora, else ~/.config/lumora.
std::filesystem::path windowsDirectory();
// The system directory inside the Windows directory.
std::filesystem::path windowsSystemDirectory();

// Reads an integer as the old profile-integer call did: blanks skipped, an
// optional sign, the leading decimal digits; 0 when no digit leads.
int parseProfileInt(std::string_view text);

class ConfigStore {
public:
    explicit ConfigStore(std::filesystem::path file);
    // "X10.INI" in the Windows directory.
    static ConfigStore x10Ini();

    const std::filesystem::path& path() const { return file_; }

    std::optional<std::string> readString(std::string_view section, std::string_view key) const;
    std::string readString(std::string_view section, std::string_view key, std::string_view fallback) const;
    int readInt(std::string_view section, std::string_view key, int fallback) const;
    std::vector<std::string> sectionKeys(std::string_view section) const;
    bool hasSection(std::string_view section) const;

    // An empty optional removes the key. A section, key or value that
    // cannot be stored as it is (line breaks, INI syntax in a key; see
    // isStorableIniKey) is refused: false, the file untouched.
    // Every write says whether it reached the file; a caller that has no
    // better answer to a failure hands the result to noteWrite().
    [[nodiscard]] bool writeString(std::string_view section, std::string_view key,
                                   std::optional<std::string_view> value);
    [[nodiscard]] bool writeInt(std::string_view section, std::string_view key, int value);
    [[nodiscard]] bool deleteKey(std::string_view section, std::string_view key);
    [[nodiscard]] bool deleteSection(std::string_view section);
    // Several changes as one write: all of them reach the file or none does
    // (change returns false to write nothing, as when IniFile::setValue
    // refuses a name or value).
    [[nodiscard]] bool update(const std::function<bool(IniFile&)>& change);
    // Replaces the whole section by these keys and values, in this order, in
    // one write: a failure leaves the file as it was.
    [[nodiscard]] bool replaceSection(std::string_view section,
                                      const std::vector<std::pair<std::string, std::string>>& entries);

    // Why the last write failed.
    const std::string& lastError() const { return error_; }

    // Why the file, which is there, cannot be read (path and reason); empty
    // when it can, or when there is none yet.
    std::optional<std::string> readProblem() const;
    // Start-up: says once that the file cannot be read, if so. A store that
    // cannot be read cannot be written either; that was said with it, so
    // the write failures that follow bring up no further box. False when
    // the file could not be read.
    bool reportReadProblem();
    // The result of a write whose caller has nothing better to do with a
    // failure than to tell the user: the first failed write of the run says
    // which file and why, once; every failure is counted, none is dropped.
    // Returns ok.
    bool noteWrite(bool ok);
    int failedWrites() const { return failedWrites_; }

private:
    const IniFile& current() const;
    template <typename Change>
    bool modify(Change change);

    std::filesystem::path file_;
    mutable IniFile cache_;
    mutable std::optional<std::filesystem::file_time_type> cacheTime_;
    mutable std::uintmax_t cacheSize_ = 0;
    mutable bool cacheValid_ = false;
    std::string error_;
    bool failureReported_ = false;
    int failedWrites_ = 0;
};

// Device paths behind the port names of "X10.INI" ([Devices] COM1..COM4,
// LPT1..LPT3); index 0-based.
std::string comDevicePath(const ConfigStore& config, int index);
std::string lptDevicePath(const ConfigStore& config, int index);

}  // namespace lumora
