// Icon files (*.ICO) named in "X10.INI": our own reader of the format. Only
// the first image is taken, and only one 32 pixels wide and at most 32 rows
// high with 1, 4 or 8 bits per pixel; anything else gives no icon.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

class QIcon;
class QImage;
class QString;

namespace lumora::platform {

struct IconImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> argb;  // 0xAARRGGBB, rows top to bottom
};

// The whole file's bytes; nothing is read outside them whatever the
// header's counts and offsets say.
std::optional<IconImage> decodeIconFile(std::span<const std::uint8_t> file);

// Reads and decodes the file; a null image when it gives no icon.
QImage loadIconImage(const std::string& path);
// The same for the units' pictures: nothing when the file gives no icon.
std::optional<QImage> iconFileImage(const QString& path);
// `loadIconFile`: a null icon when the file gives no icon.
QIcon loadIconFile(const std::string& path);

}  // namespace lumora::platform
