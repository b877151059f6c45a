#include "platform/posix/same_bytes.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>

#include "platform/failure.h"

namespace platform {

namespace {

// Large enough that a call's cost is small beside its bytes, small enough
// for two of them per thread to stay in the cache.
constexpr std::size_t kChunk = std::size_t{1} << 17;

// Reads `size` bytes at `offset`, reading on after a short read; returns
// fewer only where the file ends.
std::size_t readAt(int fd, char* buffer, std::size_t size, off_t offset, const std::string& path) {
    std::size_t got = 0;
    while (got < size) {
        const ssize_t n = ::pread(fd, buffer + got, size - got, offset + static_cast<off_t>(got));
        if (n > 0) {
            got += static_cast<std::size_t>(n);
        } else if (n == 0) {
            break;
        } else if (errno != EINTR) {
            throw Failure::fromErrno(kReading, errno, path);
        }
    }
    return got;
}

}  // namespace

bool sameBytes(int first, const std::string& firstPath, int second, const std::string& secondPath, off_t size,
               off_t offset) {
    // One pair of buffers per thread: a run compares many files on each of
    // its workers.
    thread_local const std::unique_ptr<char[]> buffers(new char[2 * kChunk]);
    char* const a = buffers.get();
    char* const b = a + kChunk;
    for (const off_t end = offset + size; offset < end;) {
        const std::size_t wanted = static_cast<std::size_t>(std::min<off_t>(end - offset, kChunk));
        if (readAt(first, a, wanted, offset, firstPath) != wanted) return false;
        if (readAt(second, b, wanted, offset, secondPath) != wanted) return false;
        if (std::memcmp(a, b, wanted) != 0) return false;
        offset += static_cast<off_t>(wanted);
    }
    return true;
}

}  // namespace platform
