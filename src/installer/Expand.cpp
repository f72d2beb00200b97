#include "installer/Expand.h"

#include <cerrno>
#include <cstdio>
#include <memory>
#include <vector>

namespace lumora::installer {
namespace {

constexpr std::size_t kBlockSize = 60000;

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

File openFile(const std::filesystem::path& path, const char* mode) { return File(std::fopen(path.c_str(), mode)); }

class FileSource : public ByteSource {
public:
    explicit FileSource(std::FILE* f) : f_(f) {}
    std::size_t read(std::uint8_t* buffer, std::size_t size) override
    {
        const std::size_t n = std::fread(buffer, 1, size, f_);
        if (n < size && std::ferror(f_) && !error_)
            error_ = errno ? errno : EIO;
        return n;
    }
    bool failed() const override { return error_ != 0; }
    int error() const { return error_; }

private:
    std::FILE* f_;
    int error_ = 0;
};

class FileSink : public ByteSink {
public:
    explicit FileSink(std::FILE* f) : f_(f) {}
    bool write(const std::uint8_t* data, std::size_t size) override
    {
        if (std::fwrite(data, 1, size, f_) == size)
            return true;
        if (!error_)
            error_ = errno ? errno : EIO;
        return false;
    }
    // Flushes and closes; false with the error kept when that fails.
    bool close(File& file)
    {
        if (std::fflush(file.get()) != 0 && !error_)
            error_ = errno ? errno : EIO;
        if (std::fclose(file.release()) != 0 && !error_)
            error_ = errno ? errno : EIO;
        return error_ == 0;
    }
    int error() const { return error_; }

private:
    std::FILE* f_;
    int error_ = 0;
};

// Reads the 15 header bytes; false when the file is shorter.
bool readHeaderBytes(std::FILE* f, std::array<std::uint8_t, kHeaderSize>& bytes)
{
    return std::fread(bytes.data(), 1, bytes.size(), f) == bytes.size();
}

// Opens a compressed file and reads its header. On failure result says why.
File openCompressed(const std::filesystem::path& source, bool needMark, std::optional<CompressedHeader>& header,
                    PlaceResult& result)
{
    File in = openFile(source, "rb");
    if (!in) {
        result.status = PlaceStatus::SourceMissing;
        return in;
    }
    const std::string diskName = source.filename().string();
    if (needMark && (diskName.empty() || diskName.back() != '$')) {
        result.status = PlaceStatus::NotPacked;
        return nullptr;
    }
    std::array<std::uint8_t, kHeaderSize> bytes{};
    header = readHeaderBytes(in.get(), bytes) ? parseHeader(bytes) : std::nullopt;
    if (!header) {
        result.status = PlaceStatus::Damaged;
        return nullptr;
    }
    result.storedName = header->storedName;
    return in;
}

PlaceResult decodeInto(std::FILE* in, const CompressedHeader& header, const std::filesystem::path& outputPath,
                       const DecodeProgress& progress)
{
    PlaceResult result;
    result.storedName = header.storedName;
    result.target = outputPath;
    File out = openFile(outputPath, "wb");
    if (!out) {
        result.status = PlaceStatus::TargetFailed;
        return result;
    }
    FileSource source(in);
    FileSink sink(out.get());
    const DecodeResult d = lzhufDecode(source, sink, header.crc, progress);
    const bool closed = sink.close(out);
    result.bytes = d.written;
    if (d.readError) {
        result.status = PlaceStatus::ReadError;
        result.errorNumber = source.error();
    } else if (d.writeError || !closed) {
        result.status = PlaceStatus::WriteError;
        result.errorNumber = sink.error();
    } else if (d.cancelled) {
        result.status = PlaceStatus::Cancelled;
    } else if (!d.crcMatches) {
        result.status = PlaceStatus::Damaged;
    }
    return result;
}

}  // namespace

PlaceResult copyPlainFile(const std::filesystem::path& source, const std::filesystem::path& target,
                          const DecodeProgress& progress)
{
    PlaceResult result;
    result.target = target;
    File in = openFile(source, "rb");
    if (!in) {
        result.status = PlaceStatus::SourceMissing;
        return result;
    }
    File out = openFile(target, "wb");
    if (!out) {
        result.status = PlaceStatus::TargetFailed;
        return result;
    }
    FileSource reader(in.get());
    FileSink writer(out.get());
    std::vector<std::uint8_t> block(kBlockSize);
    while (true) {
        const std::size_t n = reader.read(block.data(), block.size());
        if (reader.failed()) {
            result.status = PlaceStatus::ReadError;
            result.errorNumber = reader.error();
            return result;
        }
        if (n == 0)
            break;
        if (!writer.write(block.data(), n)) {
            result.status = PlaceStatus::WriteError;
            result.errorNumber = writer.error();
            return result;
        }
        result.bytes += n;
        if (progress && !progress(result.bytes)) {
            result.status = PlaceStatus::Cancelled;
            return result;
        }
    }
    if (!writer.close(out)) {
        result.status = PlaceStatus::WriteError;
        result.errorNumber = writer.error();
    }
    return result;
}

PlaceResult expandFile(const std::filesystem::path& source, const std::filesystem::path& targetDirectory,
                       const DecodeProgress& progress)
{
    PlaceResult result;
    std::optional<CompressedHeader> header;
    File in = openCompressed(source, true, header, result);
    if (!in)
        return result;
    if (!isPlainFileName(header->storedName)) {
        result.status = PlaceStatus::BadStoredName;
        return result;
    }
    return decodeInto(in.get(), *header, targetDirectory / header->storedName, progress);
}

PlaceResult expandFileTo(const std::filesystem::path& source, const std::filesystem::path& outputPath,
                         const DecodeProgress& progress)
{
    PlaceResult result;
    result.target = outputPath;
    std::optional<CompressedHeader> header;
    File in = openCompressed(source, false, header, result);
    if (!in)
        return result;
    return decodeInto(in.get(), *header, outputPath, progress);
}

std::optional<CompressedHeader> readHeader(const std::filesystem::path& source)
{
    File in = openFile(source, "rb");
    std::array<std::uint8_t, kHeaderSize> bytes{};
    if (!in || !readHeaderBytes(in.get(), bytes))
        return std::nullopt;
    return parseHeader(bytes);
}

}  // namespace lumora::installer
