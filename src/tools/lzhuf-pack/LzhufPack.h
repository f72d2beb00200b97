// The packing side of the installer's compressed files: LZHUF with the same
// ring, tree and position codes as the installer's decoder, and the same
// header. Used to make distribution disks and test data; not part of the
// product.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace lumora::tools {

// The LZHUF stream for data (no header). The decoder finds the end of a
// stream without a stored length, so the encoder chooses the last symbols
// such that decoding stops exactly after them; nothing when no choice works.
[[nodiscard]] std::optional<std::vector<std::uint8_t>> lzhufEncode(const std::vector<std::uint8_t>& data);

// Header (stored name, CRC-16) followed by the stream.
[[nodiscard]] std::optional<std::vector<std::uint8_t>> packFile(const std::vector<std::uint8_t>& data,
                                                                const std::string& storedName);

}  // namespace lumora::tools
