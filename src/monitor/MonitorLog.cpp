/*
 * Writes the log through one C stream that open acquires and close releases.
 */
#include "monitor/MonitorLog.h"

namespace lumora {

bool MonitorLog::open(const std::filesystem::path& path)
{
    // Closing first means a failed open leaves no log and an empty path.
    close();
    // Binary mode: the line ends are written as they are, CR LF.
    file_ = std::fopen(path.c_str(), "wb");
    if (!file_)
        return false;
    path_ = path;
    return true;
}

void MonitorLog::close()
{
    if (file_)
        std::fclose(file_);
    file_ = nullptr;
    path_.clear();
}

bool MonitorLog::write(std::string_view line)
{
    if (!file_)
        return false;
    // The stream's error flag is sticky: uncleared, one failed line would make ferror fail the
    // later ones.
    std::clearerr(file_);
    const bool written =
        std::fwrite(line.data(), 1, line.size(), file_) == line.size() && std::fwrite("\r\n", 1, 2, file_) == 2;
    const bool flushed = std::fflush(file_) == 0;
    return written && flushed && !std::ferror(file_);
}

}  // namespace lumora
