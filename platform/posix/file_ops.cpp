#include "platform/file_ops.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

#include "platform/posix/descriptor.h"
#include "platform/failure.h"

namespace platform {

namespace {

constexpr const char* kCopyTemporary = ".backup-copy.partial";

std::string folderOf(const std::string& path) {
    const std::size_t cut = path.rfind('/');
    return cut == std::string::npos ? std::string(".") : path.substr(0, cut + 1);
}

// Refuses, before any data moves, every target that must not be replaced.
// Returns whether there is a target to replace.
bool checkTarget(const struct stat& source, const std::string& target) {
    struct stat st {};
    if (::stat(target.c_str(), &st) != 0) {
        if (errno == ENOENT) return false;
        throw Failure::fromErrno(errno, target);
    }
    if (st.st_dev == source.st_dev && st.st_ino == source.st_ino) {
        throw Failure(EINVAL, "Source and target are the same file", target);
    }
    if (S_ISDIR(st.st_mode)) throw Failure::fromErrno(EISDIR, target);
    // Root may write anyway; a read-only backup is the user's wish to keep it.
    if ((st.st_mode & S_IWUSR) == 0) throw Failure::fromErrno(EACCES, target);
    return true;
}

// Copies in the kernel where it can; falls back to plain reads and writes
// across file systems that cannot share data.
void copyContent(int from, int to, const std::string& source, const std::string& temporary) {
    for (;;) {
        const ssize_t n = ::copy_file_range(from, nullptr, to, nullptr, 1 << 30, 0);
        if (n > 0) continue;
        if (n == 0) return;
        if (errno == EINTR) continue;
        if (errno == EXDEV || errno == ENOSYS || errno == EOPNOTSUPP || errno == EINVAL) break;
        throw Failure::fromErrno(errno, source);
    }
    std::vector<char> buffer(1 << 17);
    for (;;) {
        const ssize_t got = ::read(from, buffer.data(), buffer.size());
        if (got < 0) {
            if (errno == EINTR) continue;
            throw Failure::fromErrno(errno, source);
        }
        if (got == 0) return;
        writeAll(to, buffer.data(), static_cast<std::size_t>(got), temporary);
    }
}

void copyContentAndTimes(int from, int to, const struct stat& st, const std::string& source,
                         const std::string& temporary) {
    copyContent(from, to, source, temporary);
    const struct timespec times[2] = {st.st_atim, st.st_mtim};
    if (::futimens(to, times) != 0) throw Failure::fromErrno(errno, temporary);
}

// A file with no name in `folder`, or -1 where the file system cannot make
// one. It gets its name only once complete, and a copy killed before that
// leaves nothing behind.
int openUnnamed(const std::string& folder) {
    const int fd = ::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
    if (fd >= 0) return fd;
    if (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL) return -1;
    throw Failure::fromErrno(errno, folder);
}

// The copy for a target that does not exist yet: an unnamed file, linked in
// under the target's name when complete. Saves the temporary's name and the
// rename, which is most of what a small file costs. The link never replaces
// a name. Returns false, with nothing written under the target's name, where
// the file system has no unnamed files or the name is taken.
bool copyToNewTarget(int from, const struct stat& st, const std::string& source, const std::string& target) {
    const std::string folder = folderOf(target);
    Descriptor to(openUnnamed(folder));
    if (to.get() < 0) return false;
    copyContentAndTimes(from, to.get(), st, source, target);
    const std::string self = "/proc/self/fd/" + std::to_string(to.get());
    if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, target.c_str(), AT_SYMLINK_FOLLOW) != 0) {
        if (errno == EEXIST) return false;
        throw Failure::fromErrno(errno, target);
    }
    try {
        to.close(target);
    } catch (const Failure&) {
        ::unlink(target.c_str());  // new, so no earlier backup is lost; the copy may be short
        throw;
    }
    return true;
}

// The copy through a named temporary renamed over the target, so the earlier
// backup stands until the new one is complete.
void copyThroughTemporary(int from, const struct stat& st, const std::string& source, const std::string& target) {
    const std::string temporary = folderOf(target) + kCopyTemporary;
    Descriptor to(openOrFail(temporary, O_WRONLY | O_CREAT | O_TRUNC));
    try {
        copyContentAndTimes(from, to.get(), st, source, temporary);
        to.close(temporary);
        if (::rename(temporary.c_str(), target.c_str()) != 0) throw Failure::fromErrno(errno, target);
    } catch (const Failure&) {
        ::unlink(temporary.c_str());  // the earlier backup stands; the partial copy must not
        throw;
    }
}

}  // namespace

const char* copyTemporaryName() noexcept { return kCopyTemporary; }

void copyFile(const std::string& source, const std::string& target, TargetFolder folder) {
    Descriptor from(openOrFail(source, O_RDONLY));
    struct stat st {};
    if (::fstat(from.get(), &st) != 0) throw Failure::fromErrno(errno, source);
    if (!S_ISREG(st.st_mode)) throw Failure::fromErrno(S_ISDIR(st.st_mode) ? EISDIR : EINVAL, source);
    const bool newName = folder == TargetFolder::JustCreated || !checkTarget(st, target);
    if (newName) {
        if (copyToNewTarget(from.get(), st, source, target)) return;
        // A name turned up, or the file system has no unnamed files: start
        // again, checking whatever stands under the name now.
        if (::lseek(from.get(), 0, SEEK_SET) != 0) throw Failure::fromErrno(errno, source);
        checkTarget(st, target);
    }
    copyThroughTemporary(from.get(), st, source, target);
}

void removeCopyTemporary(const std::string& folder) {
    std::string path = folder;
    if (path.empty() || path.back() != '/') path += '/';
    path += kCopyTemporary;
    if (::unlink(path.c_str()) != 0 && errno != ENOENT) throw Failure::fromErrno(errno, path);
}

bool pathExists(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0;
}

void createFolder(const std::string& path) {
    if (::mkdir(path.c_str(), 0777) != 0) throw Failure::fromErrno(errno, path);
}

void deleteFile(const std::string& path) {
    if (::unlink(path.c_str()) != 0) throw Failure::fromErrno(errno, path);
}

void flushFileSystem(const std::string& path) {
    Descriptor folder(openOrFail(path, O_RDONLY | O_DIRECTORY));
    if (::syncfs(folder.get()) != 0) throw Failure::fromErrno(errno, path);
    folder.close(path);
}

}  // namespace platform
