// lzhuf-pack: makes the compressed files of a distribution disk.
//
//   lzhuf-pack [-n STORED] INPUT [OUTPUT]
//
// STORED is the name the installer gives the expanded file (default: the
// input's file name); OUTPUT defaults to the input name with its last
// character replaced by "$", the mark the installer looks for. OUTPUT gets
// the input's permission bits, which the installer gives the expanded file:
// a program packed from an executable file is installed executable.
#include "LzhufPack.h"

#include "installer/Lzhuf.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

int main(int argc, char** argv)
{
    std::string stored;
    std::string input, output;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "-n" && i + 1 < argc)
            stored = argv[++i];
        else if (input.empty())
            input = a;
        else if (output.empty())
            output = a;
        else
            input.clear(), i = argc;
    }
    if (input.empty()) {
        std::fprintf(stderr, "usage: lzhuf-pack [-n STORED] INPUT [OUTPUT]\n");
        return 2;
    }
    if (stored.empty())
        stored = std::filesystem::path(input).filename().string();
    if (output.empty()) {
        output = input;
        output.back() = '$';
    }
    if (!lumora::installer::isPlainFileName(stored) || stored.size() > lumora::installer::kStoredNameMax) {
        std::fprintf(stderr, "lzhuf-pack: stored name \"%s\" must be a plain name of 1 to %zu characters\n",
                     stored.c_str(), lumora::installer::kStoredNameMax);
        return 2;
    }
    std::ifstream in(input, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "lzhuf-pack: cannot open %s\n", input.c_str());
        return 1;
    }
    const std::vector<std::uint8_t> data{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    const auto packed = lumora::tools::packFile(data, stored);
    if (!packed) {
        std::fprintf(stderr, "lzhuf-pack: %s cannot be coded so that it expands whole\n", input.c_str());
        return 1;
    }
    std::ofstream out(output, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(packed->data()), static_cast<std::streamsize>(packed->size()));
    out.close();
    if (!out) {
        std::fprintf(stderr, "lzhuf-pack: cannot write %s\n", output.c_str());
        return 1;
    }
    std::error_code ec;
    const auto mode = std::filesystem::status(input, ec).permissions() & std::filesystem::perms::all;
    if (!ec)
        std::filesystem::permissions(output, mode, std::filesystem::perm_options::replace, ec);
    if (ec) {
        std::fprintf(stderr, "lzhuf-pack: cannot set the permissions of %s: %s\n", output.c_str(),
                     ec.message().c_str());
        return 1;
    }
    std::printf("%s: %zu -> %zu bytes, stored as %s\n", output.c_str(), data.size(), packed->size(), stored.c_str());
    return 0;
}
