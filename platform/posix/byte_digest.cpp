#include "platform/posix/byte_digest.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>

#include "platform/failure.h"

namespace platform {

namespace {

// Large enough that a call's cost is small beside its bytes, small enough
// to stay in the cache while its digest is made.
constexpr std::size_t kChunk = std::size_t{1} << 17;

std::uint64_t mixed(std::uint64_t h) noexcept {
    h ^= h >> 33;
    h *= 0xff51afd7ed558ccd;
    h ^= h >> 33;
    return h;
}

}  // namespace

// Four lanes, so that the multiplications of neighbouring words need not
// wait for one another.
void ByteDigest::addWord(std::uint64_t word) noexcept {
    std::uint64_t& lane = lanes_[words_++ % lanes_.size()];
    lane = (lane ^ word) * 0x9e3779b97f4a7c15;
    lane ^= lane >> 29;
}

void ByteDigest::add(const char* data, std::size_t size) noexcept {
    // A word begun by the piece before is ended first.
    if (pendingSize_ > 0) {
        const std::size_t taken = std::min(size, pending_.size() - pendingSize_);
        std::memcpy(pending_.data() + pendingSize_, data, taken);
        pendingSize_ += taken;
        data += taken;
        size -= taken;
        if (pendingSize_ < pending_.size()) return;
        std::uint64_t word = 0;
        std::memcpy(&word, pending_.data(), sizeof word);
        addWord(word);
        pendingSize_ = 0;
    }
    for (; size >= sizeof(std::uint64_t); data += sizeof(std::uint64_t), size -= sizeof(std::uint64_t)) {
        std::uint64_t word = 0;
        std::memcpy(&word, data, sizeof word);
        addWord(word);
    }
    std::memcpy(pending_.data(), data, size);
    pendingSize_ = size;
}

std::uint64_t ByteDigest::value() const noexcept {
    std::uint64_t tail = 0;
    std::memcpy(&tail, pending_.data(), pendingSize_);
    std::uint64_t h = mixed(words_ * 8 + pendingSize_) ^ mixed(tail + 1);
    for (const std::uint64_t lane : lanes_) h = mixed(h ^ lane) + 0x2545f4914f6cdd1d;
    return h;
}

bool addBytesOf(int fd, const std::string& path, off_t offset, off_t length, ByteDigest& digest) {
    // One buffer per thread: a run reads many files on each of its workers.
    thread_local const std::unique_ptr<char[]> buffer(new char[kChunk]);
    for (const off_t end = offset + length; offset < end;) {
        const std::size_t wanted = static_cast<std::size_t>(std::min<off_t>(end - offset, kChunk));
        const ssize_t n = ::pread(fd, buffer.get(), wanted, offset);
        if (n < 0) {
            if (errno == EINTR) continue;
            throw Failure::fromErrno(kReading, errno, path);
        }
        if (n == 0) return false;
        digest.add(buffer.get(), static_cast<std::size_t>(n));
        offset += n;
    }
    return true;
}

}  // namespace platform
