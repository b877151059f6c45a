#pragma once

// Faults of the host on demand. On POSIX the test programs are linked with
// the host calls below wrapped (tests/CMakeLists.txt); unarmed, every wrapped
// call is the host's own. Windows has no wrapped calls: the faults that need
// one (failNextCall, answerNothingOnNextCopyFileRange, raceNextMkdir,
// runBeforeNextMkdirat, runAfterNextClose, runBeforeNextFlock,
// failNextOpenOf, runBeforeNextOpenOf, failListingOf) are POSIX's alone,
// and nothing is ever pending there.

#include <gtest/gtest.h>

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace test_support {

// (CopyFileRange failing with EXDEV plays a target on another file system,
// into which the kernel cannot copy. Pread is the read at an offset of its
// own, as files are compared. Sleep is a wait for a source to come to rest:
// in the test programs it ends at once, so no test waits for the files it
// has just made, and runAfterCalls plays what a writer does meanwhile.)
enum class HostCall { Fsync, Close, Mkdir, CopyFileRange, SyncFileRange, Pread, Sleep, Flock };

// The next call of `call` that this thread makes fails with `err`. A close
// still releases its descriptor, as the host's own does when it fails.
void failNextCall(HostCall call, int err);

// The next copy_file_range that this thread makes moves nothing and answers
// 0, as a FUSE or network file system may before the end of a file.
void answerNothingOnNextCopyFileRange();

// The next mkdir that this thread makes finds its folder made by someone
// else between the caller's test for it and the creation (EEXIST).
void raceNextMkdir();

// Runs `action` right before the next mkdirat that this thread makes: what
// another program does between the caller's test for a folder and its
// creation (making the folder, or a link under its name).
void runBeforeNextMkdirat(std::function<void()> action);

// Runs `action` right after the next close that this thread makes, before
// the code that called it goes on: what another program does in that moment.
void runAfterNextClose(std::function<void()> action);

// Runs `action` right after each of the next `times` calls of `call` that
// this thread makes: a program that writes to a source while it is copied.
void runAfterCalls(HostCall call, int times, std::function<void()> action);

// Runs `action` right before the next flock that this thread makes (after
// one that failNextCall fails, when both are armed): what another program
// does between the opening of a lock file and its locking.
void runBeforeNextFlock(std::function<void()> action);

// The next open of `path`, by any thread, fails with `err`; `failed`, when
// set, then runs on that thread before the open returns.
void failNextOpenOf(const std::string& path, int err, std::function<void()> failed = {});

// Runs `action` right before the next open of `path`, by any thread, which
// then goes on as the host's own: what another program does in the moment
// before a folder or file is reached again by its path.
void runBeforeNextOpenOf(const std::string& path, std::function<void()> action);

// The next listing of `folder` (as opendir is given it), by any thread,
// reads `entriesFirst` entries ("." and ".." among them) and then fails
// with `err`: a folder whose medium or share breaks off while it is read.
void failListingOf(const std::string& folder, int entriesFirst, int err);

// Whether a fault this thread armed has not been met yet.
bool hostFaultPending();

// The host services' temporaries: unnamed files for new names, or, as
// where the file system has no unnamed files (a FAT drive, for one, and
// Windows throughout), files under names of their own throughout.
enum class Temporaries { Unnamed, Named };
void PrintTo(Temporaries kind, std::ostream* os);
// The kinds this host makes: both on POSIX, named ones alone on Windows.
std::vector<Temporaries> hostTemporaryKinds();
// Those kinds, as test parameters, and the test name of each.
inline const auto kTemporaryKinds = testing::ValuesIn(hostTemporaryKinds());
std::string temporariesName(const testing::TestParamInfo<Temporaries>& info);

// While it lives, the host services make temporaries of `kind`: for Named,
// opening an unnamed file fails as where the file system has none, in every
// thread and in children forked meanwhile. `kind` is one of
// hostTemporaryKinds().
class TemporariesOfKind {
public:
    explicit TemporariesOfKind(Temporaries kind);
    ~TemporariesOfKind();
    TemporariesOfKind(const TemporariesOfKind&) = delete;
    TemporariesOfKind& operator=(const TemporariesOfKind&) = delete;

private:
    bool earlier_;
};

// POSIX alone, where the host calls are wrapped: a file system that lacks
// one of the ways of giving a finished file its name, or permission bits.
// Unnamed files (O_TMPFILE refused, EOPNOTSUPP); a rename that refuses to
// replace (renameat2 with RENAME_NOREPLACE refused, EINVAL); links (link
// and linkat refused, EPERM; no file system has unnamed files without
// links, so unnamed files go too); permission bits (fchmod, ENOSYS). And one
// of the kernel's: links of a descriptor itself (linkat with AT_EMPTY_PATH
// refused, ENOENT, as older kernels refuse it to all but the privileged).
// And one of an SMB share's: moving open files (renameat2, renameat and
// unlinkat of a file this thread holds open refused, EBUSY). And one of a
// sandbox's: a thread's own table of open files (close_range with
// CLOSE_RANGE_UNSHARE refused, EPERM). And three of a share's server or a
// FUSE drive: removing the name of an open file (unlinkat of a file this
// thread holds open refused, EBUSY, as costly as the hidden name a FUSE
// drive keeps it under until the close); times finer than a second
// (futimens and utimensat keep the whole seconds of what they are given, as
// an SFTP server does, and each time so cut counts as a refused call); files
// made with the bits asked (open with O_CREAT or O_TMPFILE makes them for
// the owner alone, as a server with a umask of its own, 077, does; not
// counted). And two of an SMB share through smbnetfs: keeping bits (fchmod
// answers 0 and changes nothing; each such call counts), and keeping times
// through a rename (renameat and renameat2 give the file the moment of the
// rename as its modification time, as fusefat does too; not counted).
enum class Capability {
    UnnamedFiles,
    NoReplaceRename,
    Links,
    PermissionBits,
    DescriptorLinks,
    MovingOpenFiles,
    OwnDescriptorTables,
    RemovingOpenFiles,
    FineTimes,
    CreationBits,
    KeepingBits,
    TimesThroughRenames
};

// While it lives, the host behaves as a file system without each of
// `missing`, in every thread and in children forked meanwhile.
class WithoutCapabilities {
public:
    explicit WithoutCapabilities(std::vector<Capability> missing);
    ~WithoutCapabilities();
    WithoutCapabilities(const WithoutCapabilities&) = delete;
    WithoutCapabilities& operator=(const WithoutCapabilities&) = delete;

    // How many host calls were refused for a missing capability since this
    // began.
    int refusedCalls() const;

private:
    unsigned earlier_;
    int refusedBefore_;
};

// While it lives, every read, pread, write and copy_file_range of every thread
// moves at most `bytes` bytes, as the host may: a pipe, a signal, a network
// drive, a large request.
class ShortTransfers {
public:
    explicit ShortTransfers(std::size_t bytes);
    ~ShortTransfers();
    ShortTransfers(const ShortTransfers&) = delete;
    ShortTransfers& operator=(const ShortTransfers&) = delete;
};

// While it lives, the modes that the calls which create files (open with
// O_CREAT or O_TMPFILE) and folders (mkdir, mkdirat) pass to the host are recorded,
// by the path they were given.
class CreationModes {
public:
    CreationModes();
    ~CreationModes();
    CreationModes(const CreationModes&) = delete;
    CreationModes& operator=(const CreationModes&) = delete;

    struct Creation {
        std::string path;
        unsigned mode;
    };
    std::vector<Creation> files() const;
    std::vector<Creation> folders() const;
};

// While it lives, every early write back asked of the host (sync_file_range)
// by any thread is recorded: the range and flags it was given, and the size
// its file had by then.
class WriteBackRequests {
public:
    WriteBackRequests();
    ~WriteBackRequests();
    WriteBackRequests(const WriteBackRequests&) = delete;
    WriteBackRequests& operator=(const WriteBackRequests&) = delete;

    struct Request {
        long long fileSize;
        long long offset;
        long long count;
        unsigned flags;
    };
    std::vector<Request> requests() const;
};

// Leaves beside `target` what a writer killed before its commit leaves: the
// named temporary of an AtomicFile, part written and no longer locked.
void leaveStaleTemporary(const std::string& target);

}  // namespace test_support
