// bench_installer_expand [MEBIBYTES]: packs real inputs of about that size
// each (default 8 MiB) and times their expansion against a plain copy of the
// expanded bytes: the median of five runs each, in MiB/s of expanded output.
// The inputs are what an installer disk holds: plain text (the licence and
// copyright texts of /usr/share), a program (an ELF binary) and data that is
// already compressed (the .gz files of /usr/share/doc), which packs to more
// than it was.
#include "LzhufPack.h"
#include "installer/Expand.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
constexpr double kMiB = 1024.0 * 1024.0;

std::vector<std::uint8_t> readFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<std::uint8_t>((std::istreambuf_iterator<char>(in)), {});
}

// Files under the roots whose names match, in a fixed order, read and joined
// until size bytes are there; repeated when there are fewer.
std::vector<std::uint8_t> gather(const std::vector<fs::path>& roots, bool (*wanted)(const fs::path&), std::size_t size)
{
    std::vector<fs::path> files;
    for (const auto& root : roots) {
        std::error_code ec;
        for (fs::recursive_directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec))
            if (it->is_regular_file(ec) && wanted(it->path()))
                files.push_back(it->path());
    }
    std::sort(files.begin(), files.end());
    std::vector<std::uint8_t> out;
    while (out.size() < size && !files.empty()) {
        const std::size_t before = out.size();
        for (const auto& f : files) {
            const auto bytes = readFile(f);
            out.insert(out.end(), bytes.begin(), bytes.end());
            if (out.size() >= size)
                break;
        }
        if (out.size() == before)
            break;
    }
    out.resize(std::min(out.size(), size));
    return out;
}

bool isText(const fs::path& p)
{
    return p.parent_path().filename() == "common-licenses" || p.filename() == "copyright";
}
bool isGzip(const fs::path& p)
{
    return p.extension() == ".gz";
}

std::vector<std::uint8_t> elfBinary(std::size_t size)
{
    // A large library of the system if there is one, else this program.
    for (const char* candidate : {"/usr/lib/x86_64-linux-gnu/libQt6Widgets.so.6",
                                  "/usr/lib/x86_64-linux-gnu/libQt6Core.so.6", "/proc/self/exe"}) {
        auto bytes = readFile(candidate);
        if (bytes.size() >= 4 && bytes[0] == 0x7F && bytes[1] == 'E' && bytes[2] == 'L' && bytes[3] == 'F') {
            bytes.resize(std::min(bytes.size(), size));
            return bytes;
        }
    }
    return {};
}

template <typename F>
double medianSeconds(F f)
{
    std::vector<double> runs;
    for (int i = 0; i < 5; ++i) {
        const auto t0 = Clock::now();
        f();
        runs.push_back(std::chrono::duration<double>(Clock::now() - t0).count());
    }
    std::sort(runs.begin(), runs.end());
    return runs[runs.size() / 2];
}

void writeFile(const fs::path& path, const std::vector<std::uint8_t>& data)
{
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
}

bool benchOne(const char* label, const std::vector<std::uint8_t>& data, const fs::path& dir)
{
    if (data.empty()) {
        std::printf("%-12s no input found on this system, skipped\n", label);
        return true;
    }
    const auto packStart = Clock::now();
    const auto packed = lumora::tools::packFile(data, "DATA.BIN");
    const double packSeconds = std::chrono::duration<double>(Clock::now() - packStart).count();
    if (!packed)
        return false;
    writeFile(dir / "DATA.BI$", *packed);
    writeFile(dir / "PLAIN.BIN", data);
    bool ok = true;
    const double expand = medianSeconds([&] {
        ok = ok && lumora::installer::expandFile(dir / "DATA.BI$", dir / "out").status ==
                       lumora::installer::PlaceStatus::Done;
    });
    const double copy = medianSeconds([&] {
        ok = ok && lumora::installer::copyPlainFile(dir / "PLAIN.BIN", dir / "out" / "COPY.BIN").status ==
                       lumora::installer::PlaceStatus::Done;
    });
    ok = ok && readFile(dir / "out" / "DATA.BIN") == data;
    const double mib = static_cast<double>(data.size()) / kMiB;
    std::printf("%-12s input %6.2f MiB, packed %6.2f MiB (%5.1f %%), packing %5.2f s, "
                "expansion %7.1f MiB/s, plain copy %7.1f MiB/s%s\n",
                label, mib, static_cast<double>(packed->size()) / kMiB,
                100.0 * static_cast<double>(packed->size()) / static_cast<double>(data.size()), packSeconds,
                mib / expand, mib / copy, ok ? "" : "  FAILED");
    return ok;
}

}  // namespace

int main(int argc, char** argv)
{
    const std::size_t mebibytes = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 8;
    const std::size_t size = std::max<std::size_t>(1, mebibytes) * 1024 * 1024;
    char tmpl[] = "/tmp/lumora-bench-XXXXXX";
    if (!::mkdtemp(tmpl))
        return 1;
    const fs::path dir = tmpl;
    fs::create_directory(dir / "out");
    std::printf("median of 5 runs each\n");
    bool ok = benchOne("text", gather({"/usr/share/common-licenses", "/usr/share/doc"}, isText, size), dir);
    ok = benchOne("ELF binary", elfBinary(size), dir) && ok;
    ok = benchOne("compressed", gather({"/usr/share/doc"}, isGzip, size), dir) && ok;
    std::error_code ec;
    fs::remove_all(dir, ec);
    return ok ? 0 : 1;
}
