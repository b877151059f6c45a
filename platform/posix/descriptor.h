#pragma once

// Internal to the host services: an open file descriptor, reads and complete
// writes.

#include <string>

namespace platform {

// Owns a descriptor. close() reports a failed close, which can be the first
// sign of a lost write; the destructor closes quietly, since it only runs on
// a path whose failure is already being reported.
class Descriptor {
public:
    explicit Descriptor(int fd) noexcept : fd_(fd) {}
    ~Descriptor();
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    Descriptor(Descriptor&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
    // Closes the descriptor held before, quietly.
    Descriptor& operator=(Descriptor&& other) noexcept;

    int get() const noexcept { return fd_; }
    // Throws Failure naming `path` when the close fails.
    void close(const std::string& path);

private:
    int fd_;
};

// Opens `path`; throws Failure naming it when that fails.
int openOrFail(const std::string& path, int flags, unsigned mode = 0666);

// Reads up to `size` bytes into `buffer`, retrying an interrupted read;
// returns how many it read, 0 at the end of the file. Throws Failure naming
// `path` on an error.
std::size_t readSome(int fd, char* buffer, std::size_t size, const std::string& path);

// Writes all `size` bytes, retrying short writes; throws Failure naming
// `path` on an error or a write that makes no progress.
void writeAll(int fd, const char* data, std::size_t size, const std::string& path);

}  // namespace platform
