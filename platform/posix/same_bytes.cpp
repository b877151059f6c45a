#include "platform/posix/same_bytes.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <exception>
#include <future>
#include <memory>
#include <system_error>
#include <vector>

#include "platform/failure.h"

namespace platform {

namespace {

// Large enough that a call's cost is small beside its bytes, small enough
// for two of them per thread to stay in the cache.
constexpr std::size_t kChunk = std::size_t{1} << 17;

// Enough threads to read as fast as the memory gives, few enough to leave
// the other workers' cores theirs.
constexpr off_t kMostShares = 8;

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

struct Files {
    int first;
    const std::string& firstPath;
    int second;
    const std::string& secondPath;
};

struct Share {
    off_t offset;
    off_t size;
};

// Whether the share holds a difference (a byte that differs, or either file
// ending within it). Stops, answering no, once `stop` is set: another share
// has answered for the whole.
bool differsIn(const Files& files, Share share, const std::atomic<bool>& stop) {
    // One pair of buffers per thread: a run compares many files on each of
    // its workers.
    thread_local const std::unique_ptr<char[]> buffers(new char[2 * kChunk]);
    char* const a = buffers.get();
    char* const b = a + kChunk;
    for (off_t offset = share.offset, end = share.offset + share.size; offset < end;) {
        if (stop.load(std::memory_order_relaxed)) return false;
        const std::size_t wanted = static_cast<std::size_t>(std::min<off_t>(end - offset, kChunk));
        if (readAt(files.first, a, wanted, offset, files.firstPath) != wanted) return true;
        if (readAt(files.second, b, wanted, offset, files.secondPath) != wanted) return true;
        if (std::memcmp(a, b, wanted) != 0) return true;
        offset += static_cast<off_t>(wanted);
    }
    return false;
}

// The shares of `size` bytes from `offset`: whole chunks each but the last.
std::vector<Share> sharesOf(off_t offset, off_t size) {
    const off_t count = std::clamp<off_t>(size / kSameBytesShare, 1, kMostShares);
    const off_t chunk = static_cast<off_t>(kChunk);
    const off_t each = (size / count + chunk - 1) / chunk * chunk;
    std::vector<Share> shares;
    for (off_t at = offset, end = offset + size; at < end; at += each) {
        shares.push_back({at, std::min(each, end - at)});
    }
    return shares;
}

// Whether any of the shares holds a difference, each compared on a thread
// of its own but the first, which this thread compares.
bool differsInAny(const Files& files, const std::vector<Share>& shares) {
    std::atomic<bool> stop{false};
    // A difference answers for the whole and stops the others; a failed
    // read does not, since a difference in another share still answers
    // before it, and a share stopped by the failure might not have found it.
    const auto compare = [&files, &stop](Share share) {
        const bool differs = differsIn(files, share, stop);
        if (differs) stop.store(true, std::memory_order_relaxed);
        return differs;
    };
    std::vector<std::future<bool>> helpers;
    std::vector<Share> here{shares.front()};
    for (auto share = shares.begin() + 1; share != shares.end(); ++share) {
        try {
            helpers.push_back(std::async(std::launch::async, compare, *share));
        } catch (const std::system_error&) {
            // No thread to be had (a limit on the user's processes): this
            // thread compares the share itself.
            here.push_back(*share);
        }
    }
    bool differs = false;
    std::exception_ptr failure;
    try {
        for (const Share share : here) {
            if ((differs = compare(share))) break;
        }
    } catch (...) {
        failure = std::current_exception();
    }
    // Every helper is waited for, whatever this thread met: they read
    // through the caller's descriptors.
    for (std::future<bool>& helper : helpers) {
        try {
            differs = helper.get() || differs;
        } catch (...) {
            if (!failure) failure = std::current_exception();
        }
    }
    // A difference answers whatever else failed: the files are not the same.
    if (differs) return true;
    if (failure) std::rethrow_exception(failure);
    return false;
}

}  // namespace

bool sameBytes(int first, const std::string& firstPath, int second, const std::string& secondPath, off_t size,
               off_t offset) {
    const Files files{first, firstPath, second, secondPath};
    if (size < 2 * kSameBytesShare) {
        const std::atomic<bool> alone{false};
        return !differsIn(files, {offset, size}, alone);
    }
    return !differsInAny(files, sharesOf(offset, size));
}

}  // namespace platform
