#pragma once

// A backup run in a process of its own, which a test ends from outside as a
// killed program ends (SIGKILL on POSIX, TerminateProcess on Windows):
// nothing of it runs after, and the system closes what it held.

#include <memory>
#include <string>

#include "engine/selection.h"

namespace reliability {

// How a run in a child ended.
enum class RunEnd {
    AllBackedUp,      // every processed file backed up, no run failure
    SomeNotBackedUp,  // some files not backed up, or a run failure
    Threw,            // the run threw
    Ended,            // ended from outside (or by a fault of its own)
};

// Holds the runs started on it until open() lets them all go at once.
class StartGate {
public:
    StartGate();
    ~StartGate();
    StartGate(const StartGate&) = delete;
    StartGate& operator=(const StartGate&) = delete;
    void open();

    struct Host;
    std::unique_ptr<Host> host;
};

class RunChild {
public:
    // Starts engine::runBackup of `selection` (its drawings; every file type
    // on POSIX alone) for `programFolder` with
    // `workers` workers (0: the default), its target flushed when `flush`;
    // held at `gate` when one is given. Returns once the child is about to
    // run, so that a test's timing starts with the run, not with the start
    // of a process. Throws std::runtime_error when no child starts.
    RunChild(const engine::Selection& selection, const std::string& programFolder, unsigned workers, bool flush,
             StartGate* gate = nullptr);
    // Ends the child if it still runs.
    ~RunChild();
    RunChild(const RunChild&) = delete;
    RunChild& operator=(const RunChild&) = delete;

    // Ends the child now, if it still runs, and tells how it ended: a run
    // that had finished first tells its own end.
    RunEnd end();
    // Waits for the child to finish by itself.
    RunEnd wait();

    struct Host;

private:
    std::unique_ptr<Host> host_;
};

// The kills a plan of `planned` makes on this host: a child is a fork on
// POSIX, a new process (many times slower under Wine) on Windows.
int killsOnThisHost(int planned);

}  // namespace reliability
