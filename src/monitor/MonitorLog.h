// The Monitor's log file: every shown line, exactly as shown, each followed
// by a carriage return and a line feed. Nothing else is written.
#pragma once

#include <cstdio>
#include <filesystem>
#include <string_view>

namespace lumora {

class MonitorLog {
public:
    MonitorLog() = default;
    ~MonitorLog() { close(); }
    MonitorLog(const MonitorLog&) = delete;
    MonitorLog& operator=(const MonitorLog&) = delete;

    // Creates the file anew (an existing one is emptied). False when it
    // cannot be created; no log is open then.
    [[nodiscard]] bool open(const std::filesystem::path& path);
    void close();
    bool isOpen() const { return file_ != nullptr; }
    const std::filesystem::path& path() const { return path_; }

    // Writes and flushes one line, so a crash loses nothing already shown.
    // False when the line did not reach the file.
    [[nodiscard]] bool write(std::string_view line);

private:
    std::FILE* file_ = nullptr;
    std::filesystem::path path_;
};

}  // namespace lumora
