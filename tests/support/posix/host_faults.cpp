#include "tests/support/host_faults.h"

#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdarg>
#include <cstdlib>
#include <cstdio>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>

#include "platform/atomic_file.h"
#include "tests/support/child.h"

namespace test_support {

namespace {

struct ArmedFault {
    bool failing = false;
    int err = 0;
    bool racing = false;
    bool answeringNothing = false;
    std::function<void()> after;
    int afterTimes = 0;
};

// Armed per thread, so that a thread of the test framework or of the code
// under test never meets a fault meant for another call.
thread_local ArmedFault armed[static_cast<int>(HostCall::Flock) + 1];  // one for each HostCall, the last one last
// A bit for each missing Capability.
std::atomic<unsigned> missingCapabilities{0};
// Only ever grows; WithoutCapabilities remembers the count at its start and subtracts it, so
// nothing has to be reset between tests.
std::atomic<int> refusedCallCount{0};

unsigned bitOf(Capability capability) { return 1u << static_cast<unsigned>(capability); }

// Whether `capability` is missing now; counts the refused call and sets
// errno to `err` when it is.
bool refused(Capability capability, int err) {
    if ((missingCapabilities.load() & bitOf(capability)) == 0) return false;
    refusedCallCount.fetch_add(1);
    errno = err;
    return true;
}
thread_local std::function<void()> beforeMkdirat;

// The one path whose next open fails, whichever thread opens it.
struct ArmedOpen {
    std::mutex mutex;
    std::string path;
    int err = 0;
    std::function<void()> failed;
} armedOpen;

// Whether this open of `path` is the one armed; sets errno for it and runs
// what was to run.
bool openFailsNow(const char* path) {
    std::function<void()> failed;
    int err = 0;
    {
        const std::lock_guard lock(armedOpen.mutex);
        if (armedOpen.path.empty() || armedOpen.path != path) return false;
        armedOpen.path.clear();
        err = armedOpen.err;
        failed = std::exchange(armedOpen.failed, {});
    }
    if (failed) failed();
    errno = err;
    return err != 0;  // 0: armed to run its action alone
}

// The one folder whose next listing fails, whichever thread lists it.
struct ArmedListing {
    std::mutex mutex;
    std::string folder;
    DIR* opened = nullptr;
    int entriesLeft = 0;
    int err = 0;
} armedListing;

ArmedFault& faultOf(HostCall call) { return armed[static_cast<int>(call)]; }

// Whether the file `name` of the folder open as `folder` is open in this
// thread's table of open files (only while MovingOpenFiles or
// RemovingOpenFiles is missing: the look costs a listing).
bool isOpenHere(int folder, const char* name) {
    const unsigned either = bitOf(Capability::MovingOpenFiles) | bitOf(Capability::RemovingOpenFiles);
    if ((missingCapabilities.load() & either) == 0) return false;
    struct stat named {};
    if (::fstatat(folder, name, &named, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(named.st_mode)) return false;
    DIR* open = ::opendir("/proc/thread-self/fd");
    if (open == nullptr) return false;
    bool found = false;
    while (const dirent* entry = ::readdir(open)) {
        struct stat file {};
        if (entry->d_name[0] == '.' || ::fstat(std::atoi(entry->d_name), &file) != 0) continue;
        found = found || (file.st_dev == named.st_dev && file.st_ino == named.st_ino);
    }
    ::closedir(open);
    return found;
}

// `path` as open would take it, where openat takes it in the folder open as
// `folder`.
std::string wholePath(int folder, const char* path) {
    if (folder == AT_FDCWD || path[0] == '/') return path;
    char buffer[4096];
    const std::string link = "/proc/thread-self/fd/" + std::to_string(folder);
    const ssize_t n = ::readlink(link.c_str(), buffer, sizeof buffer);
    if (n <= 0) return path;
    std::string whole(buffer, static_cast<std::size_t>(n));
    if (whole != "/") whole += '/';
    // The folder itself, as open takes a folder's path with its separator.
    return std::string_view(path) == "." ? whole : whole + path;
}

// Runs the action armed to follow `call`, if any. It is disarmed while it
// runs, so that the action's own calls are the host's.
void runArmedAction(HostCall call) {
    ArmedFault& fault = faultOf(call);
    if (!fault.after) return;
    std::function<void()> action = std::exchange(fault.after, {});
    action();
    // Armed for 3 calls, the action is put back with 2 and then 1 left, and dropped when the count
    // reaches 0.
    if (--fault.afterTimes > 0) fault.after = std::move(action);
}

// Whether the armed failure of `call` is met now; sets errno for it.
bool failsNow(HostCall call) {
    ArmedFault& fault = faultOf(call);
    if (!fault.failing) return false;
    // Disarmed at once, so that a caller that retries gets the host's own call.
    fault.failing = false;
    errno = fault.err;
    return true;
}

std::atomic<std::size_t> transferLimit{0};  // 0: none

std::size_t limited(std::size_t size) {
    const std::size_t limit = transferLimit.load();
    // Shortening the request is enough: the host then moves no more than the limit and returns the
    // true count, so callers see an ordinary short transfer.
    return limit == 0 ? size : std::min(size, limit);
}

std::mutex creationsMutex;
bool recordingCreations = false;
std::vector<CreationModes::Creation> fileCreations;
std::vector<CreationModes::Creation> folderCreations;

void recordCreation(std::vector<CreationModes::Creation>& into, const char* path, unsigned mode) {
    const std::lock_guard lock(creationsMutex);
    // The flag is read under the same lock that guards the lists, so no entry is added once the
    // destructor of CreationModes has cleared it.
    if (recordingCreations) into.push_back({path, mode});
}

std::mutex writeBacksMutex;
bool recordingWriteBacks = false;
std::vector<WriteBackRequests::Request> writeBacks;

void recordWriteBack(int fd, off_t offset, off_t count, unsigned flags) {
    const std::lock_guard lock(writeBacksMutex);
    if (!recordingWriteBacks) return;
    struct stat file {};
    const long long size = ::fstat(fd, &file) == 0 ? file.st_size : -1;
    writeBacks.push_back({size, offset, count, flags});
}

// The times `wanted` as the file system keeps them: whole seconds where
// FineTimes is missing, written into `cut` (the call is counted as refused
// where a fraction went); else `wanted` itself.
const struct timespec* asKept(const struct timespec* wanted, struct timespec* cut) {
    if (wanted == nullptr || (missingCapabilities.load() & bitOf(Capability::FineTimes)) == 0) return wanted;
    bool anyCut = false;
    for (int i = 0; i < 2; ++i) {
        cut[i] = wanted[i];
        if (cut[i].tv_nsec == UTIME_NOW || cut[i].tv_nsec == UTIME_OMIT || cut[i].tv_nsec == 0) continue;
        cut[i].tv_nsec = 0;
        anyCut = true;
    }
    if (anyCut) refused(Capability::FineTimes, errno);
    return cut;
}

// What a rename that answered `renamed` leaves: where TimesThroughRenames
// is missing, the file renamed to `to` in the folder open as `folder` has the
// moment of the rename as its modification time.
int timedAsRenamed(int folder, const char* to, int renamed) {
    if (renamed != 0 || (missingCapabilities.load() & bitOf(Capability::TimesThroughRenames)) == 0) return renamed;
    const struct timespec times[2] = {{0, UTIME_OMIT}, {0, UTIME_NOW}};
    ::utimensat(folder, to, times, AT_SYMLINK_NOFOLLOW);
    return 0;
}

// Whether an open with `flags` is given a mode.
bool takesMode(int flags) { return (flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE; }

// An open of `path` (the whole path) with `flags` and `mode`, as the faults
// armed for it have it: failed, refused or recorded, then made by `open`.
template <class Open>
int openAsArmed(const char* path, int flags, int mode, Open open) {
    if (openFailsNow(path)) return -1;
    if ((flags & O_TMPFILE) == O_TMPFILE && refused(Capability::UnnamedFiles, EOPNOTSUPP)) return -1;
    if (takesMode(flags)) recordCreation(fileCreations, path, static_cast<unsigned>(mode));
    if (takesMode(flags) && (missingCapabilities.load() & bitOf(Capability::CreationBits)) != 0) mode &= 0700;
    return open(mode);
}

}  // namespace

ShortTransfers::ShortTransfers(std::size_t bytes) { transferLimit = bytes; }

// Clears the limit instead of restoring an earlier one, so the lives of two of these must not
// overlap.
ShortTransfers::~ShortTransfers() { transferLimit = 0; }

CreationModes::CreationModes() {
    const std::lock_guard lock(creationsMutex);
    recordingCreations = true;
    // Entries stay after the recorder is gone, so a new one has to start by dropping them.
    fileCreations.clear();
    folderCreations.clear();
}

CreationModes::~CreationModes() {
    const std::lock_guard lock(creationsMutex);
    recordingCreations = false;
}

std::vector<CreationModes::Creation> CreationModes::files() const {
    const std::lock_guard lock(creationsMutex);
    return fileCreations;
}

std::vector<CreationModes::Creation> CreationModes::folders() const {
    const std::lock_guard lock(creationsMutex);
    return folderCreations;
}

WriteBackRequests::WriteBackRequests() {
    const std::lock_guard lock(writeBacksMutex);
    recordingWriteBacks = true;
    writeBacks.clear();
}

WriteBackRequests::~WriteBackRequests() {
    const std::lock_guard lock(writeBacksMutex);
    recordingWriteBacks = false;
}

std::vector<WriteBackRequests::Request> WriteBackRequests::requests() const {
    const std::lock_guard lock(writeBacksMutex);
    return writeBacks;
}

void failNextCall(HostCall call, int err) { faultOf(call) = ArmedFault{true, err, false, false, {}}; }

void answerNothingOnNextCopyFileRange() { faultOf(HostCall::CopyFileRange) = ArmedFault{false, 0, false, true, {}}; }

void raceNextMkdir() { faultOf(HostCall::Mkdir) = ArmedFault{false, 0, true, false, {}}; }

void runBeforeNextMkdirat(std::function<void()> action) { beforeMkdirat = std::move(action); }

void runAfterNextClose(std::function<void()> action) { runAfterCalls(HostCall::Close, 1, std::move(action)); }

void runAfterCalls(HostCall call, int times, std::function<void()> action) {
    faultOf(call) = ArmedFault{false, 0, false, false, std::move(action), times};
}

// Sets the action alone and keeps an armed failure. To have both, call failNextCall first, as it
// would wipe the action.
void runBeforeNextFlock(std::function<void()> action) { faultOf(HostCall::Flock).after = std::move(action); }

void failNextOpenOf(const std::string& path, int err, std::function<void()> failed) {
    const std::lock_guard lock(armedOpen.mutex);
    armedOpen.path = path;
    armedOpen.err = err;
    armedOpen.failed = std::move(failed);
}

void runBeforeNextOpenOf(const std::string& path, std::function<void()> action) {
    failNextOpenOf(path, 0, std::move(action));
}

void failListingOf(const std::string& folder, int entriesFirst, int err) {
    const std::lock_guard lock(armedListing.mutex);
    armedListing.folder = folder;
    armedListing.opened = nullptr;
    armedListing.entriesLeft = entriesFirst;
    armedListing.err = err;
}

bool hostFaultPending() {
    for (const ArmedFault& fault : armed) {
        if (fault.failing || fault.racing || fault.answeringNothing || fault.after) return true;
    }
    return static_cast<bool>(beforeMkdirat);
}

std::vector<Temporaries> hostTemporaryKinds() { return {Temporaries::Unnamed, Temporaries::Named}; }

// fetch_or and fetch_and change the bit and return the mask from before in one step, so earlier_
// tells whether unnamed files were already missing. The other capabilities keep their state.
TemporariesOfKind::TemporariesOfKind(Temporaries kind)
    : earlier_((kind == Temporaries::Named ? missingCapabilities.fetch_or(bitOf(Capability::UnnamedFiles))
                                           : missingCapabilities.fetch_and(~bitOf(Capability::UnnamedFiles))) &
               bitOf(Capability::UnnamedFiles)) {
    // What one kind of temporaries learnt of the file system must not steer the other.
    platform::forgetPlacementRefusals();
}

TemporariesOfKind::~TemporariesOfKind() {
    // Puts back this one bit instead of the whole mask, so that changes to other capabilities made
    // meanwhile survive.
    if (earlier_) {
        missingCapabilities.fetch_or(bitOf(Capability::UnnamedFiles));
    } else {
        missingCapabilities.fetch_and(~bitOf(Capability::UnnamedFiles));
    }
    platform::forgetPlacementRefusals();
}

WithoutCapabilities::WithoutCapabilities(std::vector<Capability> missing) : refusedBefore_(refusedCallCount.load()) {
    unsigned bits = 0;
    for (const Capability capability : missing) bits |= bitOf(capability);
    // Links alone is bit 2, value 4; with UnnamedFiles, bit 0, the mask becomes 5.
    if ((bits & bitOf(Capability::Links)) != 0) bits |= bitOf(Capability::UnnamedFiles);
    // The new set replaces the mask instead of adding to it: until the destructor puts earlier_
    // back, only the capabilities named here are missing.
    earlier_ = missingCapabilities.exchange(bits);
    platform::forgetPlacementRefusals();
}

WithoutCapabilities::~WithoutCapabilities() {
    missingCapabilities = earlier_;
    platform::forgetPlacementRefusals();
}

int WithoutCapabilities::refusedCalls() const { return refusedCallCount.load() - refusedBefore_; }

// The writer kills itself in a child because SIGKILL runs no destructors: the AtomicFile gets no
// chance to remove its temporary, while the kernel drops its locks with the process. The 14 bytes
// are the whole text. The expected code is 128 + 9 = 137; any other means that the writer failed
// earlier.
void leaveStaleTemporary(const std::string& target) {
    const int code = runInChild([&] {
        platform::AtomicFile file(target, platform::AtomicFile::Expected::Replacing);
        file.write("part of a file", 14);
        ::kill(::getpid(), SIGKILL);
        return 1;
    });
    ASSERT_EQ(code, 128 + SIGKILL) << "the writer of a temporary beside " << target;
}

}  // namespace test_support

// The wrapped host calls: the linker sends every call that the code under
// test makes to __wrap_<call>, and __real_<call> is the host's own.
extern "C" {

int __real_open(const char* path, int flags, ...);
int __real_close(int fd);
int __real_fsync(int fd);
int __real_mkdir(const char* path, mode_t mode);
int __real_mkdirat(int dirfd, const char* path, mode_t mode);
int __real_openat(int dirfd, const char* path, int flags, ...);
ssize_t __real_copy_file_range(int in, off_t* inOffset, int out, off_t* outOffset, size_t size, unsigned flags);
int __real_sync_file_range(int fd, off_t offset, off_t count, unsigned flags);
int __real_renameat2(int fromFolder, const char* from, int toFolder, const char* to, unsigned flags);
int __real_renameat(int fromFolder, const char* from, int toFolder, const char* to);
int __real_unlinkat(int folder, const char* name, int flags);
int __real_link(const char* from, const char* to);
int __real_linkat(int fromFolder, const char* from, int toFolder, const char* to, int flags);
int __real_fchmod(int fd, mode_t mode);
int __real_close_range(unsigned first, unsigned last, int flags);
int __real_futimens(int fd, const struct timespec times[2]);
int __real_utimensat(int folder, const char* name, const struct timespec times[2], int flags);
ssize_t __real_read(int fd, void* buffer, size_t size);
ssize_t __real_pread(int fd, void* buffer, size_t size, off_t offset);
ssize_t __real_write(int fd, const void* data, size_t size);
int __real_flock(int fd, int operation);
DIR* __real_opendir(const char* path);
struct dirent* __real_readdir(DIR* folder);

int __wrap_open(const char* path, int flags, ...) {
    va_list arguments;
    va_start(arguments, flags);
    const int mode = test_support::takesMode(flags) ? va_arg(arguments, int) : 0;
    va_end(arguments);
    return test_support::openAsArmed(path, flags, mode, [&](int made) { return __real_open(path, flags, made); });
}

// openat as open: a path relative to a folder's descriptor is told by the
// folder's path, so that faults and records know it by its whole path.
int __wrap_openat(int dirfd, const char* path, int flags, ...) {
    va_list arguments;
    va_start(arguments, flags);
    const int mode = test_support::takesMode(flags) ? va_arg(arguments, int) : 0;
    va_end(arguments);
    return test_support::openAsArmed(test_support::wholePath(dirfd, path).c_str(), flags, mode,
                                     [&](int made) { return __real_openat(dirfd, path, flags, made); });
}

ssize_t __wrap_read(int fd, void* buffer, size_t size) { return __real_read(fd, buffer, test_support::limited(size)); }

ssize_t __wrap_pread(int fd, void* buffer, size_t size, off_t offset) {
    if (test_support::failsNow(test_support::HostCall::Pread)) return -1;
    const ssize_t got = __real_pread(fd, buffer, test_support::limited(size), offset);
    const int err = errno;
    test_support::runArmedAction(test_support::HostCall::Pread);
    errno = err;
    return got;
}

ssize_t __wrap_write(int fd, const void* data, size_t size) {
    return __real_write(fd, data, test_support::limited(size));
}

int __wrap_renameat(int fromFolder, const char* from, int toFolder, const char* to) {
    if (test_support::isOpenHere(fromFolder, from) && test_support::refused(test_support::Capability::MovingOpenFiles, EBUSY)) {
        return -1;
    }
    return test_support::timedAsRenamed(toFolder, to, __real_renameat(fromFolder, from, toFolder, to));
}

int __wrap_unlinkat(int folder, const char* name, int flags) {
    if (test_support::isOpenHere(folder, name) &&
        (test_support::refused(test_support::Capability::MovingOpenFiles, EBUSY) ||
         test_support::refused(test_support::Capability::RemovingOpenFiles, EBUSY))) {
        return -1;
    }
    return __real_unlinkat(folder, name, flags);
}

int __wrap_renameat2(int fromFolder, const char* from, int toFolder, const char* to, unsigned flags) {
    if (test_support::isOpenHere(fromFolder, from) && test_support::refused(test_support::Capability::MovingOpenFiles, EBUSY)) {
        return -1;
    }
    if ((flags & RENAME_NOREPLACE) != 0 && test_support::refused(test_support::Capability::NoReplaceRename, EINVAL)) {
        return -1;
    }
    return test_support::timedAsRenamed(toFolder, to, __real_renameat2(fromFolder, from, toFolder, to, flags));
}

int __wrap_link(const char* from, const char* to) {
    return test_support::refused(test_support::Capability::Links, EPERM) ? -1 : __real_link(from, to);
}

int __wrap_linkat(int fromFolder, const char* from, int toFolder, const char* to, int flags) {
    // Missing links refuse each linkat with EPERM, so the ENOENT below is met only while ordinary
    // links still work.
    if (test_support::refused(test_support::Capability::Links, EPERM)) return -1;
    if ((flags & AT_EMPTY_PATH) != 0 && test_support::refused(test_support::Capability::DescriptorLinks, ENOENT)) {
        return -1;
    }
    return __real_linkat(fromFolder, from, toFolder, to, flags);
}

int __wrap_fchmod(int fd, mode_t mode) {
    if (test_support::refused(test_support::Capability::PermissionBits, ENOSYS)) return -1;
    if (test_support::refused(test_support::Capability::KeepingBits, errno)) return 0;
    return __real_fchmod(fd, mode);
}

int __wrap_close_range(unsigned first, unsigned last, int flags) {
    if ((flags & CLOSE_RANGE_UNSHARE) != 0 && test_support::refused(test_support::Capability::OwnDescriptorTables, EPERM)) {
        return -1;
    }
    return __real_close_range(first, last, flags);
}

int __wrap_futimens(int fd, const struct timespec times[2]) {
    struct timespec cut[2];
    return __real_futimens(fd, test_support::asKept(times, cut));
}

int __wrap_utimensat(int folder, const char* name, const struct timespec times[2], int flags) {
    struct timespec cut[2];
    return __real_utimensat(folder, name, test_support::asKept(times, cut), flags);
}

int __wrap_close(int fd) {
    // The descriptor is released before a failure is reported, and the armed errno is set after
    // the real call, which therefore cannot overwrite it.
    const int closed = __real_close(fd);
    if (test_support::failsNow(test_support::HostCall::Close)) return -1;
    test_support::runArmedAction(test_support::HostCall::Close);
    return closed;
}

int __wrap_fsync(int fd) { return test_support::failsNow(test_support::HostCall::Fsync) ? -1 : __real_fsync(fd); }

int __wrap_mkdir(const char* path, mode_t mode) {
    test_support::recordCreation(test_support::folderCreations, path, mode);
    test_support::ArmedFault& fault = test_support::faultOf(test_support::HostCall::Mkdir);
    if (fault.racing) {
        fault.racing = false;
        // Plays the other program: the folder now exists, so the real mkdir below fails with the
        // host's own EEXIST.
        __real_mkdir(path, mode);
    }
    return test_support::failsNow(test_support::HostCall::Mkdir) ? -1 : __real_mkdir(path, mode);
}

int __wrap_mkdirat(int dirfd, const char* path, mode_t mode) {
    test_support::recordCreation(test_support::folderCreations, path, mode);
    // Disarmed before it runs, so that the action's own calls are the host's.
    const std::function<void()> meanwhile = std::exchange(test_support::beforeMkdirat, {});
    // Runs after the caller's checks and just before the creation, so whatever the action makes
    // under this name is what the real mkdirat meets.
    if (meanwhile) meanwhile();
    return __real_mkdirat(dirfd, path, mode);
}

ssize_t __wrap_copy_file_range(int in, off_t* inOffset, int out, off_t* outOffset, size_t size, unsigned flags) {
    if (test_support::failsNow(test_support::HostCall::CopyFileRange)) return -1;
    if (std::exchange(test_support::faultOf(test_support::HostCall::CopyFileRange).answeringNothing, false)) return 0;
    const ssize_t copied = __real_copy_file_range(in, inOffset, out, outOffset, test_support::limited(size), flags);
    const int err = errno;
    test_support::runArmedAction(test_support::HostCall::CopyFileRange);
    errno = err;
    return copied;
}

int __wrap_sync_file_range(int fd, off_t offset, off_t count, unsigned flags) {
    test_support::recordWriteBack(fd, offset, count, flags);
    return test_support::failsNow(test_support::HostCall::SyncFileRange) ? -1
                                                                          : __real_sync_file_range(fd, offset, count, flags);
}

// Never sleeps (see HostCall::Sleep); the test programs call
// std::this_thread::sleep_for, which is nanosleep, for their own pauses.
int __wrap_clock_nanosleep(clockid_t, int, const struct timespec*, struct timespec*) {
    test_support::runArmedAction(test_support::HostCall::Sleep);
    return 0;
}

DIR* __wrap_opendir(const char* path) {
    DIR* const folder = __real_opendir(path);
    test_support::ArmedListing& armed = test_support::armedListing;
    const std::lock_guard lock(armed.mutex);
    if (folder != nullptr && !armed.folder.empty() && armed.folder == path) {
        armed.folder.clear();
        armed.opened = folder;
    }
    return folder;
}

struct dirent* __wrap_readdir(DIR* folder) {
    {
        test_support::ArmedListing& armed = test_support::armedListing;
        const std::lock_guard lock(armed.mutex);
        if (armed.opened == folder && folder != nullptr && armed.entriesLeft-- == 0) {
            armed.opened = nullptr;
            errno = armed.err;
            return nullptr;
        }
    }
    return __real_readdir(folder);
}

int __wrap_flock(int fd, int operation) {
    // A failing call returns before the action is taken, so an action armed along with it waits
    // for the next flock, such as a retry.
    if (test_support::failsNow(test_support::HostCall::Flock)) return -1;
    // Disarmed before it runs, so that the action's own locks are the host's.
    const std::function<void()> before = std::exchange(test_support::faultOf(test_support::HostCall::Flock).after, {});
    if (before) before();
    return __real_flock(fd, operation);
}

}  // extern "C"
