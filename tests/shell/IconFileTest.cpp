#include "platform/IconFile.h"

#include "support/TempDir.h"

#include <QIcon>
#include <QImage>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>

namespace lumora::platform {
namespace {

void put16(std::vector<std::uint8_t>& b, std::size_t at, unsigned v)
{
    b[at] = v & 0xFF;
    b[at + 1] = (v >> 8) & 0xFF;
}
void put32(std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b[at + static_cast<std::size_t>(i)] = (v >> (8 * i)) & 0xFF;
}

struct IconSpec {
    int bits = 4;
    int width = 32;
    int rows = 32;
    unsigned reserved = 0;
    unsigned type = 1;
};

// One image: directory, entry, bitmap header, colour table (entry 1 red,
// the others black), colour bits with pixel (0, top row) of colour 1 and
// the rest 0, and a mask leaving the top-right pixel transparent.
std::vector<std::uint8_t> makeIcon(const IconSpec& s)
{
    const std::size_t palette = s.bits <= 8 ? (std::size_t{1} << s.bits) * 4 : 0;
    const std::size_t colourRow = static_cast<std::size_t>(s.width * s.bits / 8);
    const std::size_t imageSize =
        40 + palette + colourRow * static_cast<std::size_t>(s.rows) + 4 * static_cast<std::size_t>(s.rows);
    std::vector<std::uint8_t> b(6 + 16 + imageSize, 0);
    put16(b, 0, s.reserved);
    put16(b, 2, s.type);
    put16(b, 4, 1);
    b[6] = static_cast<std::uint8_t>(s.width);
    b[7] = static_cast<std::uint8_t>(s.rows);
    put32(b, 6 + 8, static_cast<std::uint32_t>(imageSize));
    put32(b, 6 + 12, 22);
    const std::size_t img = 22;
    put32(b, img, 40);
    put32(b, img + 4, static_cast<std::uint32_t>(s.width));
    put32(b, img + 8, static_cast<std::uint32_t>(s.rows * 2));
    put16(b, img + 12, 1);
    put16(b, img + 14, static_cast<unsigned>(s.bits));
    if (palette) {
        b[img + 40 + 4 + 2] = 0xFF;  // entry 1: red (blue, green, red, 0)
    }
    const std::size_t colour = img + 40 + palette;
    // Rows are stored bottom up: the top row is the last one.
    const std::size_t topRow = colour + colourRow * static_cast<std::size_t>(s.rows - 1);
    if (s.bits <= 8)  // deeper pictures are refused anyway; their first byte stays 0
        b[topRow] = static_cast<std::uint8_t>(1u << (8 - s.bits));
    const std::size_t mask = colour + colourRow * static_cast<std::size_t>(s.rows);
    b[mask + 4 * static_cast<std::size_t>(s.rows - 1) + 3] = 0x01;  // top row, x = 31
    return b;
}

TEST(IconFile, AcceptsOneFourAndEightBitsPerPixel)
{
    for (int bits : {1, 4, 8}) {
        SCOPED_TRACE(bits);
        const auto bytes = makeIcon({bits});
        const auto icon = decodeIconFile(bytes);
        ASSERT_TRUE(icon.has_value());
        EXPECT_EQ(icon->width, 32);
        EXPECT_EQ(icon->height, 32);
        EXPECT_EQ(icon->argb[0], 0xFFFF0000u);        // top-left: colour 1, red
        EXPECT_EQ(icon->argb[1], 0xFF000000u);        // colour 0, black
        EXPECT_EQ(icon->argb[31], 0x00000000u);       // masked: transparent
        EXPECT_EQ(icon->argb[32 * 31], 0xFF000000u);  // bottom-left
    }
    const auto shortIcon = decodeIconFile(makeIcon({4, 32, 16}));
    ASSERT_TRUE(shortIcon.has_value());
    EXPECT_EQ(shortIcon->height, 16);
}

TEST(IconFile, RefusesWhatIsNotAUsableIconFile)
{
    struct Case {
        const char* what;
        IconSpec spec;
    };
    const Case cases[] = {
        {"24 bits per pixel", {24}},
        {"reserved word not 0", {4, 32, 32, 1}},
        {"type 2 (a cursor file)", {4, 32, 32, 0, 2}},
        {"16 pixels wide", {4, 16, 16}},
        {"more than 32 rows", {4, 32, 48}},
    };
    for (const Case& c : cases)
        EXPECT_FALSE(decodeIconFile(makeIcon(c.spec)).has_value()) << c.what;
}

TEST(IconFile, NeverReadsPastTheEndOfAShortOrLyingFile)
{
    const auto good = makeIcon({8});
    // Every truncation fails cleanly (the full file is needed for the mask).
    for (std::size_t n = 0; n < good.size(); n += 7) {
        std::vector<std::uint8_t> cut(good.begin(), good.begin() + static_cast<long>(n));
        EXPECT_FALSE(decodeIconFile(cut).has_value()) << n;
    }
    auto lyingSize = good;
    put32(lyingSize, 6 + 8, 0xFFFFFFF0u);
    EXPECT_FALSE(decodeIconFile(lyingSize).has_value());
    auto lyingOffset = good;
    put32(lyingOffset, 6 + 12, 0xFFFFFFF0u);
    EXPECT_FALSE(decodeIconFile(lyingOffset).has_value());
    auto lyingHeader = good;
    put32(lyingHeader, 22, 0x7FFFFFFFu);
    EXPECT_FALSE(decodeIconFile(lyingHeader).has_value());
}

TEST(IconFile, LoadIconFileGivesAnIconOrNone)
{
    testing::TempDir dir;
    const auto path = (dir / "lamp.ico").string();
    const auto bytes = makeIcon({4});
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    EXPECT_FALSE(loadIconFile(path).isNull());
    EXPECT_EQ(loadIconImage(path).pixel(0, 0), 0xFFFF0000u);
    EXPECT_TRUE(loadIconFile((dir / "missing.ico").string()).isNull());
    // A named pipe is refused at once, not waited on.
    const auto fifo = dir / "pipe.ico";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
    EXPECT_TRUE(loadIconFile(fifo.string()).isNull());
    EXPECT_TRUE(loadIconFile(dir.path().string()).isNull());
}

}  // namespace
}  // namespace lumora::platform
