#pragma once

// Internal to the host services: a digest of bytes, to tell whether bytes
// read again are those read before without keeping them.

#include <sys/types.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

namespace platform {

// A digest of a stream of bytes, the same however the stream is cut into
// pieces. Not for bytes chosen to deceive it, only for bytes that changed
// by chance (a program writing a file while it is read).
class ByteDigest {
public:
    void add(const char* data, std::size_t size) noexcept;
    std::uint64_t value() const noexcept;

private:
    void addWord(std::uint64_t word) noexcept;

    std::array<std::uint64_t, 4> lanes_{0x243f6a8885a308d3, 0x13198a2e03707344, 0xa4093822299f31d0,
                                        0x082efa98ec4e6c89};
    std::uint64_t words_ = 0;
    std::array<char, 8> pending_{};
    std::size_t pendingSize_ = 0;
};

// Adds the `length` bytes from `offset` of the file open for reading as
// `fd` to `digest`, read at that offset (the descriptor's own stays where
// it is) and read on after a short read; returns false when the file ends
// sooner. Throws Failure of reading, naming `path`, when a read fails.
bool addBytesOf(int fd, const std::string& path, off_t offset, off_t length, ByteDigest& digest);

}  // namespace platform
