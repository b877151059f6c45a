#include "platform/file_ops.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <optional>
#include <string>
#include <vector>

#include "platform/atomic_file.h"
#include "platform/failure.h"
#include "platform/posix/atomic_file_handle.h"
#include "platform/posix/descriptor.h"

namespace platform {

namespace {

constexpr Operation kCopyingTo{"copy to", "copying to"};
constexpr Operation kFlushing{"flush the file system of", "flushing"};

// Refuses, before any data moves, every target that must not be replaced.
// Returns the permission bits of the target there is to replace, if any.
std::optional<mode_t> checkTarget(const struct stat& source, const std::string& target) {
    struct stat st {};
    if (::stat(target.c_str(), &st) != 0) {
        if (errno == ENOENT) return std::nullopt;
        throw Failure::fromErrno(kCopyingTo, errno, target);
    }
    if (st.st_dev == source.st_dev && st.st_ino == source.st_ino) {
        throw Failure(kCopyingTo, EINVAL, "Source and target are the same file", target);
    }
    if (S_ISDIR(st.st_mode)) throw Failure::fromErrno(kCopyingTo, EISDIR, target);
    // Root may write anyway; a read-only backup is the user's wish to keep it.
    if ((st.st_mode & S_IWUSR) == 0) throw Failure::fromErrno(kCopyingTo, EACCES, target);
    return st.st_mode & 0777;
}

// A copy is open to no one its source is closed to, and stays closed to
// whom the user closed an earlier copy; its owner can always replace it.
mode_t copyPermissions(mode_t source, std::optional<mode_t> earlierCopy) {
    const mode_t bits = (source & 0777) | S_IRUSR | S_IWUSR;
    return earlierCopy ? bits & (*earlierCopy | S_IRUSR | S_IWUSR) : bits;
}

// Copies in the kernel where it can; falls back to plain reads and writes
// across file systems that cannot share data.
void copyContent(int from, AtomicFile& to, const std::string& source) {
    for (;;) {
        const ssize_t n = ::copy_file_range(from, nullptr, to.handle().file.get(), nullptr, 1 << 30, 0);
        if (n > 0) continue;
        if (n == 0) return;
        if (errno == EINTR) continue;
        if (errno == EXDEV || errno == ENOSYS || errno == EOPNOTSUPP || errno == EINVAL) break;
        // A full target, or one over its limits, is the target's failure.
        if (errno == ENOSPC || errno == EDQUOT || errno == EFBIG) {
            throw Failure::fromErrno(kWriting, errno, to.target());
        }
        throw Failure::fromErrno(kReading, errno, source);
    }
    std::vector<char> buffer(1 << 17);
    while (const std::size_t got = readSome(from, buffer.data(), buffer.size(), source)) to.write(buffer.data(), got);
}

}  // namespace

void copyFile(const std::string& source, const std::string& target, TargetFolder folder) {
    Descriptor from(openOrFail(kReading, source, O_RDONLY));
    struct stat st {};
    if (::fstat(from.get(), &st) != 0) throw Failure::fromErrno(kReading, errno, source);
    if (!S_ISREG(st.st_mode)) throw Failure::fromErrno(kReading, S_ISDIR(st.st_mode) ? EISDIR : EINVAL, source);
    const std::optional<mode_t> earlier =
        folder == TargetFolder::JustCreated ? std::nullopt : checkTarget(st, target);
    const bool newName = !earlier;
    AtomicFile copy(target, newName ? AtomicFile::Expected::NewName : AtomicFile::Expected::Replacing,
                    copyPermissions(st.st_mode, earlier));
    copyContent(from.get(), copy, source);
    const struct timespec times[2] = {st.st_atim, st.st_mtim};
    if (::futimens(copy.handle().file.get(), times) != 0) throw Failure::fromErrno(kWriting, errno, target);
    if (newName) {
        if (copy.commitAsNewName()) return;
        // A name turned up meanwhile, or was there after all in a folder the
        // run has just made: it passes the same checks before the copy
        // replaces it, and keeps it as closed as it was.
        copy.setPermissions(copyPermissions(st.st_mode, checkTarget(st, target)));
    }
    copy.commitReplacing();
}

bool pathExists(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0;
}

void createFolder(const std::string& path, const std::string& model) {
    struct stat st {};
    if (model.empty() || ::stat(model.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        if (::mkdir(path.c_str(), 0777) != 0) throw Failure::fromErrno(kCreatingFolder, errno, path);
        return;
    }
    if (::mkdir(path.c_str(), S_IRWXU) != 0) throw Failure::fromErrno(kCreatingFolder, errno, path);
    // Set through the folder just made, never through a link someone put
    // under its name meanwhile. The sticky bit stays, for it only narrows
    // who may delete; the source's set-id bits do not, for they would act
    // for the owner. A set-group bit the new folder has from its parent is
    // the target's rule for the group of what is made in it, and stays.
    Descriptor folder(openOrFail(kCreatingFolder, path, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    struct stat made {};
    if (::fstat(folder.get(), &made) != 0) throw Failure::fromErrno(kCreatingFolder, errno, path);
    const mode_t bits = (st.st_mode & (0777 | S_ISVTX)) | (made.st_mode & S_ISGID) | S_IRWXU;
    if (::fchmod(folder.get(), bits) != 0 && !noPermissionBits(errno)) {
        throw Failure::fromErrno(kCreatingFolder, errno, path);
    }
    folder.close(kCreatingFolder, path);
}

void deleteFile(const std::string& path) {
    if (::unlink(path.c_str()) != 0) throw Failure::fromErrno(kDeleting, errno, path);
}

void flushFileSystem(const std::string& path) {
    Descriptor folder(openOrFail(kFlushing, path, O_RDONLY | O_DIRECTORY));
    if (::syncfs(folder.get()) != 0) throw Failure::fromErrno(kFlushing, errno, path);
    folder.close(kFlushing, path);
}

}  // namespace platform
