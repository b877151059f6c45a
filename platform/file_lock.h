#pragma once

#include <memory>
#include <optional>
#include <string>

namespace platform {

// An exclusive lock on a file, held while the object lives. The host drops it
// when the process ends in any way, so a killed program leaves no lock
// behind; programs it starts do not inherit it.
class FileLock {
public:
    // Takes the lock on `path`, creating the file when it is missing.
    // Returns nullopt when another holder has it (another process, or another
    // FileLock of this one). The lock taken is on the file that bears the
    // name once it is held: a file removed or replaced meanwhile is let go
    // and the one under the name now is locked, and while the lock is held
    // the file under the name cannot be removed (Windows) or a second holder
    // finds the one it locked is no longer there and locks anew (POSIX).
    // Throws Failure when the file cannot be opened (a symbolic link under
    // the name is never followed, "Is a symbolic link, not a plain file";
    // nor is anything but a plain file locked) or the host refuses the lock
    // for another reason.
    static std::optional<FileLock> tryAcquire(const std::string& path);

    FileLock(FileLock&&) noexcept;
    FileLock& operator=(FileLock&&) noexcept;
    ~FileLock();

private:
    class Held;
    explicit FileLock(std::unique_ptr<Held> held) noexcept;
    std::unique_ptr<Held> held_;
};

}  // namespace platform
