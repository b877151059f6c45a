#include "platform/file_lock.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/failure.h"
#include "platform/path_rules.h"
#include "platform/posix/descriptor.h"

namespace platform {

namespace {

// Whether the folder at `path`, open as `fd`, was locked or cannot be locked
// at all: a network file system may lock only files opened for writing.
bool tryFlockFolder(int fd, const std::string& path) {
    try {
        return lockExclusively(fd, false, kLocking, path);
    } catch (const Failure& failure) {
        if (failure.number() == EBADF || failure.number() == ENOLCK || failure.number() == EOPNOTSUPP) return true;
        throw;
    }
}

}  // namespace

// flock, not fcntl locks: those belong to the process, so a second holder in
// this process would be granted the lock and closing any descriptor of the
// file would drop it. On NFS the kernel carries out flock with such locks on
// the whole file, so there those two hold for flock too; between processes,
// which is what the lock keeps apart, it holds all the same. (That is also
// why a folder, opened for reading alone, may not be lockable there.)
//
// The folder is locked as well as the file: a lock file removed while its
// lock is held leaves the next program to make a new one and lock that, but
// nobody removes a folder that holds files. Where the folder cannot be
// locked (a network file system, a folder that cannot be read) the file's
// lock stands alone.
class FileLock::Held {
public:
    Held(Descriptor folder, Descriptor file) noexcept : folder(std::move(folder)), file(std::move(file)) {}
    Descriptor folder;
    Descriptor file;
};

FileLock::FileLock(std::unique_ptr<Held> held) noexcept : held_(std::move(held)) {}
FileLock::FileLock(FileLock&&) noexcept = default;
FileLock& FileLock::operator=(FileLock&&) noexcept = default;
FileLock::~FileLock() = default;

std::optional<FileLock> FileLock::tryAcquire(const std::string& path) {
    const std::string folderPath = folderOf(PathStyle::Posix, path);
    // A folder this user may write but not read cannot be opened to be
    // locked; its file's lock then stands alone.
    Descriptor folder(::open(folderPath.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder.get() < 0 && errno != EACCES) throw Failure::fromErrno(kLocking, errno, folderPath);
    if (folder.get() >= 0 && !tryFlockFolder(folder.get(), folderPath)) return std::nullopt;
    for (;;) {
        // A link under the name would have the lock made and taken wherever
        // it points; it is refused instead.
        Descriptor file = openPlainFile(kLocking, path, O_RDWR | O_CREAT | O_NOFOLLOW);
        if (!lockExclusively(file.get(), false, kLocking, path)) return std::nullopt;
        // Taken, but perhaps on a file removed or replaced in the meantime:
        // then it is taken again on the one under the name now.
        if (stillNamedBy(file.get(), AT_FDCWD, path, kLocking, path)) {
            return FileLock(std::make_unique<Held>(std::move(folder), std::move(file)));
        }
    }
}

}  // namespace platform
