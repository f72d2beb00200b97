#include "support/Files.h"
#include "LzhufPack.h"
#include "installer/Crc16.h"
#include "installer/Expand.h"
#include "installer/LzhufTree.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>
#include <random>

namespace lumora::installer {
namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes bytesOf(std::string_view s) { return Bytes(s.begin(), s.end()); }

Bytes decode(const Bytes& stream, std::uint16_t crc, DecodeResult* result = nullptr)
{
    MemorySource in(stream);
    MemorySink out;
    const auto r = lzhufDecode(in, out, crc);
    if (result)
        *result = r;
    return out.bytes;
}

using testfiles::readBytes;
using testfiles::writeAll;

// MSB-first bits, as the decoder takes them.
struct Bits {
    void put(unsigned value, int count)
    {
        for (int i = count - 1; i >= 0; --i) {
            acc = static_cast<std::uint8_t>((acc << 1) | ((value >> i) & 1));
            if (++n == 8) {
                out.push_back(acc);
                acc = 0;
                n = 0;
            }
        }
    }
    Bytes done()
    {
        if (n)
            out.push_back(static_cast<std::uint8_t>(acc << (8 - n)));
        return out;
    }
    Bytes out;
    std::uint8_t acc = 0;
    int n = 0;
};

// The code of a symbol in a tree, root first.
void putSymbol(Bits& bits, lzhuf::Tree& tree, int symbol)
{
    std::vector<int> path;
    for (int k = tree.prnt[symbol + lzhuf::kNodes]; k != lzhuf::kRoot; k = tree.prnt[k])
        path.push_back(k & 1);
    for (auto it = path.rbegin(); it != path.rend(); ++it)
        bits.put(static_cast<unsigned>(*it), 1);
    tree.update(symbol);
}

TEST(Crc16, CheckValueAndTheStoredBytesOfAbc)
{
    const auto nine = bytesOf("123456789");
    EXPECT_EQ(crc16(nine.data(), nine.size()), 0x31C3);
    const auto abc = bytesOf("abc");
    const auto header = formatHeader({"ABC.TXT", crc16(abc.data(), abc.size())});
    EXPECT_EQ(header[13], 0xD6);
    EXPECT_EQ(header[14], 0x9D);
    EXPECT_EQ(kCrc16Table[1], 0x1021);
}

TEST(Lzhuf, PositionCodeTablesAreAPrefixCode)
{
    EXPECT_EQ(lzhuf::kPositionCode[0], 0x00);
    EXPECT_EQ(lzhuf::kPositionCode[1], 0x20);
    EXPECT_EQ(lzhuf::kPositionCode[12], 0x90);
    EXPECT_EQ(lzhuf::kPositionCode[63], 0xFF);
    for (int i = 0; i < 64; ++i)
        EXPECT_EQ(lzhuf::kPositionFromByte[lzhuf::kPositionCode[i]], i);
}

TEST(Lzhuf, MatchAtDistanceOneAtTheStartGivesBlanks)
{
    // Symbol 256 + 7 is a match of 10 bytes; position 0 is distance 1, the
    // last initial blank.
    lzhuf::Tree tree;
    Bits bits;
    putSymbol(bits, tree, 256 + 7);
    bits.put(lzhuf::kPositionCode[0] >> 5, 3);
    bits.put(0, 6);
    const Bytes expected(10, ' ');
    const auto stream = bits.done();
    EXPECT_EQ(decode(stream, crc16(expected.data(), expected.size())), expected);
}

TEST(Lzhuf, DecodingStopsAtTheStreamEndEvenWhenTheCrcNeverMatches)
{
    lzhuf::Tree tree;
    Bits bits;
    for (const char c : std::string("hello"))
        putSymbol(bits, tree, static_cast<unsigned char>(c));
    DecodeResult r;
    const auto out = decode(bits.done(), 0x1234, &r);
    EXPECT_FALSE(r.crcMatches);
    EXPECT_GE(out.size(), 5u);
    EXPECT_LE(out.size(), 6u * 60u) << "at most one symbol after the last byte";
    EXPECT_EQ(std::string(out.begin(), out.begin() + 5), "hello");
}

Bytes randomBytes(std::size_t n, unsigned seed)
{
    std::mt19937 rng(seed);
    Bytes b(n);
    for (auto& x : b)
        x = static_cast<std::uint8_t>(rng());
    return b;
}

Bytes textBytes(std::size_t n)
{
    static const char* words[] = {"lamp ", "on ", "off ", "house ", "A1 ", "dim\r\n", "timer ", "sunrise, "};
    std::mt19937 rng(7);
    std::string s;
    while (s.size() < n)
        s += words[rng() % 8];
    s.resize(n);
    return bytesOf(s);
}

TEST(Lzhuf, PackedInputsRoundTrip)
{
    const struct {
        const char* what;
        Bytes data;
    } cases[] = {
        {"empty", {}},
        {"one byte", bytesOf("x")},
        {"abc", bytesOf("abc")},
        {"all blanks", Bytes(100000, ' ')},
        {"zeros", Bytes(5000, 0)},
        {"random", randomBytes(70000, 1)},
        {"text", textBytes(200000)},
        {"multi-megabyte text", textBytes(3 * 1024 * 1024 + 17)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto stream = tools::lzhufEncode(c.data);
        ASSERT_TRUE(stream);
        DecodeResult r;
        EXPECT_EQ(decode(*stream, crc16(c.data.data(), c.data.size()), &r), c.data);
        EXPECT_TRUE(r.crcMatches);
        if (c.data.size() > 10000 && c.data != randomBytes(70000, 1)) {
            EXPECT_LT(stream->size(), c.data.size() / 2);
        }
    }
}

TEST(Lzhuf, ManyShortInputsEndExactly)
{
    // The stream's end falls at every bit offset across these; each must
    // stop right after its last symbol.
    for (std::size_t n = 1; n < 300; ++n) {
        const auto data = textBytes(n);
        const auto stream = tools::lzhufEncode(data);
        ASSERT_TRUE(stream) << n;
        ASSERT_EQ(decode(*stream, crc16(data.data(), data.size())), data) << n;
    }
}

TEST(Lzhuf, DamagedAndTruncatedStreamsEnd)
{
    const auto data = textBytes(20000);
    const auto stream = *tools::lzhufEncode(data);
    std::mt19937 rng(42);
    for (int round = 0; round < 300; ++round) {
        Bytes damaged(stream.begin(), stream.begin() + static_cast<std::ptrdiff_t>(rng() % stream.size()));
        for (int flips = static_cast<int>(rng() % 4); flips > 0 && !damaged.empty(); --flips)
            damaged[rng() % damaged.size()] ^= static_cast<std::uint8_t>(1u << (rng() % 8));
        DecodeResult r;
        const auto out = decode(damaged, 0xBEEF, &r);
        EXPECT_LE(out.size(), (damaged.size() * 8 + 16) * 60);
    }
    for (int round = 0; round < 200; ++round) {
        const auto junk = randomBytes(rng() % 2000, static_cast<unsigned>(round));
        const auto out = decode(junk, static_cast<std::uint16_t>(rng()));
        EXPECT_LE(out.size(), (junk.size() * 8 + 16) * 60);
    }
}

class ExpandFile : public ::testing::Test {
protected:
    testing::TempDir dir;
    std::filesystem::path source() { return dir / "disk"; }
    std::filesystem::path target() { return dir / "target"; }
    void SetUp() override
    {
        std::filesystem::create_directory(source());
        std::filesystem::create_directory(target());
    }
    void writePacked(const std::string& diskName, const Bytes& data, const std::string& stored)
    {
        writeAll(source() / diskName, *tools::packFile(data, stored));
    }
};

TEST_F(ExpandFile, WritesTheStoredNameWhateverTheDiskName)
{
    const auto data = textBytes(5000);
    writePacked("README.TX$", data, "README.TXT");
    const auto r = expandFile(source() / "README.TX$", target());
    EXPECT_EQ(r.status, PlaceStatus::Done);
    EXPECT_EQ(r.storedName, "README.TXT");
    EXPECT_EQ(readBytes(target() / "README.TXT"), data);
    EXPECT_FALSE(std::filesystem::exists(target() / "README.TX$"));
}

TEST_F(ExpandFile, ANameWithoutTheMarkGivesNothing)
{
    writePacked("README.TXT", textBytes(100), "OTHER.TXT");
    EXPECT_EQ(expandFile(source() / "README.TXT", target()).status, PlaceStatus::NotPacked);
    EXPECT_TRUE(std::filesystem::is_empty(target()));
    EXPECT_EQ(expandFile(source() / "MISSING.TX$", target()).status, PlaceStatus::SourceMissing);
}

TEST_F(ExpandFile, CrcMismatchIsReportedAndTheOutputKept)
{
    auto packed = *tools::packFile(textBytes(3000), "A.TXT");
    packed[kCrcOffset] ^= 0x01;
    writeAll(source() / "A.TX$", packed);
    const auto r = expandFile(source() / "A.TX$", target());
    EXPECT_EQ(r.status, PlaceStatus::Damaged);
    EXPECT_TRUE(std::filesystem::exists(target() / "A.TXT"));
}

TEST_F(ExpandFile, StoredNamesThatLeaveTheTargetAreRefused)
{
    for (const std::string& name : std::vector<std::string>{"", ".", "..", "../x", "a/b", std::string("a\0b", 3)}) {
        SCOPED_TRACE(name);
        CompressedHeader h{name, 0};
        auto bytes = formatHeader(h);
        Bytes file(bytes.begin(), bytes.end());
        file.push_back(0x55);
        writeAll(source() / "EVIL.EX$", file);
        const auto r = expandFile(source() / "EVIL.EX$", target());
        EXPECT_EQ(r.status, PlaceStatus::BadStoredName);
    }
    EXPECT_TRUE(std::filesystem::is_empty(target()));
    EXPECT_FALSE(std::filesystem::exists(dir / "x"));
    // A length byte above twelve is no header at all.
    Bytes file(kHeaderSize, 'A');
    file[0] = 13;
    writeAll(source() / "LONG.EX$", file);
    EXPECT_EQ(expandFile(source() / "LONG.EX$", target()).status, PlaceStatus::Damaged);
    writeAll(source() / "SHORT.EX$", Bytes{3, 'A', 'B'});
    EXPECT_EQ(expandFile(source() / "SHORT.EX$", target()).status, PlaceStatus::Damaged);
}

TEST_F(ExpandFile, PlainCopyOfSeveralBlocksArrivesByteForByte)
{
    const auto data = randomBytes(200001, 3);
    writeAll(source() / "BIG.DAT", data);
    const auto r = copyPlainFile(source() / "BIG.DAT", target() / "BIG.DAT");
    EXPECT_EQ(r.status, PlaceStatus::Done);
    EXPECT_EQ(readBytes(target() / "BIG.DAT"), data);
    EXPECT_EQ(copyPlainFile(source() / "NONE", target() / "NONE").status, PlaceStatus::SourceMissing);
    EXPECT_EQ(copyPlainFile(source() / "BIG.DAT", target() / "no" / "dir").status, PlaceStatus::TargetFailed);
}

TEST_F(ExpandFile, AFullDiskIsAWriteError)
{
    if (!std::filesystem::exists("/dev/full"))
        GTEST_SKIP() << "no /dev/full";
    writeAll(source() / "BIG.DAT", randomBytes(100000, 4));
    const auto r = copyPlainFile(source() / "BIG.DAT", "/dev/full");
    EXPECT_EQ(r.status, PlaceStatus::WriteError);
    EXPECT_EQ(r.errorNumber, ENOSPC);
    writePacked("BIG.DA$", randomBytes(100000, 4), "BIG.DAT");
    const auto e = expandFileTo(source() / "BIG.DA$", "/dev/full");
    EXPECT_EQ(e.status, PlaceStatus::WriteError);
}

}  // namespace
}  // namespace lumora::installer
