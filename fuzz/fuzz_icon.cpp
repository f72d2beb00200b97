// Icon files (*.ICO): the reader of the file format.
#include "FuzzSupport.h"

#include "platform/IconFile.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const auto icon = lumora::platform::decodeIconFile(std::span(data, size));
    if (icon && icon->argb.size() != static_cast<std::size_t>(icon->width) * static_cast<std::size_t>(icon->height))
        std::abort();
    return 0;
}
