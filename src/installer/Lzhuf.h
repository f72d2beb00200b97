// Compressed distribution files: a 15-byte header (the expanded file's name
// and its CRC-16) followed by an LZHUF bit stream that runs to the end of the
// file. The expanded length is not stored: decoding stops once the input is
// used up and the CRC of what was written matches, or one symbol after the
// symbol that took the last input byte.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace lumora::installer {

// Header layout.
inline constexpr std::size_t kStoredNameField = 13;  // length byte + up to 12 characters
inline constexpr std::size_t kStoredNameMax = 12;
inline constexpr std::size_t kCrcOffset = 13;  // low byte first
inline constexpr std::size_t kHeaderSize = 15;

struct CompressedHeader {
    std::string storedName;
    std::uint16_t crc = 0;
};

// Nothing when the length byte is above 12.
std::optional<CompressedHeader> parseHeader(const std::array<std::uint8_t, kHeaderSize>& bytes);
std::array<std::uint8_t, kHeaderSize> formatHeader(const CompressedHeader& header);

// A stored name that may become a file in the target directory: not empty,
// no "/", no NUL, not "." or "..".
bool isPlainFileName(const std::string& name);

// Where the decoder reads its bytes from; read() returns 0 at the end. A
// source that failed reports it through failed().
class ByteSource {
public:
    virtual ~ByteSource() = default;
    virtual std::size_t read(std::uint8_t* buffer, std::size_t size) = 0;
    virtual bool failed() const { return false; }
};

// Where the expanded bytes go; false when a write failed.
class ByteSink {
public:
    virtual ~ByteSink() = default;
    virtual bool write(const std::uint8_t* data, std::size_t size) = 0;
};

// A stream held in memory, and output collected in memory.
class MemorySource : public ByteSource {
public:
    explicit MemorySource(const std::vector<std::uint8_t>& data) : data_(data) {}
    std::size_t read(std::uint8_t* buffer, std::size_t size) override;

private:
    const std::vector<std::uint8_t>& data_;
    std::size_t pos_ = 0;
};

class MemorySink : public ByteSink {
public:
    bool write(const std::uint8_t* data, std::size_t size) override
    {
        bytes.insert(bytes.end(), data, data + size);
        return true;
    }
    std::vector<std::uint8_t> bytes;
};

struct DecodeResult {
    std::uint16_t crc = 0;  // of everything written
    std::uint64_t written = 0;
    bool crcMatches = false;
    bool readError = false;
    bool writeError = false;
    bool cancelled = false;
};

// Called now and then with the number of bytes written so far; returning
// false stops the expansion.
using DecodeProgress = std::function<bool(std::uint64_t written)>;

// Expands one LZHUF stream (the part after the header) into out.
DecodeResult lzhufDecode(ByteSource& in, ByteSink& out, std::uint16_t storedCrc, const DecodeProgress& progress = {});

}  // namespace lumora::installer
