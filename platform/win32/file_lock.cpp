#include "platform/file_lock.h"

#include <windows.h>

#include "platform/win32/system_failure.h"
#include "platform/win32/win32_file.h"

namespace platform {

// A byte-range lock belongs to the handle that took it, so a second holder in
// this process is refused too. The handle is not inheritable: programs this
// one starts do not hold the lock. It does not share deletion, so while it
// is open nobody can remove or rename the file and make a new one to lock
// beside it.
class FileLock::Held {
public:
    explicit Held(HANDLE handle) noexcept : file(handle) {}
    FileHandle file;
};

FileLock::FileLock(std::unique_ptr<Held> held) noexcept : held_(std::move(held)) {}
FileLock::FileLock(FileLock&&) noexcept = default;
FileLock& FileLock::operator=(FileLock&&) noexcept = default;
FileLock::~FileLock() = default;

std::optional<FileLock> FileLock::tryAcquire(const std::string& path) {
    auto held = std::make_unique<Held>(openOrFail(kLocking, path, GENERIC_READ | GENERIC_WRITE,
                                                  FILE_SHARE_READ | FILE_SHARE_WRITE,
                                                  OPEN_ALWAYS));
    OVERLAPPED start{};
    if (!LockFileEx(held->file.get(), LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &start)) {
        const DWORD error = GetLastError();
        if (error == ERROR_LOCK_VIOLATION || error == ERROR_IO_PENDING) return std::nullopt;
        throw systemFailure(kLocking, error, path);
    }
    return FileLock(std::move(held));
}

}  // namespace platform
