#include "platform/process_setup.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <thread>

namespace platform {

namespace {

// A standard stream the program was started without would be the number
// the next open takes: what goes to standard error would then land in the
// log or the lock file. Each one missing is held by /dev/null instead; the
// lowest free number is the one open gives. Should /dev/null be missing
// there is nothing better to hold it with, and the program runs as it can.
void holdMissingStandardStreams() {
    for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
        if (::fcntl(fd, F_GETFD) >= 0 || errno != EBADF) continue;
        if (::open("/dev/null", O_RDWR) < 0) return;
    }
}

// Set by the handler alone, which may touch nothing but a lock-free atomic.
std::atomic<int> caughtStopSignal{0};
static_assert(std::atomic<int>::is_always_lock_free);

extern "C" void noteStopSignal(int signal) {
    int none = 0;
    caughtStopSignal.compare_exchange_strong(none, signal);
}

// Beyond this the workers never run short (they need a few dozen, and the
// program holds a handful besides), and the count, a call for each, would
// cost milliseconds of every run.
constexpr rlim_t kMostDescriptorsCounted = 4096;

// The calling thread's table of open files (see descriptorTable), and how
// many tables of their own threads have been given.
thread_local std::uint64_t ownTable = 0;
std::atomic<std::uint64_t> tablesGiven{0};

// Whether the calling thread now has a table of its own.
bool unshareDescriptorTable() noexcept {
#if defined(__SANITIZE_THREAD__)
    // ThreadSanitizer follows each descriptor by its number across all
    // threads: in tables of their own one number is several files, and it
    // would report races between them where there are none.
    return false;
#else
    // A bare copy of the process's table would hold whatever was open at
    // this moment, the run's lock among them, and a run that closed its
    // lock would still hold it here. The copy is made and cut down to the
    // standard streams in one call. A refusal (a kernel before close_range,
    // a sandbox that forbids it) leaves the shared table, which is as
    // correct, only slower.
    return ::close_range(STDERR_FILENO + 1, ~0U, CLOSE_RANGE_UNSHARE) == 0;
#endif
}

}  // namespace

void prepareProcess() {
    holdMissingStandardStreams();
    ::signal(SIGXFSZ, SIG_IGN);
    // A reader that goes away (`--backup 2>&1 | head -1`) then makes a write
    // to it fail with EPIPE, which the program passes over, instead of ending
    // the run midway.
    ::signal(SIGPIPE, SIG_IGN);
}

bool useStartingConsole() noexcept { return false; }

void catchStopSignals() noexcept {
    struct sigaction action {};
    action.sa_handler = noteStopSignal;
    sigfillset(&action.sa_mask);
    // The file steps under way go on as if nothing came (no EINTR to fail
    // a copy with); the handler is gone after its first call, so a second
    // request is the signal's default: an impatient second Ctrl-C ends the
    // program there and then.
    action.sa_flags = SA_RESTART | SA_RESETHAND;
    ::sigaction(SIGTERM, &action, nullptr);
    ::sigaction(SIGINT, &action, nullptr);
}

void ownDescriptorTable() noexcept {
    if (unshareDescriptorTable()) ownTable = ++tablesGiven;
}

bool threadsOwnDescriptorTables() noexcept {
    try {
        bool owned = false;
        std::thread([&owned] { owned = unshareDescriptorTable(); }).join();
        return owned;
    } catch (...) {
        // No thread to be had (`ulimit -u`): then no worker has a table of
        // its own either.
        return false;
    }
}

std::uint64_t descriptorTable() noexcept { return ownTable; }

int stopSignal() noexcept { return caughtStopSignal.load(); }

bool standardErrorIsTerminal() noexcept { return ::isatty(STDERR_FILENO) == 1; }

std::optional<std::size_t> openFilesLeft() noexcept {
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY ||
        limit.rlim_cur > kMostDescriptorsCounted) {
        return std::nullopt;
    }
    const int end = static_cast<int>(limit.rlim_cur);
    int open = 0;
    for (int fd = 0; fd < end; ++fd) {
        if (::fcntl(fd, F_GETFD) >= 0) ++open;
    }
    return static_cast<std::size_t>(end - open);
}

}  // namespace platform
