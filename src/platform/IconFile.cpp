/*
 * Reads an icon file into memory and turns its first image into 32-bit pixels. loadIconImage()
 * does the reading under a size limit and hands the bytes to decodeIconFile(), which checks every
 * offset against the buffer before it touches a pixel. The other two loaders wrap that result as
 * an optional or a QIcon. Failure at any stage comes out as an empty result, without a reason.
 */
#include "platform/IconFile.h"

#include "core/SafeFile.h"

#include <cerrno>
#include <unistd.h>

#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QString>

#include <fstream>
#include <iterator>

namespace lumora::platform {
namespace {

// Icon directory: reserved word, type word (1 = icon), image count.
constexpr std::size_t kDirHeaderSize = 6;
// Directory entry: width, height, colours, reserved, planes, bit count,
// image size (dword), image offset (dword).
constexpr std::size_t kDirEntrySize = 16;
// Offsets within one directory entry.
constexpr std::size_t kEntryImageSize = 8;
constexpr std::size_t kEntryImageOffset = 12;
// The image's bitmap header.
constexpr std::size_t kBmpHeaderSize = 0;
// Offsets within the bitmap header, whereas kBmpMinHeader is a length.
constexpr std::size_t kBmpWidth = 4;
constexpr std::size_t kBmpHeight = 8;
constexpr std::size_t kBmpBitCount = 14;
constexpr std::size_t kBmpMinHeader = 40;

constexpr int kIconWidth = 32;
constexpr int kMaxIconRows = 32;
constexpr std::size_t kMaskRowBytes = 4;  // 32 pixels, one bit each

// Little-endian, like dword() below; neither checks bounds, so callers must have checked the size
// first.
std::uint16_t word(std::span<const std::uint8_t> b, std::size_t at)
{
    return static_cast<std::uint16_t>(b[at] | (b[at + 1] << 8));
}

std::uint32_t dword(std::span<const std::uint8_t> b, std::size_t at)
{
    return static_cast<std::uint32_t>(b[at]) | (static_cast<std::uint32_t>(b[at + 1]) << 8) |
           (static_cast<std::uint32_t>(b[at + 2]) << 16) | (static_cast<std::uint32_t>(b[at + 3]) << 24);
}

}  // namespace

// Accepts palette images of 1, 4 or 8 bits, 32 pixels wide and up to 32 rows high; anything else
// gives nullopt. Further directory entries are ignored.
std::optional<IconImage> decodeIconFile(std::span<const std::uint8_t> file)
{
    if (file.size() < kDirHeaderSize + kDirEntrySize)
        return std::nullopt;
    if (word(file, 0) != 0 || word(file, 2) != 1)
        return std::nullopt;
    const auto entry = file.subspan(kDirHeaderSize, kDirEntrySize);
    const std::uint64_t imageSize = dword(entry, kEntryImageSize);
    const std::uint64_t imageOffset = dword(entry, kEntryImageOffset);
    // The offset is tested first so that the subtraction cannot wrap around.
    if (imageOffset > file.size() || imageSize > file.size() - imageOffset)
        return std::nullopt;
    const auto image = file.subspan(static_cast<std::size_t>(imageOffset), static_cast<std::size_t>(imageSize));
    if (image.size() < kBmpMinHeader)
        return std::nullopt;

    const std::uint64_t headerSize = dword(image, kBmpHeaderSize);
    // Read as signed, so that a negative width or height fails the range test below.
    const auto width = static_cast<std::int32_t>(dword(image, kBmpWidth));
    // The height counts the colour image and the mask together.
    const auto height = static_cast<std::int32_t>(dword(image, kBmpHeight)) / 2;
    const int bits = word(image, kBmpBitCount);
    if (bits != 1 && bits != 4 && bits != 8)
        return std::nullopt;
    if (width != kIconWidth || height <= 0 || height > kMaxIconRows)
        return std::nullopt;
    if (headerSize < kBmpMinHeader || headerSize > image.size())
        return std::nullopt;

    // Header, palette, colour rows and mask follow each other. For 32 x 32 at 4 bits with a
    // 40-byte header: palette 64 bytes, colours at 104, mask at 616, end at 744. At 32 pixels a
    // row takes 4, 16 or 32 bytes, so it needs no padding to a multiple of 4.
    const std::uint64_t paletteEntries = 1u << bits;
    const std::uint64_t colourOffset = headerSize + paletteEntries * 4;
    const std::uint64_t colourRowBytes = static_cast<std::uint64_t>(width) * bits / 8;
    const std::uint64_t maskOffset = colourOffset + colourRowBytes * static_cast<std::uint64_t>(height);
    const std::uint64_t end = maskOffset + kMaskRowBytes * static_cast<std::uint64_t>(height);
    if (end > image.size())
        return std::nullopt;

    IconImage out;
    out.width = width;
    out.height = height;
    out.argb.resize(static_cast<std::size_t>(width * height));
    for (int row = 0; row < height; ++row) {
        // Rows are stored bottom up.
        const int y = height - 1 - row;
        const auto colourRow = image.subspan(static_cast<std::size_t>(colourOffset + colourRowBytes * row),
                                             static_cast<std::size_t>(colourRowBytes));
        const auto maskRow = image.subspan(static_cast<std::size_t>(maskOffset + kMaskRowBytes * row), kMaskRowBytes);
        for (int x = 0; x < width; ++x) {
            const int bitPos = x * bits;
            const std::uint8_t byte = colourRow[static_cast<std::size_t>(bitPos / 8)];
            // The leftmost pixel sits in the highest bits. At 4 bits, x = 5 gives bit 20: byte 2,
            // shift 0, the low half.
            const int shift = 8 - bits - (bitPos % 8);
            // The mask keeps the index below the palette size, which the check of the end already
            // covers.
            const unsigned index = (byte >> shift) & ((1u << bits) - 1);
            const std::size_t p = static_cast<std::size_t>(headerSize + index * 4);  // blue, green, red, 0
            const std::uint32_t rgb = (static_cast<std::uint32_t>(image[p + 2]) << 16) |
                                      (static_cast<std::uint32_t>(image[p + 1]) << 8) | image[p];
            // A set mask bit makes the pixel fully transparent, whatever its colour.
            const bool transparent = (maskRow[static_cast<std::size_t>(x / 8)] >> (7 - x % 8)) & 1;
            out.argb[static_cast<std::size_t>(y * width + x)] = transparent ? 0u : (0xFF000000u | rgb);
        }
    }
    return out;
}

QImage loadIconImage(const std::string& path)
{
    // A named pipe or a device is no icon file (and would block or never end).
    const int fd = openRegularFile(path);
    if (fd < 0)
        return {};
    // Icon files are small; a huge file is no icon file of ours.
    constexpr std::size_t kLimit = 1 << 20;
    std::vector<std::uint8_t> bytes;
    bytes.reserve(4096);
    std::uint8_t buffer[4096];
    bool readOk = true;
    // Reading may pass the limit by up to one buffer; that is how a file that is too large shows
    // itself below. Exactly 1 MiB is still accepted.
    while (bytes.size() <= kLimit) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        // An error drops what was read so far, while 0 is the normal end of the file.
        readOk = n >= 0;
        if (n <= 0)
            break;
        bytes.insert(bytes.end(), buffer, buffer + n);
    }
    ::close(fd);
    if (!readOk || bytes.size() > kLimit)
        return {};
    const auto icon = decodeIconFile(bytes);
    if (!icon)
        return {};
    // The decoded pixels have plain, not premultiplied, alpha, which this format expects.
    QImage image(icon->width, icon->height, QImage::Format_ARGB32);
    for (int y = 0; y < icon->height; ++y)
        for (int x = 0; x < icon->width; ++x)
            image.setPixel(x, y, icon->argb[static_cast<std::size_t>(y * icon->width + x)]);
    return image;
}

std::optional<QImage> iconFileImage(const QString& path)
{
    QImage image = loadIconImage(path.toStdString());
    if (image.isNull())
        return std::nullopt;
    return image;
}

// QPixmap needs a running GUI application; loadIconImage() gets by without one.
QIcon loadIconFile(const std::string& path)
{
    const QImage image = loadIconImage(path);
    if (image.isNull())
        return {};
    return QIcon(QPixmap::fromImage(image));
}

}  // namespace lumora::platform
