/*
 * Forks a backup run into a child process and turns the way that child ended into a RunEnd. The
 * child reports through its exit code alone, which reap() decodes once and keeps. Children started
 * on a gate block in a read of its pipe until open() closes the parent's write end.
 */
#include "tests/reliability/run_child.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>

#include "engine/backup_run.h"
#include "platform/file_ops.h"
#include "tests/support/recording_observer.h"

namespace reliability {

// A pipe whose write end, closed everywhere, lets the readers go.
struct StartGate::Host {
    int pipe[2] = {-1, -1};
};

StartGate::StartGate() : host(std::make_unique<Host>()) {
    if (::pipe(host->pipe) != 0) throw std::runtime_error("pipe failed");
}

StartGate::~StartGate() {
    for (int& end : host->pipe) {
        if (end >= 0) close(end);
    }
}

void StartGate::open() {
    close(host->pipe[1]);
    host->pipe[1] = -1;
}

struct RunChild::Host {
    pid_t pid = -1;
    bool reaped = false;
    RunEnd ended = RunEnd::Ended;

    RunEnd reap(int options) {
        // A child can be waited for only once, so later calls answer from the stored end.
        if (reaped) return ended;
        int status = 0;
        while (waitpid(pid, &status, options) < 0) {
            if (errno != EINTR) throw std::runtime_error("waitpid failed");
        }
        reaped = true;
        if (!WIFEXITED(status)) return ended = RunEnd::Ended;
        switch (WEXITSTATUS(status)) {
            case 0: return ended = RunEnd::AllBackedUp;
            case 1: return ended = RunEnd::SomeNotBackedUp;
            case 98: return ended = RunEnd::Threw;
            default: return ended = RunEnd::Ended;
        }
    }
};

RunChild::RunChild(const engine::Selection& selection, const std::string& programFolder, unsigned workers, bool flush,
                   StartGate* gate)
    : host_(std::make_unique<Host>()) {
    host_->pid = fork();
    if (host_->pid < 0) throw std::runtime_error("fork failed");
    if (host_->pid != 0) return;
    // Stands unless the run returns, so an exception leaves 98, which reap() reads as Threw.
    int code = 98;
    try {
        if (gate != nullptr) {
            // The fork copied the write end too; with this copy open, the read below would never
            // reach end of file.
            close(gate->host->pipe[1]);
            char ignored;
            if (read(gate->host->pipe[0], &ignored, 1) != 0) _exit(97);
        }
        engine::RunSettings settings;
        if (workers != 0) settings.workers = workers;
        test_support::RecordingObserver observer;
        const engine::FlushTarget noFlush = [](const std::string&) {};
        const engine::RunCounts counts = engine::runBackup(
            selection, programFolder, observer, flush ? engine::FlushTarget(platform::flushFileSystem) : noFlush, settings);
        code = counts.backedUp == counts.processed && observer.runFailures.empty() ? 0 : 1;
    } catch (...) {
    }
    // Leaves without running the exit handlers and destructors inherited from the test process.
    _exit(code);
}

RunChild::~RunChild() { end(); }

RunEnd RunChild::end() {
    // Until it is reaped, an exited child keeps its pid, so the signal cannot reach another
    // process.
    if (!host_->reaped) ::kill(host_->pid, SIGKILL);
    return host_->reap(0);
}

RunEnd RunChild::wait() { return host_->reap(0); }

int killsOnThisHost(int planned) { return planned; }

}  // namespace reliability
