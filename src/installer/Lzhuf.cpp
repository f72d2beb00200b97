/*
 * Expands LZHUF streams and converts the header before them to and from bytes. lzhufDecode walks
 * the adaptive tree with bits from BitReader: a symbol below 256 is a byte, a higher one the
 * length of a match copied from the ring. Each expanded byte goes to the ring and to Output, which
 * keeps the running CRC and hands blocks to the sink. The stream has no end mark, so the stored
 * CRC also helps to decide when to stop. Read and write failures set lasting flags that end the
 * loop and reach the caller in DecodeResult.
 */
#include "installer/Lzhuf.h"

#include "installer/Crc16.h"
#include "installer/LzhufTree.h"

#include <algorithm>
#include <vector>

namespace lumora::installer {

std::optional<CompressedHeader> parseHeader(const std::array<std::uint8_t, kHeaderSize>& bytes)
{
    const std::size_t length = bytes[0];
    if (length > kStoredNameMax)
        return std::nullopt;
    CompressedHeader h;
    h.storedName.assign(reinterpret_cast<const char*>(bytes.data()) + 1, length);
    // The bytes 34 12 (hex) give the CRC 0x1234.
    h.crc = static_cast<std::uint16_t>(bytes[kCrcOffset] | (bytes[kCrcOffset + 1] << 8));
    return h;
}

std::array<std::uint8_t, kHeaderSize> formatHeader(const CompressedHeader& header)
{
    // Zeroed first, so the part of the name field after a short name is always zero.
    std::array<std::uint8_t, kHeaderSize> bytes{};
    // A longer name is cut to 12 characters, which keeps the length byte acceptable to
    // parseHeader.
    const std::size_t length = std::min(header.storedName.size(), kStoredNameMax);
    bytes[0] = static_cast<std::uint8_t>(length);
    for (std::size_t i = 0; i < length; ++i)
        bytes[1 + i] = static_cast<std::uint8_t>(header.storedName[i]);
    bytes[kCrcOffset] = static_cast<std::uint8_t>(header.crc & 0xFF);
    bytes[kCrcOffset + 1] = static_cast<std::uint8_t>(header.crc >> 8);
    return bytes;
}

bool isPlainFileName(const std::string& name)
{
    // A stored name can hold a NUL, since parseHeader copies by length; a C path call would end
    // there and open another name than the one checked here.
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
           name.find('\0') == std::string::npos;
}

std::size_t MemorySource::read(std::uint8_t* buffer, std::size_t size)
{
    // At the end the remainder is 0, so the read returns 0, which BitReader takes as the end of
    // the stream.
    const std::size_t n = std::min(size, data_.size() - pos_);
    std::copy_n(data_.data() + pos_, n, buffer);
    pos_ += n;
    return n;
}

namespace {

constexpr std::size_t kBlockSize = 60000;

// Buffered input in blocks; the end is reported together with the last byte
// of the stream. After that the reader delivers zero bytes.
class BitReader {
public:
    explicit BitReader(ByteSource& in) : in_(in), block_(kBlockSize) { fill(); }

    bool endReported() const { return endReported_; }
    bool readError() const { return readError_; }
    bool empty() const { return count_ == 0; }

    int bit()
    {
        refill();
        const int b = (buffer_ >> 15) & 1;
        buffer_ = static_cast<std::uint16_t>(buffer_ << 1);
        --bits_;
        return b;
    }

    unsigned byte()
    {
        refill();
        const unsigned b = buffer_ >> 8;
        buffer_ = static_cast<std::uint16_t>(buffer_ << 8);
        bits_ -= 8;
        return b;
    }

private:
    // Keeps more than 8 bits ready, as the method's reader does: it reads
    // ahead by up to two bytes.
    void refill()
    {
        // Unread bits sit at the top of buffer_. With 3 left, the next byte is shifted by 5 to lie
        // right below them, making 11. At least 9 bits are then ready, so byte() can take 8
        // without a further check.
        while (bits_ <= 8) {
            buffer_ = static_cast<std::uint16_t>(buffer_ | (nextByte() << (8 - bits_)));
            bits_ += 8;
        }
    }

    unsigned nextByte()
    {
        if (pos_ == count_) {
            if (endReported_)
                return 0;
            fill();
            if (count_ == 0) {
                endReported_ = true;
                return 0;
            }
        }
        const unsigned b = block_[pos_++];
        // The end is reported when the last byte enters buffer_, not when its bits are used: up to
        // 16 bits may still wait to be decoded.
        if (pos_ == count_ && atEnd_)
            endReported_ = true;
        return b;
    }

    // Reads the next block, and looks one byte ahead so that the last byte
    // can be told as it is taken.
    void fill()
    {
        pos_ = 0;
        count_ = 0;
        if (atEnd_)
            return;
        if (hasLookahead_) {
            block_[count_++] = lookahead_;
            hasLookahead_ = false;
        }
        while (count_ < block_.size()) {
            const std::size_t n = in_.read(block_.data() + count_, block_.size() - count_);
            if (n == 0)
                break;
            count_ += n;
        }
        if (in_.failed())
            readError_ = true;
        std::uint8_t one = 0;
        // Only a full block needs the extra read, as a short one already met the end. With exactly
        // 60000 bytes the read finds nothing and this block is the last; with 60001 the extra byte
        // starts the next block.
        if (count_ == block_.size() && !readError_ && in_.read(&one, 1) == 1) {
            lookahead_ = one;
            hasLookahead_ = true;
        } else {
            atEnd_ = true;
            if (in_.failed())
                readError_ = true;
        }
    }

    ByteSource& in_;
    std::vector<std::uint8_t> block_;
    std::size_t pos_ = 0;
    std::size_t count_ = 0;
    bool atEnd_ = false;
    bool hasLookahead_ = false;
    std::uint8_t lookahead_ = 0;
    bool endReported_ = false;
    bool readError_ = false;
    std::uint16_t buffer_ = 0;
    int bits_ = 0;
};

class Output {
public:
    explicit Output(ByteSink& out) : out_(out) { buffer_.reserve(kBlockSize); }
    void put(std::uint8_t b)
    {
        // Updated per byte rather than per block, so the decoder can compare the CRC after each
        // symbol while bytes still wait in the buffer.
        crc = crc16Update(crc, b);
        ++written;
        buffer_.push_back(b);
        if (buffer_.size() == kBlockSize)
            flush();
    }
    void flush()
    {
        if (!buffer_.empty() && !out_.write(buffer_.data(), buffer_.size()))
            failed = true;
        buffer_.clear();
    }

    std::uint16_t crc = 0;
    std::uint64_t written = 0;
    bool failed = false;

private:
    ByteSink& out_;
    std::vector<std::uint8_t> buffer_;
};

int decodeSymbol(lzhuf::Tree& tree, BitReader& bits)
{
    // Values below kNodes are the first of two sibling nodes, and the bit picks one of them; from
    // kNodes on the value is a leaf. The tree is updated only after the symbol is known, in step
    // with the packer.
    int c = tree.son[lzhuf::kRoot];
    while (c < lzhuf::kNodes)
        c = tree.son[c + bits.bit()];
    c -= lzhuf::kNodes;
    tree.update(c);
    return c;
}

unsigned decodePosition(BitReader& bits)
{
    unsigned i = bits.byte();
    // Byte 0x25 lies in the range of code 1 (0x20 to 0x2F, 4 bits long), so upper is 64. Its low 4
    // bits, 0101, need 4 - 2 = 2 more; if these are 10, the lower part is 010110 = 22 and the
    // position 86.
    const unsigned upper = static_cast<unsigned>(lzhuf::kPositionFromByte[i]) << 6;
    // The byte held the code and its first bits; the rest of the code and
    // the 6 plain bits follow.
    int more = lzhuf::kPositionCodeLength[lzhuf::kPositionFromByte[i]] - 2;
    while (more-- > 0)
        i = (i << 1) + static_cast<unsigned>(bits.bit());
    return upper | (i & 0x3F);
}

}  // namespace

DecodeResult lzhufDecode(ByteSource& in, ByteSink& out, std::uint16_t storedCrc, const DecodeProgress& progress)
{
    DecodeResult result;
    BitReader bits(in);
    Output output(out);
    std::array<std::uint8_t, lzhuf::kRingSize> ring{};
    // Matches may reach back before the first output byte, so this starting content is part of the
    // format and must equal the packer's.
    std::fill(ring.begin(), ring.begin() + lzhuf::kRingStart, ' ');
    int r = lzhuf::kRingStart;
    lzhuf::Tree tree;

    // A stream without a single byte holds nothing: the end is known before
    // the first symbol.
    bool done = bits.empty() && storedCrc == 0;
    unsigned step = 0;
    while (!done && !bits.readError() && !output.failed) {
        // Taken before decoding, to tell a symbol that fetched the last byte from one that began
        // after it.
        const bool endBefore = bits.endReported();
        const int c = decodeSymbol(tree, bits);
        if (c < 256) {
            output.put(static_cast<std::uint8_t>(c));
            ring[r] = static_cast<std::uint8_t>(c);
            r = (r + 1) & (lzhuf::kRingSize - 1);
        } else {
            // Position 0 means the byte just written. The result may be negative; the mask below
            // wraps it, so -1 becomes 4095.
            const int from = r - static_cast<int>(decodePosition(bits)) - 1;
            // Symbol 256 stands for 3 bytes and the highest, 313, for 60.
            const int length = c - 255 + lzhuf::kThreshold;
            for (int k = 0; k < length; ++k) {
                // Read one by one because source and target may overlap: position 0 with length 5
                // repeats the last byte five times.
                const std::uint8_t b = ring[(from + k) & (lzhuf::kRingSize - 1)];
                output.put(b);
                ring[r] = b;
                r = (r + 1) & (lzhuf::kRingSize - 1);
            }
        }
        // Tested first, so that padding bits left in the last byte are not decoded as another
        // symbol once the output is complete.
        if (bits.endReported() && output.crc == storedCrc)
            break;
        if (endBefore)
            break;
        // Asks once every 16384 symbols, and only after the end tests, so a finished stream cannot
        // be cancelled.
        if (progress && (++step & 0x3FFF) == 0 && !progress(output.written)) {
            result.cancelled = true;
            break;
        }
    }
    output.flush();
    result.crc = output.crc;
    result.written = output.written;
    // The CRC covers bytes handed to Output even if the sink refused them, so writeError has to be
    // looked at as well.
    result.crcMatches = output.crc == storedCrc && !result.cancelled;
    result.readError = bits.readError();
    result.writeError = output.failed;
    return result;
}

}  // namespace lumora::installer
