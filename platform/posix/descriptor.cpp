/*
 * Opens, locks, names, reads and writes files through POSIX calls, retrying the interrupted reads,
 * writes and locks and turning other errors into a Failure that carries the operation and the
 * path. Descriptor owns one open file and closes it when it goes. createLockedTemporary joins the
 * helpers: it draws a name, creates the file, locks it, then checks that the name still leads to
 * it before handing it over. Two things last for the whole process: the fork handler registered
 * with the first name drawn, and the umask read once.
 */
#include "platform/posix/descriptor.h"

#include <fcntl.h>
#include <pthread.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string_view>
#include <thread>

#include "platform/failure.h"
#include "platform/temporary_name.h"

namespace platform {

Descriptor::~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
}

// Closes what it held and leaves the source at -1, so that one object closes each descriptor.
// Without the self test, assigning an object to itself would close its own file.
Descriptor& Descriptor::operator=(Descriptor&& other) noexcept {
    if (this != &other) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = other.fd_;
        other.fd_ = -1;
    }
    return *this;
}

// The member is cleared before the call, so that the destructor does not close the same number
// again after a throw; by then another thread may have been given it. Needs an open descriptor:
// with -1 the call fails with EBADF and this throws.
void Descriptor::close(Operation operation, const std::string& path) {
    const int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0) throw Failure::fromErrno(operation, errno, path);
}

int openOrFail(Operation operation, const std::string& path, int flags, unsigned mode) {
    const int fd = ::open(path.c_str(), flags | O_CLOEXEC, static_cast<mode_t>(mode));
    if (fd < 0) throw Failure::fromErrno(operation, errno, path);
    return fd;
}

Descriptor openPlainFile(Operation operation, const std::string& path, int flags, unsigned mode) {
    // Opening a FIFO waits for its other end, and a device may wait for its
    // medium, unless O_NONBLOCK is given; a plain file ignores the flag, so
    // it can stay on the descriptor.
    Descriptor file(::open(path.c_str(), flags | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, static_cast<mode_t>(mode)));
    if (file.get() < 0) {
        // Kept because the stat and lstat below may overwrite errno.
        const int err = errno;
        // How a FIFO with no reader, or a device with nothing behind it,
        // refuses a writer that will not wait.
        struct stat st {};
        if (err == ENXIO && ::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
            throw notPlainFile(operation, st.st_mode, path);
        }
        // How a link refuses to be followed.
        if (err == ELOOP && (flags & O_NOFOLLOW) != 0 && ::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
            throw notPlainFile(operation, st.st_mode, path);
        }
        throw Failure::fromErrno(operation, err, path);
    }
    struct stat st {};
    // The type is asked of the open descriptor, not of the path, which may lead elsewhere by now.
    // A directory opened for reading gets this far and is refused here.
    if (::fstat(file.get(), &st) != 0) throw Failure::fromErrno(operation, errno, path);
    if (!S_ISREG(st.st_mode)) throw notPlainFile(operation, st.st_mode, path);
    return file;
}

// Returns the failure for the caller to throw. A directory keeps the system's own EISDIR; a FIFO
// gives EINVAL with "Is a FIFO, not a plain file".
Failure notPlainFile(Operation operation, unsigned mode, const std::string& path) {
    if (S_ISDIR(mode)) return Failure::fromErrno(operation, EISDIR, path);
    const char* kind = S_ISFIFO(mode)                   ? "FIFO"
                       : S_ISSOCK(mode)                 ? "socket"
                       : S_ISCHR(mode) || S_ISBLK(mode) ? "device"
                       : S_ISLNK(mode)                  ? "symbolic link"
                                                        : "special file";
    return Failure(operation, EINVAL, std::string("Is a ") + kind + ", not a plain file", path);
}

// Returns false only when `wait` is false and the lock is held elsewhere. The lock belongs to the
// open file, so a duplicate of the descriptor shares it and keeps it until the last one is closed.
bool lockExclusively(int fd, bool wait, Operation operation, const std::string& path) {
    while (::flock(fd, LOCK_EX | (wait ? 0 : LOCK_NB)) != 0) {
        if (errno == EINTR) continue;
        if (!wait && errno == EWOULDBLOCK) return false;
        throw Failure::fromErrno(operation, errno, path);
    }
    return true;
}

// Compares device and inode, as an inode number is unique only within its device. A symbolic link
// under the name is looked at itself, not followed, and a missing name is an answer, not a
// failure.
bool stillNamedBy(int fd, int folder, const std::string& name, Operation operation, const std::string& path) {
    struct stat open {};
    struct stat named {};
    if (::fstat(fd, &open) != 0) throw Failure::fromErrno(operation, errno, path);
    if (::fstatat(folder, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) != 0) {
        if (errno == ENOENT) return false;
        throw Failure::fromErrno(operation, errno, path);
    }
    return open.st_dev == named.st_dev && open.st_ino == named.st_ino;
}

namespace {

// A forked child starts with a copy of its parent's memory. Multiplying by an odd number keeps
// different process ids different in 64 bits, so each child passes on a value of its own.
void moveNamesOnInChild() {
    moveTemporaryNamesOn(static_cast<std::uint64_t>(::getpid()) * 0x9E3779B97F4A7C15ull);
}

}  // namespace

std::string freshTemporaryName() {
    // A static is initialised once, even with several threads, so the handler is registered once
    // and before the first name is drawn here.
    [[maybe_unused]] static const bool registered = [] {
        ::pthread_atfork(nullptr, nullptr, moveNamesOnInChild);
        return true;
    }();
    return uniqueTemporaryName();
}

Descriptor createLockedTemporary(int folder, const std::string& folderPath, unsigned mode, Operation operation,
                                 const std::string& failurePath, std::string& path) {
    for (;;) {
        const std::string name = freshTemporaryName();
        Descriptor file(::openat(folder, name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, mode));
        if (file.get() < 0) {
            if (errno == EEXIST) continue;
            throw Failure::fromErrno(operation, errno, failurePath);
        }
        try {
            // The file exists unlocked between its creation and this call, so another run may lock
            // or remove it meanwhile. The name is therefore checked after the lock, not before.
            lockExclusively(file.get(), true, operation, failurePath);
            // Nothing but its own maker renames a temporary: one that is not
            // under its name was removed, by a run that found it unlocked.
            if (!stillNamedBy(file.get(), folder, name, operation, failurePath)) continue;
        } catch (const Failure&) {
            ::unlinkat(folder, name.c_str(), 0);  // made here a moment ago and written by no one
            throw;
        }
        // Set on success alone. The two are joined without a separator, so `folderPath` must bring
        // its own final slash.
        path = folderPath + name;
        return file;
    }
}

bool noPermissionBits(int err) noexcept {
    return err == EPERM || err == EOPNOTSUPP || err == ENOTSUP || err == ENOSYS;
}

namespace {

// What in `name` a Windows drive refuses, as "it holds ':'", or nothing.
std::optional<std::string> refusedPartOf(std::string_view name) {
    for (const char c : name) {
        // Where char is signed, the bytes of a non-ASCII UTF-8 letter are negative; without the
        // cast they would count as control characters.
        if (static_cast<unsigned char>(c) < 0x20) return std::string("it holds a control character");
        if (std::string_view("\"*:<>?\\|").find(c) != std::string_view::npos) {
            return std::string("it holds '") + c + "'";
        }
    }
    if (!name.empty() && name.back() == '.') return std::string("it ends in a dot");
    if (!name.empty() && name.back() == ' ') return std::string("it ends in a space");
    // 255 UTF-16 units at most; a byte is at most one of them.
    if (name.size() > 255) return std::string("it is too long");
    return std::nullopt;
}

// The "Umask:" line of /proc/self/status; none where the kernel has no such
// line (before Linux 4.7) or /proc is not mounted.
std::optional<mode_t> umaskFromProc() {
    std::FILE* status = std::fopen("/proc/self/status", "re");
    if (status == nullptr) return std::nullopt;
    std::optional<mode_t> mask;
    char line[256];
    unsigned value = 0;
    while (!mask && std::fgets(line, sizeof line, status) != nullptr) {
        // The number is read as octal: "Umask: 0022" gives 022. Other lines do not match and are
        // passed over.
        if (std::sscanf(line, "Umask: %o", &value) == 1) mask = static_cast<mode_t>(value & 0777);
    }
    std::fclose(status);
    return mask;
}

}  // namespace

// Only errors that a refused name can cause lead to a look at the name. For "/mnt/a:b/" the final
// slash and the folders are cut, leaving "a:b", and the text ends in "it holds ':'". The errno is
// kept either way.
Failure nameFailure(Operation operation, int err, const std::string& path) {
    if (err == EPERM || err == ENOENT || err == EINVAL || err == EILSEQ || err == ENAMETOOLONG) {
        std::string_view name(path);
        if (!name.empty() && name.back() == '/') name.remove_suffix(1);
        name.remove_prefix(name.rfind('/') == std::string_view::npos ? 0 : name.rfind('/') + 1);
        if (const std::optional<std::string> part = refusedPartOf(name)) {
            return Failure(operation, err, "Name not accepted by the target's file system: " + *part, path);
        }
    }
    return Failure::fromErrno(operation, err, path);
}

mode_t creationMask() noexcept {
    static const mode_t mask = [] {
        if (const std::optional<mode_t> fromProc = umaskFromProc()) return *fromProc;
        // Only on the first call, before the run's threads make files.
        const mode_t old = ::umask(077);
        ::umask(old);
        return old;
    }();
    return mask;
}

// May return fewer bytes than asked for; 0 means the end of the file, or a `size` of 0.
std::size_t readSome(int fd, char* buffer, std::size_t size, const std::string& path) {
    for (;;) {
        const ssize_t n = ::read(fd, buffer, size);
        if (n >= 0) return static_cast<std::size_t>(n);
        if (errno != EINTR) throw Failure::fromErrno(kReading, errno, path);
    }
}

void writeAll(int fd, const char* data, std::size_t size, const std::string& path) {
    std::size_t done = 0;
    while (done < size) {
        // A write may take only a part: if 4 of 10 bytes go, the next call starts at byte 4 with 6
        // left.
        const ssize_t n = ::write(fd, data + done, size - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            throw Failure::fromErrno(kWriting, errno, path);
        }
        // No progress and no errno to report; going on could loop for ever.
        if (n == 0) throw Failure::fromErrno(kWriting, EIO, path);
        done += static_cast<std::size_t>(n);
    }
}

void removeOnceReleased(int folder, const char* name, const std::string& path) {
    constexpr int kTries = 100;
    constexpr auto kWait = std::chrono::milliseconds(10);
    for (int tries = 1; ::unlinkat(folder, name, 0) != 0; ++tries) {
        // A name already gone counts as removed. A file still busy at the 100th try, after 99
        // waits or about a second, is left in place without a failure.
        if (errno == ENOENT || (errno == EBUSY && tries == kTries)) return;
        if (errno != EBUSY) throw Failure::fromErrno(kDeleting, errno, path);
        std::this_thread::sleep_for(kWait);
    }
}

}  // namespace platform
