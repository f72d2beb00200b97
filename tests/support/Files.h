// Whole-file reads and writes for tests.
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace lumora::testfiles {

// Reads and writes whole files in binary mode, so the bytes pass unchanged. A file that cannot be
// opened reads as empty, the same as an empty one.
inline std::string readAll(const std::filesystem::path& p)
{
    std::ifstream in(p, std::ios::binary);
    return std::string{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline std::vector<std::uint8_t> readBytes(const std::filesystem::path& p)
{
    const std::string s = readAll(p);
    return std::vector<std::uint8_t>(s.begin(), s.end());
}

// Creates the folders on the way.
template <typename Bytes>
void writeAll(const std::filesystem::path& p, const Bytes& data)
{
    // A bare name such as "a.txt" has an empty parent path, so there is no folder to make.
    if (p.has_parent_path())
        std::filesystem::create_directories(p.parent_path());
    std::ofstream out(p, std::ios::binary);
    out.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
}

inline void writeAll(const std::filesystem::path& p, const char* text)
{
    // The template needs data() and size(); the text ends at its first zero byte.
    writeAll(p, std::string(text));
}

}  // namespace lumora::testfiles
