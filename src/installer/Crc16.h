// CRC-16 of the expanded content of a compressed distribution file:
// polynomial 1021h, most significant bit first, initial value 0, no final
// inversion (the XMODEM variant; "123456789" gives 31C3h).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace lumora::installer {

inline constexpr std::array<std::uint16_t, 256> kCrc16Table = [] {
    std::array<std::uint16_t, 256> t{};
    for (unsigned n = 0; n < 256; ++n) {
        unsigned crc = n << 8;
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 0x8000) ? (crc << 1) ^ 0x1021 : crc << 1;
        t[n] = static_cast<std::uint16_t>(crc);
    }
    return t;
}();

inline std::uint16_t crc16Update(std::uint16_t crc, std::uint8_t b)
{
    return static_cast<std::uint16_t>((crc << 8) ^ kCrc16Table[(crc >> 8) ^ b]);
}

inline std::uint16_t crc16(const std::uint8_t* data, std::size_t size, std::uint16_t crc = 0)
{
    for (std::size_t i = 0; i < size; ++i)
        crc = crc16Update(crc, data[i]);
    return crc;
}

}  // namespace lumora::installer
