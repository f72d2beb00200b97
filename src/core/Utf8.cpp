#include "core/Utf8.h"

namespace lumora {
namespace {

// Bytes of the character that starts at text[i]: a whole valid sequence, or
// 1 for a byte that starts none.
std::size_t characterSize(std::string_view text, std::size_t i)
{
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char lead = byte(i);
    std::size_t size;
    unsigned min;
    if (lead < 0x80)
        return 1;
    if (lead >= 0xC2 && lead <= 0xDF) {
        size = 2;
        min = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        size = 3;
        min = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        size = 4;
        min = 0x10000;
    } else {
        return 1;
    }
    if (i + size > text.size())
        return 1;
    unsigned code = lead & (0xFF >> (size + 1));
    for (std::size_t k = 1; k < size; ++k) {
        if ((byte(i + k) & 0xC0) != 0x80)
            return 1;
        code = (code << 6) | (byte(i + k) & 0x3F);
    }
    if (code < min || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
        return 1;
    return size;
}

}  // namespace

std::size_t utf8Length(std::string_view text)
{
    std::size_t count = 0;
    for (std::size_t i = 0; i < text.size(); i += characterSize(text, i))
        ++count;
    return count;
}

std::string_view utf8Left(std::string_view text, std::size_t limit)
{
    std::size_t i = 0;
    for (std::size_t count = 0; i < text.size() && count < limit; ++count)
        i += characterSize(text, i);
    return text.substr(0, i);
}

void utf8Truncate(std::string& text, std::size_t limit)
{
    text.resize(utf8Left(text, limit).size());
}

}  // namespace lumora
