// A private temporary directory for one test, removed afterwards. It also
// becomes the Windows directory ($LUMORA_WINDIR) while it lives, and holds
// the default data directory ($XDG_DATA_HOME/lumora) unless the test
// chose an XDG_DATA_HOME of its own.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace lumora::testing {

class TempDir {
public:
    explicit TempDir(bool asWindowsDir = true)
    {
        std::string tmpl = (std::filesystem::temp_directory_path() / "lumora-test-XXXXXX").string();
        if (!::mkdtemp(tmpl.data()))
            std::abort();
        path_ = tmpl;
        if (asWindowsDir) {
            if (const char* old = std::getenv("LUMORA_WINDIR"))
                oldWinDir_ = old;
            ::setenv("LUMORA_WINDIR", path_.c_str(), 1);
            if (!std::getenv("XDG_DATA_HOME")) {
                ::setenv("XDG_DATA_HOME", (path_ / "xdg-data").c_str(), 1);
                ownsDataHome_ = true;
            }
        }
        asWindowsDir_ = asWindowsDir;
    }
    ~TempDir()
    {
        if (asWindowsDir_) {
            if (oldWinDir_.empty())
                ::unsetenv("LUMORA_WINDIR");
            else
                ::setenv("LUMORA_WINDIR", oldWinDir_.c_str(), 1);
            if (ownsDataHome_)
                ::unsetenv("XDG_DATA_HOME");
        }
        std::error_code ec;
        std::filesystem::permissions(path_, std::filesystem::perms::owner_all, std::filesystem::perm_options::add, ec);
        std::filesystem::remove_all(path_, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

private:
    std::filesystem::path path_;
    std::string oldWinDir_;
    bool asWindowsDir_ = false;
    bool ownsDataHome_ = false;
};

}  // namespace lumora::testing
