// A disk that runs full: while a DiskFullAfter lives, the first `allowed`
// writes of the file-writing helper go through and every later one fails
// with ENOSPC.
#pragma once

#include "core/SafeFile.h"

#include <cerrno>

#include <unistd.h>

namespace lumora::testing {

class DiskFullAfter {
public:
    explicit DiskFullAfter(int allowed)
    {
        (void)setWriteHookForTesting([this, allowed](int fd, const void* data, std::size_t size) -> long {
            if (++writes_ > allowed) {
                errno = ENOSPC;
                return -1;
            }
            return ::write(fd, data, size);
        });
    }
    ~DiskFullAfter() { (void)setWriteHookForTesting(nullptr); }
    DiskFullAfter(const DiskFullAfter&) = delete;
    DiskFullAfter& operator=(const DiskFullAfter&) = delete;

private:
    int writes_ = 0;
};

}  // namespace lumora::testing
