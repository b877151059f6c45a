#include "platform/file_ops.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

#include "platform/atomic_file.h"
#include "platform/failure.h"
#include "platform/posix/atomic_file_handle.h"
#include "platform/posix/descriptor.h"

namespace platform {

namespace {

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
// across file systems that cannot share data. Copies up to the end of the
// source as the last call finds it, so a source that grows meanwhile is
// copied with what it has grown by, as far as the copy got.
void copyContent(int from, off_t sizeAtOpen, AtomicFile& to, const std::string& source) {
    constexpr std::size_t kAsked = std::size_t{1} << 30;
    off_t copied = 0;
    for (;;) {
        const ssize_t n = ::copy_file_range(from, nullptr, to.handle().file.get(), nullptr, kAsked, 0);
        if (n > 0) {
            copied += n;
            // Less than asked for, with all the source had at the open: the
            // call stopped at the end, so the one that would find it again
            // is spared.
            if (static_cast<std::size_t>(n) < kAsked && copied >= sizeAtOpen) return;
            continue;
        }
        if (n == 0) return;
        if (errno == EINTR) continue;
        if (errno == EXDEV || errno == ENOSYS || errno == EOPNOTSUPP || errno == EINVAL) break;
        throw Failure::fromErrno(errno, source);
    }
    std::vector<char> buffer(1 << 17);
    while (const std::size_t got = readSome(from, buffer.data(), buffer.size(), source)) to.write(buffer.data(), got);
}

// Asks the host to start writing the copy to its device now.
void startWriteBack(int fd, const std::string& target) {
    if (::sync_file_range(fd, 0, 0, SYNC_FILE_RANGE_WRITE) == 0) return;
    // A file system that cannot start a write back on request still writes
    // everything at the flush; nothing is lost by going on without.
    if (errno == ENOSYS || errno == EINVAL || errno == EOPNOTSUPP || errno == ESPIPE) return;
    throw Failure::fromErrno(errno, target);
}

}  // namespace

void copyFile(const std::string& source, const std::string& target, TargetFolder folder, WriteBack writeBack) {
    Descriptor from(openOrFail(source, O_RDONLY));
    struct stat st {};
    if (::fstat(from.get(), &st) != 0) throw Failure::fromErrno(errno, source);
    if (!S_ISREG(st.st_mode)) throw Failure::fromErrno(S_ISDIR(st.st_mode) ? EISDIR : EINVAL, source);
    const bool newName = folder == TargetFolder::JustCreated || !checkTarget(st, target);
    AtomicFile copy(target, newName ? AtomicFile::Expected::NewName : AtomicFile::Expected::Replacing);
    copyContent(from.get(), st.st_size, copy, source);
    const struct timespec times[2] = {st.st_atim, st.st_mtim};
    if (::futimens(copy.handle().file.get(), times) != 0) throw Failure::fromErrno(errno, target);
    if (writeBack == WriteBack::Early) startWriteBack(copy.handle().file.get(), target);
    if (newName) {
        if (copy.commitAsNewName()) return;
        // A name turned up meanwhile, or was there after all in a folder the
        // run has just made: it passes the same checks before the copy
        // replaces it.
        checkTarget(st, target);
    }
    copy.commitReplacing();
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
