#include "platform/win32/same_bytes.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "platform/failure.h"
#include "platform/win32/system_failure.h"

namespace platform {

namespace {

// Large enough that a call's cost is small beside its bytes, small enough
// for two of them per thread to stay in the cache.
constexpr std::size_t kChunk = std::size_t{1} << 17;

// Reads `size` bytes, reading on after a short read; returns fewer only
// where the file ends.
std::size_t readFully(HANDLE file, char* buffer, std::size_t size, const std::string& path) {
    std::size_t got = 0;
    while (got < size) {
        DWORD n = 0;
        if (!ReadFile(file, buffer + got, static_cast<DWORD>(size - got), &n, nullptr)) {
            throw lastErrorFailure(kReading, path);
        }
        if (n == 0) break;
        got += n;
    }
    return got;
}

}  // namespace

bool sameBytes(HANDLE first, const std::string& firstPath, HANDLE second, const std::string& secondPath,
               std::uint64_t size) {
    // One pair of buffers per thread: a run compares many files on each of
    // its workers.
    thread_local const std::unique_ptr<char[]> buffers(new char[2 * kChunk]);
    char* const a = buffers.get();
    char* const b = a + kChunk;
    while (size > 0) {
        const std::size_t wanted = static_cast<std::size_t>(std::min<std::uint64_t>(size, kChunk));
        if (readFully(first, a, wanted, firstPath) != wanted) return false;
        if (readFully(second, b, wanted, secondPath) != wanted) return false;
        if (std::memcmp(a, b, wanted) != 0) return false;
        size -= wanted;
    }
    return true;
}

}  // namespace platform
