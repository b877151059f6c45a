#include "platform/file_lock.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "platform/failure.h"
#include "platform/posix/descriptor.h"

namespace platform {

// flock, not fcntl locks: those belong to the process, so a second holder in
// this process would be granted the lock and closing any descriptor of the
// file would drop it.
class FileLock::Held {
public:
    explicit Held(int fd) noexcept : file(fd) {}
    Descriptor file;
};

FileLock::FileLock(std::unique_ptr<Held> held) noexcept : held_(std::move(held)) {}
FileLock::FileLock(FileLock&&) noexcept = default;
FileLock& FileLock::operator=(FileLock&&) noexcept = default;
FileLock::~FileLock() = default;

std::optional<FileLock> FileLock::tryAcquire(const std::string& path) {
    auto held = std::make_unique<Held>(openOrFail(kLocking, path, O_RDWR | O_CREAT));
    if (!lockExclusively(held->file.get(), false, kLocking, path)) return std::nullopt;
    return FileLock(std::move(held));
}

}  // namespace platform
