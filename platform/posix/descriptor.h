#pragma once

// Internal to the host services: an open file descriptor, reads and complete
// writes.

#include <sys/types.h>

#include <string>

#include "platform/failure.h"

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
    // Throws Failure of `operation` naming `path` when the close fails.
    void close(Operation operation, const std::string& path);

private:
    int fd_;
};

// Opens `path` for `operation`; throws Failure naming it when that fails.
int openOrFail(Operation operation, const std::string& path, int flags, unsigned mode = 0666);

// Opens `path` for `operation` when a plain file bears the name (or, with
// O_CREAT, nothing does yet), never waiting on a FIFO or a device: anything
// else there is a Failure naming it, "Is a FIFO, not a plain file"; with
// O_NOFOLLOW a link under the name is "Is a symbolic link, not a plain file".
Descriptor openPlainFile(Operation operation, const std::string& path, int flags, unsigned mode = 0666);

// The Failure that refuses what is at `path` of type `mode` (from stat) where
// a plain file must be.
Failure notPlainFile(Operation operation, unsigned mode, const std::string& path);

// Takes the exclusive lock (flock) on `fd`, waiting for it when `wait` is
// set. Returns false when another holder has it and `wait` is not set.
// Throws Failure of `operation` naming `path` when the lock cannot be had.
bool lockExclusively(int fd, bool wait, Operation operation, const std::string& path);

// Removes the closed file `name` from the folder open as `folder`. An SMB
// share removes no open file, and one mounted through FUSE lets go of it
// only a moment after its last close: a removal refused as busy is tried
// again for a while; one still held after that stays, for a later run to
// clear. Throws Failure of kDeleting naming `path` for any other refusal.
void removeOnceReleased(int folder, const char* name, const std::string& path);

// Whether `name` in the folder open as `folder` (AT_FDCWD: `name` is a path)
// still leads to the file open as `fd`. A lock taken on a file that another
// program removed or replaced in the moment before guards nothing: a run
// clearing stale temporaries takes an unlocked one for stale, and the next
// program to lock a lock file locks the one under the name now. Throws
// Failure of `operation` naming `path` when either cannot be looked at.
bool stillNamedBy(int fd, int folder, const std::string& name, Operation operation, const std::string& path);

// A fresh temporary name (see uniqueTemporaryName); a forked child's never
// repeat its parent's.
std::string freshTemporaryName();

// Creates a file of a fresh temporary name in the folder open as `folder`
// (its path `folderPath`, with its trailing separator), where none stood,
// with `mode`, open for writing and reading (a copy is read back to check
// it) and locked, and only once the name still names it after the lock; a
// file that lost its name in that moment is given up for one of another
// name. Returns it, and
// sets `path` to the folder's path and its name. Throws Failure of
// `operation` naming `failurePath` when no file can be made or locked there;
// none it made is then left behind.
Descriptor createLockedTemporary(int folder, const std::string& folderPath, unsigned mode, Operation operation,
                                 const std::string& failurePath, std::string& path);

// Whether a failed chmod with `err` means the file system keeps no such
// bits (FAT, for one): its files have the bits the drive was mounted with,
// which is the user's choice for that drive, so there is nothing to mend.
bool noPermissionBits(int err) noexcept;

// The Failure of `operation` for `err` met while a file or folder took the
// name `path`. Where the last part of the path holds what the file systems
// of Windows drives (FAT, exFAT, NTFS as Windows keeps it) refuse in a name,
// and the error is how such a drive refuses it (their drivers answer
// "Operation not permitted", "No such file or directory" or "Invalid
// argument"), the description says so; else it is the host's.
Failure nameFailure(Operation operation, int err, const std::string& path);

// The process's umask: the bits a file or folder the program makes never
// has, as for any file the user makes. Read once, without changing it, so
// no thread ever creates a file under a mask of 0 meanwhile.
mode_t creationMask() noexcept;

// Reads up to `size` bytes into `buffer`, retrying an interrupted read;
// returns how many it read, 0 at the end of the file. Throws Failure naming
// `path` on an error.
std::size_t readSome(int fd, char* buffer, std::size_t size, const std::string& path);

// Writes all `size` bytes, retrying short writes; throws Failure naming
// `path` on an error or a write that makes no progress.
void writeAll(int fd, const char* data, std::size_t size, const std::string& path);

}  // namespace platform
