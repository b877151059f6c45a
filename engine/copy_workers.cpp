#include "engine/copy_workers.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
#include <vector>

#include "platform/failure.h"
#include "platform/path_rules.h"
#include "platform/process_setup.h"
#include "platform/usable_cores.h"

namespace engine {

namespace {

// More contend for the file system's journal and folders more than they
// gain; fewer leave small files' copies short of cores where there are
// enough (on 15 cores, 12 workers back up 100,000 files of 4 KiB in 0.75 x
// the time of 8).
constexpr unsigned kMostWorkersByDefault = 12;
// On a share: over sshfs, 20 folders of 500 × 64 KiB took 0.89 × the time
// of 12 workers with 24 (the medians of 5 rounds), about as long with 32.
constexpr unsigned kWorkersOnServedTargets = 24;

// A worker's descriptors at once: a listing, a source, its copy, the copy's
// folder, and one to spare for a folder chain being made.
constexpr std::size_t kDescriptorsPerWorker = 5;
// Those of the rest of the run at once: the log, a selection file or a
// folder's stale temporaries being cleared, the host's own.
constexpr std::size_t kDescriptorsKept = 4;

// What a worker is to do next: ready a folder, or copy a part of one.
struct Task {
    std::size_t folder;
    std::optional<std::size_t> part;  // none: ready the folder
};

// Hands the work out. Folders are readied in list order, never overtaking:
// one that must wait for an earlier one (see FolderWork) holds back those
// after it, which keeps the front of the log moving. A worker takes a part
// of a readied folder no one is copying into; else it readies the next
// folder; else it joins the folder fewest are copying into. So the workers
// spread over folders of their own while there are enough, as copies into
// one folder contend for its entries, and share a folder's files where there
// are few folders.
class WorkBoard {
public:
    explicit WorkBoard(const FolderWork& work) : work_(work), folders_(work.destinations.size()) {}

    // The next task, once there is one; nullopt when everything has been
    // handed out and done, or the run has stopped.
    std::optional<Task> next() {
        std::unique_lock lock(mutex_);
        for (;;) {
            if (stopped_) return std::nullopt;
            if (const auto alone = std::find_if(open_.begin(), open_.end(),
                                                [&](std::size_t f) { return folders_[f].workersIn == 0; });
                alone != open_.end()) {
                return handOutPart(alone);
            }
            if (next_ < folders_.size() && mayReady(next_)) {
                active_.push_back(next_);
                return Task{next_++, std::nullopt};
            }
            if (!open_.empty()) {
                return handOutPart(std::min_element(open_.begin(), open_.end(), [&](std::size_t a, std::size_t b) {
                    return folders_[a].workersIn < folders_[b].workersIn;
                }));
            }
            if (next_ == folders_.size() && active_.empty()) return std::nullopt;
            changed_.wait(lock);
        }
    }

    // Folder `folder` is ready, with `parts` parts to copy.
    void readied(std::size_t folder, std::size_t parts) {
        {
            const std::lock_guard lock(mutex_);
            folders_[folder].parts = parts;
            folders_[folder].partsLeft = parts;
            if (parts == 0) {
                std::erase(active_, folder);
            } else {
                // In list order, an earlier folder readied later than this one included.
                open_.insert(std::upper_bound(open_.begin(), open_.end(), folder), folder);
            }
        }
        changed_.notify_all();
    }

    void partDone(std::size_t folder) {
        {
            const std::lock_guard lock(mutex_);
            Folder& done = folders_[folder];
            --done.workersIn;
            if (--done.partsLeft == 0) std::erase(active_, folder);
        }
        changed_.notify_all();
    }

    void stop() {
        {
            const std::lock_guard lock(mutex_);
            stopped_ = true;
        }
        changed_.notify_all();
    }

private:
    struct Folder {
        std::size_t parts = 0;
        std::size_t nextPart = 0;   // the next to hand out
        std::size_t partsLeft = 0;  // handed out or not, not yet done
        unsigned workersIn = 0;     // copying a part of it now
    };

    Task handOutPart(std::vector<std::size_t>::iterator open) {
        const std::size_t folder = *open;
        Folder& f = folders_[folder];
        ++f.workersIn;
        const std::size_t part = f.nextPart++;
        if (f.nextPart == f.parts) open_.erase(open);
        return Task{folder, part};
    }

    // Whether no earlier folder still at work touches what `folder` reads
    // or writes.
    bool mayReady(std::size_t folder) const {
        const std::string& destination = work_.destinations[folder];
        const std::string& source = work_.sources[folder];
        return std::none_of(active_.begin(), active_.end(), [&](std::size_t earlier) {
            const std::string& otherDestination = work_.destinations[earlier];
            return same(otherDestination, destination) || same(otherDestination, source) ||
                   same(destination, work_.sources[earlier]);
        });
    }

    static bool same(const std::string& a, const std::string& b) {
        return !a.empty() && !b.empty() && platform::samePath(platform::hostStyle(), a, b);
    }

    const FolderWork& work_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<Folder> folders_;
    // Readied folders with parts still to hand out, in list order.
    std::vector<std::size_t> open_;
    // Being readied, or with parts not yet done: the few that a folder to be
    // readied must not touch.
    std::vector<std::size_t> active_;
    std::size_t next_ = 0;
    bool stopped_ = false;
};

// Keeps the first exception of any thread and stops the rest of the run
// when it comes.
class FirstException {
public:
    FirstException(WorkBoard& board, std::function<void()> stop) : board_(board), stop_(std::move(stop)) {}

    void record(std::exception_ptr exception) {
        {
            const std::lock_guard lock(mutex_);
            if (first_) return;
            first_ = exception;
            stoppedAt_ = std::chrono::steady_clock::now();
        }
        board_.stop();
        stop_();
    }

    // When the first exception came, if one has.
    std::optional<std::chrono::steady_clock::time_point> stoppedAt() {
        const std::lock_guard lock(mutex_);
        return stoppedAt_;
    }

    void rethrowIfAny() const {
        if (first_) std::rethrow_exception(first_);
    }

private:
    WorkBoard& board_;
    const std::function<void()> stop_;
    std::mutex mutex_;
    std::exception_ptr first_;
    std::optional<std::chrono::steady_clock::time_point> stoppedAt_;
};

// What the workers share with the caller, on the heap: a worker left behind
// may wake into it after runCopyWorkers has returned.
struct Crew {
    Crew(const FolderWork& work, std::function<void()> stop) : board(work), failure(board, std::move(stop)) {}

    // Waits until every worker has ended, or `abandonAfter` has passed since
    // the stop; returns which have ended.
    std::vector<bool> awaitWorkers(std::chrono::milliseconds abandonAfter) {
        std::unique_lock lock(mutex);
        for (;;) {
            if (std::find(ended.begin(), ended.end(), false) == ended.end()) break;
            const std::optional<std::chrono::steady_clock::time_point> stopped = failure.stoppedAt();
            // The stop comes from any thread: looked for now and then.
            const std::chrono::steady_clock::time_point until =
                stopped ? *stopped + abandonAfter : std::chrono::steady_clock::now() + kStopLookedFor;
            if (workerEnded.wait_until(lock, until) == std::cv_status::timeout && stopped) break;
        }
        return ended;
    }

    void workerDone(std::size_t worker) {
        {
            const std::lock_guard lock(mutex);
            ended[worker] = true;
        }
        workerEnded.notify_all();
    }

    static constexpr std::chrono::milliseconds kStopLookedFor{100};

    WorkBoard board;
    FirstException failure;
    std::mutex mutex;
    std::condition_variable workerEnded;
    std::vector<bool> ended;  // by worker
};

void doTasks(const FolderWork& work, WorkBoard& board, FirstException& failure) {
    try {
        while (const std::optional<Task> task = board.next()) {
            if (!task->part) {
                board.readied(task->folder, work.ready(task->folder));
                continue;
            }
            // Done even when it throws: the run then stops all the same.
            struct Done {
                WorkBoard& board;
                std::size_t folder;
                ~Done() { board.partDone(folder); }
            } done{board, task->folder};
            work.copyPart(task->folder, *task->part);
        }
    } catch (...) {
        failure.record(std::current_exception());
    }
}

// Of the whole process: see workersLeftBehind.
std::atomic<std::size_t> leftBehind{0};

}  // namespace

std::size_t workersLeftBehind() noexcept { return leftBehind.load(); }

unsigned defaultWorkerCount(bool servedTarget) noexcept {
    if (servedTarget) return kWorkersOnServedTargets;
    return std::clamp(platform::usableCores(), 1u, kMostWorkersByDefault);
}

std::size_t workerThreads(unsigned workers, std::size_t folders) noexcept {
    return folders == 0 ? 0 : std::max(workers, 1u);
}

void DescriptorShare::run(const std::function<void()>& step) {
    const std::uint64_t table = platform::descriptorTable();
    for (;;) {
        std::unique_lock lock(mutex_);
        ++all_.underWay;
        ++byTable_[table].underWay;
        lock.unlock();
        try {
            step();
        } catch (const platform::Failure& failure) {
            lock.lock();
            endStep(table);
            const platform::DescriptorShortage shortage = platform::descriptorShortageOf(failure);
            if (shortage == platform::DescriptorShortage::None) throw;
            // Only a step on the same table gives back to a table; any step
            // gives back to the system's.
            const Steps& others = shortage == platform::DescriptorShortage::InTable ? byTable_[table] : all_;
            if (others.underWay == 0) throw;
            const std::uint64_t ending = others.endings;
            ended_.wait(lock, [&] { return others.endings != ending || others.underWay == 0; });
            continue;
        } catch (...) {
            lock.lock();
            endStep(table);
            throw;
        }
        lock.lock();
        endStep(table);
        return;
    }
}

void DescriptorShare::endStep(std::uint64_t table) {
    for (Steps* steps : {&all_, &byTable_[table]}) {
        --steps->underWay;
        ++steps->endings;
    }
    ended_.notify_all();
}

unsigned workersForDescriptors(unsigned workers, std::optional<std::size_t> descriptorsLeft) noexcept {
    if (!descriptorsLeft) return workers;
    const std::size_t forWorkers =
        *descriptorsLeft > kDescriptorsKept ? *descriptorsLeft - kDescriptorsKept : std::size_t{0};
    return static_cast<unsigned>(std::clamp<std::size_t>(forWorkers / kDescriptorsPerWorker, 1, std::max(workers, 1u)));
}

void runCopyWorkers(unsigned workers, const FolderWork& work, const std::function<void()>& alongside,
                    const std::function<void()>& stop, std::chrono::milliseconds abandonAfter) {
    std::optional<std::size_t> descriptorsLeft = platform::openFilesLeft();
    // Workers with tables of their own take none of the process's.
    if (descriptorsLeft && platform::threadsOwnDescriptorTables()) descriptorsLeft.reset();
    const std::size_t count =
        workerThreads(workersForDescriptors(workers, descriptorsLeft), work.destinations.size());
    const std::shared_ptr<Crew> crew = std::make_shared<Crew>(work, stop);
    std::vector<std::thread> threads;
    threads.reserve(count);
    try {
        for (std::size_t i = 0; i < count; ++i) {
            {
                const std::lock_guard lock(crew->mutex);
                crew->ended.push_back(false);
            }
            try {
                threads.emplace_back([&work, crew, i] {
                    // A worker's files are its own: opened, copied and closed
                    // within one task.
                    platform::ownDescriptorTable();
                    doTasks(work, crew->board, crew->failure);
                    crew->workerDone(i);
                });
            } catch (...) {
                const std::lock_guard lock(crew->mutex);
                crew->ended.pop_back();
                throw;
            }
        }
    } catch (const std::system_error&) {
        // The process or the user may start no more threads: those that
        // started do the whole run.
    }
    if (threads.empty() && count > 0) {
        if (work.goingAlone) work.goingAlone();
        doTasks(work, crew->board, crew->failure);
    }
    try {
        alongside();
    } catch (...) {
        crew->failure.record(std::current_exception());
    }
    const std::vector<bool> ended = crew->awaitWorkers(abandonAfter);
    std::size_t abandoned = 0;
    for (std::size_t i = 0; i < threads.size(); ++i) {
        if (ended[i]) {
            threads[i].join();
        } else {
            threads[i].detach();
            ++abandoned;
        }
    }
    if (abandoned > 0) {
        leftBehind += abandoned;
        throw WorkersAbandoned(abandoned);
    }
    crew->failure.rethrowIfAny();
}

}  // namespace engine
