// "$" files: the 15-byte header and the LZHUF stream after it, expanded in
// memory (at most 4 MiB of output per input).
#include "FuzzSupport.h"

#include "installer/Lzhuf.h"

#include <algorithm>
#include <cstring>

using namespace lumora::installer;

namespace {

class CappedSink : public ByteSink {
public:
    bool write(const std::uint8_t*, std::size_t size) override
    {
        total_ += size;
        return total_ <= (4u << 20);
    }

private:
    std::size_t total_ = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::array<std::uint8_t, kHeaderSize> header{};
    std::memcpy(header.data(), data, std::min(size, kHeaderSize));
    const auto parsed = parseHeader(header);
    if (parsed)
        (void)isPlainFileName(parsed->storedName);
    const std::vector<std::uint8_t> stream(data + std::min(size, kHeaderSize), data + size);
    MemorySource in(stream);
    CappedSink out;
    (void)lzhufDecode(in, out, parsed ? parsed->crc : 0);
    return 0;
}
