/*
 * Copies files so that the target's name takes the new content in one step, and offers the small
 * file operations around that. copyFile opens the source, lets checkTarget refuse a target that
 * must stay, fills a temporary through copyContent, sets its times and renames it. A process
 * killed midway can leave the temporary behind, which removeCopyTemporary deletes.
 */
#include "platform/file_ops.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "platform/descriptor.h"
#include "platform/failure.h"

namespace platform {

namespace {

constexpr const char* kCopyTemporary = ".backup-copy.partial";

// The slash is kept so that a name can be appended directly: "/srv/backup/a.dwg" gives
// "/srv/backup/".
std::string folderOf(const std::string& path) {
    const std::size_t cut = path.rfind('/');
    return cut == std::string::npos ? std::string(".") : path.substr(0, cut + 1);
}

// Refuses, before any data moves, every target that must not be replaced.
void checkTarget(const struct stat& source, const std::string& target) {
    struct stat st {};
    if (::stat(target.c_str(), &st) != 0) {
        if (errno == ENOENT) return;
        throw Failure::fromErrno(errno, target);
    }
    // Device and inode together identify a file, so a hard link, a symbolic link or another
    // spelling of the source's path is caught too.
    if (st.st_dev == source.st_dev && st.st_ino == source.st_ino) {
        throw Failure(EINVAL, "Source and target are the same file", target);
    }
    if (S_ISDIR(st.st_mode)) throw Failure::fromErrno(EISDIR, target);
    // Root may write anyway; a read-only backup is the user's wish to keep it.
    if ((st.st_mode & S_IWUSR) == 0) throw Failure::fromErrno(EACCES, target);
}

// Copies in the kernel where it can; falls back to plain reads and writes
// across file systems that cannot share data.
void copyContent(int from, int to, const std::string& source, const std::string& temporary) {
    for (;;) {
        // With null offsets the call advances both descriptors' own positions, so after a refusal
        // the loop below carries on where the kernel stopped.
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

}  // namespace

const char* copyTemporaryName() noexcept { return kCopyTemporary; }

void copyFile(const std::string& source, const std::string& target) {
    Descriptor from(openOrFail(source, O_RDONLY));
    struct stat st {};
    if (::fstat(from.get(), &st) != 0) throw Failure::fromErrno(errno, source);
    if (!S_ISREG(st.st_mode)) throw Failure::fromErrno(S_ISDIR(st.st_mode) ? EISDIR : EINVAL, source);
    checkTarget(st, target);

    // The temporary goes in the target's folder because rename cannot cross file systems.
    const std::string temporary = folderOf(target) + kCopyTemporary;
    Descriptor to(openOrFail(temporary, O_WRONLY | O_CREAT | O_TRUNC));
    try {
        copyContent(from.get(), to.get(), source, temporary);
        // Set after the last write, which would otherwise change the modification time again.
        const struct timespec times[2] = {st.st_atim, st.st_mtim};
        if (::futimens(to.get(), times) != 0) throw Failure::fromErrno(errno, temporary);
        // Closed before the rename, since a close can still report a lost write while the earlier
        // file is in place.
        to.close(temporary);
        if (::rename(temporary.c_str(), target.c_str()) != 0) throw Failure::fromErrno(errno, target);
    } catch (const Failure&) {
        ::unlink(temporary.c_str());  // the earlier backup stands; the partial copy must not
        throw;
    }
}

void removeCopyTemporary(const std::string& folder) {
    std::string path = folder;
    if (path.empty() || path.back() != '/') path += '/';
    path += kCopyTemporary;
    if (::unlink(path.c_str()) != 0 && errno != ENOENT) throw Failure::fromErrno(errno, path);
}

bool pathExists(const std::string& path) {
    struct stat st {};
    // stat follows links, so a dangling symbolic link counts as missing, as does a path that
    // cannot be reached.
    return ::stat(path.c_str(), &st) == 0;
}

void createFolder(const std::string& path) {
    // Makes one level only: a missing parent or a name already taken is a Failure.
    if (::mkdir(path.c_str(), 0777) != 0) throw Failure::fromErrno(errno, path);
}

void deleteFile(const std::string& path) {
    if (::unlink(path.c_str()) != 0) throw Failure::fromErrno(errno, path);
}

void flushFileSystem(const std::string& path) {
    // syncfs takes any descriptor on the file system and flushes all of it, not just this folder.
    Descriptor folder(openOrFail(path, O_RDONLY | O_DIRECTORY));
    if (::syncfs(folder.get()) != 0) throw Failure::fromErrno(errno, path);
    folder.close(path);
}

}  // namespace platform
