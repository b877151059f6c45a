#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace engine {

// How many workers a run has unless told otherwise: the cores the process
// may use (platform::usableCores: its affinity, its control group's CPU
// limit), at most 12; on a target that a server answers for
// (`servedTarget`, see platform::isServedFileSystem), 24 whatever the cores.
// Beyond 8 the copying of small files gains next to nothing on one device,
// and on fewer cores the extra threads only wait; on a share each copy waits
// for the server's answers, and more copies under way keep it busier.
unsigned defaultWorkerCount(bool servedTarget = false) noexcept;

// How many threads runCopyWorkers starts for `folders` folders when asked
// for `workers`: at least one where there is a folder, none where there is
// none. The workers share the files of a folder, so one folder can keep
// them all busy.
std::size_t workerThreads(unsigned workers, std::size_t folders) noexcept;

// The folders of one run, for the workers to back up.
struct FolderWork {
    // Each folder as it is listed, and the folder it is copied into (empty
    // when it has none), by its place in the list. A folder is readied only
    // once every earlier folder that writes into it, into the folder it
    // writes into, or from the folder it writes into, has ended: its listing
    // and its copies are then those of a run that backs up one folder after
    // the other. The paths are compared as platform::samePath compares
    // them: a caller that gives them in a looser form keeps more apart.
    std::vector<std::string> sources;
    std::vector<std::string> destinations;
    // Readies folder `i` (its mirror, its listing) and returns in how many
    // parts its files are to be copied; with 0, the folder is done. A
    // failure of the folder is the callee's to record; anything it throws
    // ends the run.
    std::function<std::size_t(std::size_t i)> ready;
    // Copies part `part` of folder `i`. The parts of a folder may be copied
    // on several workers at once. Anything it throws ends the run.
    std::function<void(std::size_t i, std::size_t part)> copyPart;
    // When set, called when no worker thread can be started, before the
    // calling thread backs up every folder itself, one after the other and
    // each part after the other, and then runs `alongside`: from then on
    // nothing `ready` or `copyPart` does may wait for `alongside`.
    std::function<void()> goingAlone;
};

// How many workers can copy at once on the descriptors the process may
// still open in the table they share (`descriptorsLeft`, none for no limit
// worth counting, or where each worker has a table of its own): each
// worker holds a few at a time (a folder's listing, a source, its copy and
// the copy's folder), and a few stay for the log, the selection files and
// the host. At least one, at most `workers`.
unsigned workersForDescriptors(unsigned workers, std::optional<std::size_t> descriptorsLeft) noexcept;

// Shares the descriptors left among the file steps of a run's threads (a
// copy, an append to the log). A step that fails for want of one
// (platform::descriptorShortageOf) while another step is under way that
// holds some of what it lacked waits until one such ends, which gives its
// descriptors back, and is tried again: for a table short of descriptors,
// a step on the same table (platform::descriptorTable: the process's,
// shared by threads without one of their own, or the step's thread's own,
// which no other step uses); for the system short of them, any step. A
// step that meets it with no such step under way fails as it failed.
// Safe to use from any number of threads at once.
class DescriptorShare {
public:
    // Runs `step`, again as told above; rethrows what it throws otherwise.
    void run(const std::function<void()>& step);

private:
    struct Steps {
        unsigned underWay = 0;
        std::uint64_t endings = 0;
    };

    // With mutex_ held: one step on `table` fewer under way.
    void endStep(std::uint64_t table);

    std::mutex mutex_;
    std::condition_variable ended_;
    Steps all_;
    // By table. Never erased, so that a waiting step may keep a reference;
    // a run has a table for each of its threads at most.
    std::unordered_map<std::uint64_t, Steps> byTable_;
};

// How long a stopped run waits for the copies under way by default: a
// large file on a slow drive ends well within it, and the service manager
// of a timed run waits longer before it kills the program.
inline constexpr std::chrono::milliseconds kStuckWorkersWaitedFor{std::chrono::seconds(30)};

// Backs up every folder of `work` on up to `workers` threads at once, and
// meanwhile runs `alongside` on the calling thread; returns once both are
// done. Folders are readied in list order, one worker each; their parts are
// then handed out in order, the parts of earlier folders first, to every
// worker that is free, so that one large folder is copied by all of them.
//
// The machine's limits cut the workers down rather than fail the run: no
// more start than workersForDescriptors allows with what the process may
// still open (platform::openFilesLeft), unless each worker will have a table
// of its own (platform::threadsOwnDescriptorTables), and when fewer threads can be
// started than asked for, those that started do the whole run; when none
// can, the calling thread does it alone (FolderWork::goingAlone).
//
// When a worker or `alongside` throws, `stop` is called once (it must make
// `alongside`, `ready` and every `copyPart` return soon), no further folder
// is readied and no further part handed out, and the first exception is
// rethrown here once every thread has ended.
//
// A worker that has not ended `abandonAfter` after the stop (stuck in a
// call into a share or drive that no longer answers, which may never
// return) is left behind: WorkersAbandoned is thrown instead, and `work`
// with all that its functions reach must then stay for the life of the
// process, since the worker may still wake into it.
void runCopyWorkers(unsigned workers, const FolderWork& work, const std::function<void()>& alongside,
                    const std::function<void()>& stop, std::chrono::milliseconds abandonAfter = kStuckWorkersWaitedFor);

// How many workers runCopyWorkers has left behind in this process, stuck
// in their calls: a program should end soon once there are any, with a
// status that says so. Safe from any thread. Never throws.
std::size_t workersLeftBehind() noexcept;

// What runCopyWorkers throws when it left workers behind after a stop.
class WorkersAbandoned : public std::exception {
public:
    explicit WorkersAbandoned(std::size_t workers) : workers_(workers) {}
    const char* what() const noexcept override { return "copy workers that did not end were left behind"; }
    std::size_t workers() const noexcept { return workers_; }

private:
    std::size_t workers_;
};

}  // namespace engine
