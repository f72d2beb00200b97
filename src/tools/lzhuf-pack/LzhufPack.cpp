#include "LzhufPack.h"

#include "installer/Crc16.h"
#include "installer/Lzhuf.h"
#include "installer/LzhufTree.h"

#include <algorithm>
#include <functional>

namespace lumora::tools {
namespace {

namespace lz = installer::lzhuf;

// A literal (length 0) or a match of length bytes from distance bytes back.
struct Token {
    int length = 0;
    int distance = 0;
    std::uint8_t literal = 0;
};

// The input behind the ring's initial blanks, so that matches may reach
// back into them as the decoder allows.
struct Window {
    explicit Window(const std::vector<std::uint8_t>& data) : buf(lz::kRingStart + data.size(), ' ')
    {
        std::copy(data.begin(), data.end(), buf.begin() + lz::kRingStart);
    }
    int end() const { return static_cast<int>(buf.size()); }
    int matchLength(int at, int distance, int limit) const
    {
        int n = 0;
        while (n < limit && buf[at - distance + n] == buf[at + n])
            ++n;
        return n;
    }
    std::vector<std::uint8_t> buf;
};

constexpr int kHashBits = 15;
constexpr int kChainLimit = 96;

unsigned hash3(const std::uint8_t* p)
{
    return ((p[0] << 10) ^ (p[1] << 5) ^ p[2]) & ((1u << kHashBits) - 1);
}

// Greedy parse with hash chains over the window.
std::vector<Token> parse(const Window& w)
{
    std::vector<Token> tokens;
    std::vector<int> head(1u << kHashBits, -1);
    std::vector<int> prev(w.buf.size(), -1);
    auto insert = [&](int x) {
        if (x + 2 >= w.end())
            return;
        const unsigned h = hash3(&w.buf[x]);
        prev[x] = head[h];
        head[h] = x;
    };
    for (int x = 0; x < lz::kRingStart; ++x)
        insert(x);
    int v = lz::kRingStart;
    while (v < w.end()) {
        const int limit = std::min(lz::kMaxMatch, w.end() - v);
        int bestLength = 0, bestDistance = 0;
        if (limit > lz::kThreshold) {
            int steps = 0;
            for (int x = head[hash3(&w.buf[v])]; x >= 0 && steps < kChainLimit; x = prev[x], ++steps) {
                const int distance = v - x;
                if (distance > lz::kRingSize)
                    break;
                const int n = w.matchLength(v, distance, limit);
                if (n > bestLength) {
                    bestLength = n;
                    bestDistance = distance;
                    if (n == limit)
                        break;
                }
            }
        }
        if (bestLength > lz::kThreshold) {
            tokens.push_back({bestLength, bestDistance, 0});
            for (int k = 0; k < bestLength; ++k)
                insert(v + k);
            v += bestLength;
        } else {
            tokens.push_back({0, 0, w.buf[v]});
            insert(v);
            ++v;
        }
    }
    return tokens;
}

int symbolOf(const Token& t)
{
    return t.length == 0 ? t.literal : t.length - lz::kThreshold - 1 + 256;
}

// MSB-first bit output.
class BitWriter {
public:
    void put(std::uint32_t value, int count)
    {
        for (int i = count - 1; i >= 0; --i) {
            acc_ = static_cast<std::uint8_t>((acc_ << 1) | ((value >> i) & 1));
            if (++n_ == 8) {
                bytes.push_back(acc_);
                acc_ = 0;
                n_ = 0;
            }
        }
        bits += static_cast<std::uint64_t>(count);
    }
    void flush()
    {
        if (n_ > 0)
            bytes.push_back(static_cast<std::uint8_t>(acc_ << (8 - n_)));
        acc_ = 0;
        n_ = 0;
    }
    std::vector<std::uint8_t> bytes;
    std::uint64_t bits = 0;

private:
    std::uint8_t acc_ = 0;
    int n_ = 0;
};

// Thrown when a leaf's path never reaches the root: the tree is broken, and
// the encoder gives up instead of walking in a circle.
struct BrokenTree {};

// The code of a symbol: the path from the root down to its leaf. A deep
// tree can need more than 16 bits, so the bits are kept in a wide word.
int codeOf(const lz::Tree& tree, int symbol, std::uint64_t& code)
{
    code = 0;
    int length = 0;
    int k = tree.prnt[symbol + lz::kNodes];
    do {
        if (length == 64)
            throw BrokenTree{};  // no path of a sound tree is this long
        if (k & 1)
            code |= std::uint64_t{1} << length;
        ++length;
        k = tree.prnt[k];
    } while (k != lz::kRoot);
    return length;
}

// The number of bits a token costs, and the tree updated as it is coded.
int codeToken(lz::Tree& tree, const Token& t, BitWriter* out)
{
    const int symbol = symbolOf(t);
    std::uint64_t code = 0;
    int bits = codeOf(tree, symbol, code);
    if (out)
        for (int i = bits - 1; i >= 0; --i)
            out->put(static_cast<std::uint32_t>((code >> i) & 1), 1);
    tree.update(symbol);
    if (t.length > 0) {
        const int position = t.distance - 1;
        const int upper = position >> 6;
        const int length = lz::kPositionCodeLength[upper];
        if (out) {
            out->put(lz::kPositionCode[upper] >> (8 - length), length);
            out->put(static_cast<std::uint32_t>(position & 0x3F), 6);
        }
        bits += length + 6;
    }
    return bits;
}

std::vector<std::uint8_t> emit(const std::vector<Token>& tokens)
{
    lz::Tree tree;
    BitWriter out;
    for (const auto& t : tokens)
        codeToken(tree, t, &out);
    out.flush();
    return out.bytes;
}

// The decoder takes the last stream byte at its first read at or after bit
// 8 * (bytes - 2), and then decodes at most one more symbol. So the third
// symbol from the end must end before that bit. One extra byte after the
// last symbol moves that bit on by eight, for streams whose last symbols are
// short.
bool endsInTime(const std::vector<std::uint64_t>& ends, std::uint64_t bytes)
{
    const std::size_t n = ends.size();
    if (n < 3)
        return true;
    return static_cast<std::int64_t>(ends[n - 3]) <= 8 * (static_cast<std::int64_t>(bytes) - 2);
}

bool endsInTime(const std::vector<std::uint64_t>& ends)
{
    const std::uint64_t bytes = (ends.back() + 7) / 8;
    return endsInTime(ends, bytes) || endsInTime(ends, bytes + 1);
}

bool decodesTo(const std::vector<std::uint8_t>& stream, const std::vector<std::uint8_t>& data, std::uint16_t crc)
{
    installer::MemorySource in(stream);
    installer::MemorySink out;
    const auto r = installer::lzhufDecode(in, out, crc);
    return r.crcMatches && out.bytes == data;
}

// The stream of the tokens, with the extra byte when it needs one.
std::optional<std::vector<std::uint8_t>> finish(const std::vector<Token>& tokens, const std::vector<std::uint8_t>& data,
                                                std::uint16_t crc)
{
    auto stream = emit(tokens);
    if (decodesTo(stream, data, crc))
        return stream;
    stream.push_back(0);
    if (decodesTo(stream, data, crc))
        return stream;
    return std::nullopt;
}

// Looks for another way to code the bytes from token `from` on so that the
// stream ends in time: a depth-first search over literals and matches at
// their nearest and farthest distance, within a budget.
struct TailSearch {
    const Window& w;
    std::vector<Token> chosen;
    std::vector<std::uint64_t> ends;
    long budget = 20000;

    bool run(const lz::Tree& tree, int v, std::uint64_t bits)
    {
        if (v == w.end())
            return endsInTime(ends);
        if (--budget < 0)
            return false;
        std::vector<Token> options;
        const int limit = std::min(lz::kMaxMatch, w.end() - v);
        for (int length = limit; length > lz::kThreshold; --length) {
            int nearest = 0, farthest = 0;
            for (int d = 1; d <= std::min(lz::kRingSize, v); ++d) {
                if (w.matchLength(v, d, length) == length) {
                    if (!nearest)
                        nearest = d;
                    farthest = d;
                }
            }
            if (farthest)
                options.push_back({length, farthest, 0});
            if (nearest && nearest != farthest)
                options.push_back({length, nearest, 0});
        }
        options.push_back({0, 0, w.buf[v]});
        for (const auto& t : options) {
            lz::Tree next = tree;
            const std::uint64_t end = bits + static_cast<std::uint64_t>(codeToken(next, t, nullptr));
            chosen.push_back(t);
            ends.push_back(end);
            if (run(next, v + std::max(t.length, 1), end))
                return true;
            chosen.pop_back();
            ends.pop_back();
            if (budget < 0)
                return false;
        }
        return false;
    }
};

std::optional<std::vector<std::uint8_t>> encode(const std::vector<std::uint8_t>& data)
{
    if (data.empty())
        return std::vector<std::uint8_t>{};
    const std::uint16_t crc = installer::crc16(data.data(), data.size());
    const Window w(data);
    std::vector<Token> tokens = parse(w);
    if (auto stream = finish(tokens, data, crc))
        return stream;

    // Re-code a growing tail of the stream until it ends where it should.
    for (std::size_t back = 1; back <= std::min<std::size_t>(tokens.size(), 12); ++back) {
        const std::size_t keep = tokens.size() - back;
        lz::Tree tree;
        std::uint64_t bits = 0;
        TailSearch search{w, {}, {}};
        int v = lz::kRingStart;
        for (std::size_t i = 0; i < keep; ++i) {
            bits += static_cast<std::uint64_t>(codeToken(tree, tokens[i], nullptr));
            v += std::max(tokens[i].length, 1);
            // Only the last two fixed ends matter for the check.
            if (i + 2 >= keep)
                search.ends.push_back(bits);
        }
        if (!search.run(tree, v, bits))
            continue;
        std::vector<Token> candidate(tokens.begin(), tokens.begin() + static_cast<std::ptrdiff_t>(keep));
        candidate.insert(candidate.end(), search.chosen.begin(), search.chosen.end());
        if (auto stream = finish(candidate, data, crc))
            return stream;
    }
    return std::nullopt;
}

}  // namespace

std::optional<std::vector<std::uint8_t>> lzhufEncode(const std::vector<std::uint8_t>& data)
{
    try {
        return encode(data);
    } catch (const BrokenTree&) {
        return std::nullopt;
    }
}

std::optional<std::vector<std::uint8_t>> packFile(const std::vector<std::uint8_t>& data, const std::string& storedName)
{
    auto stream = lzhufEncode(data);
    if (!stream)
        return std::nullopt;
    const auto header = installer::formatHeader({storedName, installer::crc16(data.data(), data.size())});
    std::vector<std::uint8_t> file(header.begin(), header.end());
    file.insert(file.end(), stream->begin(), stream->end());
    return file;
}

}  // namespace lumora::tools
