#include "tests/support/host_faults.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdarg>
#include <mutex>
#include <string>
#include <utility>

#include "platform/atomic_file.h"
#include "tests/support/child.h"

namespace test_support {

namespace {

struct ArmedFault {
    bool failing = false;
    int err = 0;
    bool racing = false;
    std::function<void()> after;
};

// Armed per thread, so that a thread of the test framework or of the code
// under test never meets a fault meant for another call.
thread_local ArmedFault armed[static_cast<int>(HostCall::Flock) + 1];  // one for each HostCall, the last one last
std::atomic<bool> unnamedFilesRefused{false};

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
    return true;
}

ArmedFault& faultOf(HostCall call) { return armed[static_cast<int>(call)]; }

// Whether the armed failure of `call` is met now; sets errno for it.
bool failsNow(HostCall call) {
    ArmedFault& fault = faultOf(call);
    if (!fault.failing) return false;
    fault.failing = false;
    errno = fault.err;
    return true;
}

}  // namespace

void failNextCall(HostCall call, int err) { faultOf(call) = ArmedFault{true, err, false, {}}; }

void raceNextMkdir() { faultOf(HostCall::Mkdir) = ArmedFault{false, 0, true, {}}; }

void runAfterNextClose(std::function<void()> action) {
    faultOf(HostCall::Close) = ArmedFault{false, 0, false, std::move(action)};
}

void runBeforeNextFlock(std::function<void()> action) { faultOf(HostCall::Flock).after = std::move(action); }

void failNextOpenOf(const std::string& path, int err, std::function<void()> failed) {
    const std::lock_guard lock(armedOpen.mutex);
    armedOpen.path = path;
    armedOpen.err = err;
    armedOpen.failed = std::move(failed);
}

bool hostFaultPending() {
    for (const ArmedFault& fault : armed) {
        if (fault.failing || fault.racing || fault.after) return true;
    }
    return false;
}

std::vector<Temporaries> hostTemporaryKinds() { return {Temporaries::Unnamed, Temporaries::Named}; }

TemporariesOfKind::TemporariesOfKind(Temporaries kind)
    : earlier_(unnamedFilesRefused.exchange(kind == Temporaries::Named)) {}

TemporariesOfKind::~TemporariesOfKind() { unnamedFilesRefused = earlier_; }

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
ssize_t __real_copy_file_range(int in, off_t* inOffset, int out, off_t* outOffset, size_t size, unsigned flags);
int __real_sync_file_range(int fd, off_t offset, off_t count, unsigned flags);
int __real_flock(int fd, int operation);

int __wrap_open(const char* path, int flags, ...) {
    int mode = 0;
    const bool unnamed = (flags & O_TMPFILE) == O_TMPFILE;
    if ((flags & O_CREAT) != 0 || unnamed) {
        va_list arguments;
        va_start(arguments, flags);
        mode = va_arg(arguments, int);
        va_end(arguments);
    }
    if (test_support::openFailsNow(path)) return -1;
    if (unnamed && test_support::unnamedFilesRefused) {
        errno = EOPNOTSUPP;
        return -1;
    }
    return __real_open(path, flags, mode);
}

int __wrap_close(int fd) {
    const int closed = __real_close(fd);
    if (test_support::failsNow(test_support::HostCall::Close)) return -1;
    // Disarmed before it runs, so that the action's own closes are the host's.
    const std::function<void()> after = std::exchange(test_support::faultOf(test_support::HostCall::Close).after, {});
    if (after) after();
    return closed;
}

int __wrap_fsync(int fd) { return test_support::failsNow(test_support::HostCall::Fsync) ? -1 : __real_fsync(fd); }

int __wrap_mkdir(const char* path, mode_t mode) {
    test_support::ArmedFault& fault = test_support::faultOf(test_support::HostCall::Mkdir);
    if (fault.racing) {
        fault.racing = false;
        __real_mkdir(path, mode);
    }
    return test_support::failsNow(test_support::HostCall::Mkdir) ? -1 : __real_mkdir(path, mode);
}

ssize_t __wrap_copy_file_range(int in, off_t* inOffset, int out, off_t* outOffset, size_t size, unsigned flags) {
    return test_support::failsNow(test_support::HostCall::CopyFileRange)
               ? -1
               : __real_copy_file_range(in, inOffset, out, outOffset, size, flags);
}

int __wrap_sync_file_range(int fd, off_t offset, off_t count, unsigned flags) {
    return test_support::failsNow(test_support::HostCall::SyncFileRange) ? -1
                                                                          : __real_sync_file_range(fd, offset, count, flags);
}

int __wrap_flock(int fd, int operation) {
    if (test_support::failsNow(test_support::HostCall::Flock)) return -1;
    // Disarmed before it runs, so that the action's own locks are the host's.
    const std::function<void()> before = std::exchange(test_support::faultOf(test_support::HostCall::Flock).after, {});
    if (before) before();
    return __real_flock(fd, operation);
}

}  // extern "C"
