// bench_installer_expand [MEGABYTES]: packs a text-like file of that size
// (default 8), then times its expansion and a plain copy of the expanded
// bytes, best of five runs each, in MB/s of expanded output.
#include "LzhufPack.h"
#include "installer/Expand.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

std::vector<std::uint8_t> textLike(std::size_t size)
{
    static const char* words[] = {"lamp ", "on ", "off ", "house ", "A1 ", "dim\r\n", "timer ", "sunrise, ",
                                  "appliance ", "module ", "B12 ", "sunset ", "vacation ", "download "};
    std::mt19937 rng(11);
    std::vector<std::uint8_t> out;
    out.reserve(size);
    while (out.size() < size) {
        const std::string w = words[rng() % 14];
        out.insert(out.end(), w.begin(), w.end());
        if (rng() % 7 == 0)
            out.push_back(static_cast<std::uint8_t>('0' + rng() % 10));
    }
    out.resize(size);
    return out;
}

template <typename F>
double bestSeconds(F f)
{
    double best = 1e9;
    for (int i = 0; i < 5; ++i) {
        const auto t0 = Clock::now();
        f();
        best = std::min(best, std::chrono::duration<double>(Clock::now() - t0).count());
    }
    return best;
}

}  // namespace

int main(int argc, char** argv)
{
    const std::size_t megabytes = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 8;
    const std::size_t size = megabytes * 1024 * 1024;
    char tmpl[] = "/tmp/lumora-bench-XXXXXX";
    if (!::mkdtemp(tmpl))
        return 1;
    const std::filesystem::path dir = tmpl;
    const auto data = textLike(size);
    const auto packStart = Clock::now();
    const auto packed = lumora::tools::packFile(data, "DATA.TXT");
    const double packSeconds = std::chrono::duration<double>(Clock::now() - packStart).count();
    if (!packed)
        return 1;
    std::ofstream(dir / "DATA.TX$", std::ios::binary)
        .write(reinterpret_cast<const char*>(packed->data()), static_cast<std::streamsize>(packed->size()));
    std::ofstream(dir / "PLAIN.TXT", std::ios::binary)
        .write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
    std::filesystem::create_directory(dir / "out");

    bool ok = true;
    const double expand = bestSeconds([&] {
        ok = ok && lumora::installer::expandFile(dir / "DATA.TX$", dir / "out").status ==
                       lumora::installer::PlaceStatus::Done;
    });
    const double copy = bestSeconds([&] {
        ok = ok && lumora::installer::copyPlainFile(dir / "PLAIN.TXT", dir / "out" / "COPY.TXT").status ==
                       lumora::installer::PlaceStatus::Done;
    });
    const double mb = static_cast<double>(size) / (1024.0 * 1024.0);
    std::printf("input %.1f MB, packed %.1f MB (%.1f %%), packing %.2f s\n", mb,
                static_cast<double>(packed->size()) / (1024.0 * 1024.0),
                100.0 * static_cast<double>(packed->size()) / static_cast<double>(size), packSeconds);
    std::printf("expansion  %8.1f MB/s\n", mb / expand);
    std::printf("plain copy %8.1f MB/s\n", mb / copy);
    std::filesystem::remove_all(dir);
    return ok ? 0 : 1;
}
