// Putting one distribution file in place: a plain copy in blocks, or the
// expansion of a compressed file (its name on the disk ends in "$") under
// the name stored in its header.
#pragma once

#include "installer/Lzhuf.h"

#include <filesystem>
#include <string>

namespace lumora::installer {

enum class PlaceStatus {
    Done,           // copied, or expanded with a matching CRC
    SourceMissing,  // the source cannot be opened: skipped silently
    NotPacked,      // a compressed file whose name lacks the "$": skipped silently
    TargetFailed,   // the target cannot be created: skipped silently
    BadStoredName,  // the stored name is not a plain file name: refused
    Damaged,        // header cut short, or CRC mismatch: what was decoded stays
    ReadError,      // fatal for the installer
    WriteError,     // fatal for the installer
    Cancelled,
};

struct [[nodiscard]] PlaceResult {
    PlaceStatus status = PlaceStatus::Done;
    std::filesystem::path target;  // the file written (or that would have been)
    std::string storedName;
    int errorNumber = 0;           // errno of a read or write error
    std::uint64_t bytes = 0;       // bytes written
};

// Copies source to target in blocks of at most 60000 bytes. No date, time or
// attribute is carried over.
PlaceResult copyPlainFile(const std::filesystem::path& source, const std::filesystem::path& target,
                          const DecodeProgress& progress = {});

// Expands source into targetDirectory under the name from its header.
PlaceResult expandFile(const std::filesystem::path& source, const std::filesystem::path& targetDirectory,
                       const DecodeProgress& progress = {});

// Expands source to exactly outputPath, whatever name the header holds
// (for tools that choose the output name themselves). The "$" rule and the
// stored-name check do not apply.
PlaceResult expandFileTo(const std::filesystem::path& source, const std::filesystem::path& outputPath,
                         const DecodeProgress& progress = {});

// Reads only the header of a compressed file.
[[nodiscard]] std::optional<CompressedHeader> readHeader(const std::filesystem::path& source);

}  // namespace lumora::installer
