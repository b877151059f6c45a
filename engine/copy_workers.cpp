#include "engine/copy_workers.h"

#include <algorithm>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
#include <vector>

#include "platform/failure.h"
#include "platform/path_rules.h"
#include "platform/process_setup.h"

namespace engine {

namespace {

constexpr unsigned kMostWorkersByDefault = 8;

// A worker's descriptors at once: a listing, a source, its copy, the copy's
// folder, and one to spare for a folder chain being made.
constexpr std::size_t kDescriptorsPerWorker = 5;
// Those of the rest of the run at once: the log, a selection file or a
// folder's stale temporaries being cleared, the host's own.
constexpr std::size_t kDescriptorsKept = 4;

// Hands the folders out in list order. A folder whose destination an
// earlier folder still holds waits for it: two copies into one folder would
// contend for its entries, and a second pass over the same folder would
// meet the first one's copies half done. Waiting in list order, never
// overtaking, keeps the lane in front of the log moving.
class FolderClaims {
public:
    explicit FolderClaims(const FolderWork& work) : work_(work) {}

    // The next folder to back up, once its destination is free; nullopt when
    // every folder has been handed out or the run has stopped.
    std::optional<std::size_t> claim() {
        std::unique_lock lock(mutex_);
        if (stopped_ || next_ == work_.destinations.size()) return std::nullopt;
        const std::size_t folder = next_++;
        // Its own claim, not the last one: others claim while this waits.
        const Claimed wanted{folder, work_.destinations[folder]};
        claimed_.push_back(wanted);
        released_.wait(lock, [&] { return stopped_ || destinationFree(wanted); });
        if (stopped_) {
            forget(folder);
            return std::nullopt;
        }
        return folder;
    }

    void release(std::size_t folder) {
        {
            const std::lock_guard lock(mutex_);
            forget(folder);
        }
        released_.notify_all();
    }

    void stop() {
        {
            const std::lock_guard lock(mutex_);
            stopped_ = true;
        }
        released_.notify_all();
    }

private:
    struct Claimed {
        std::size_t folder;
        std::string destination;
    };

    bool destinationFree(const Claimed& wanted) const {
        if (wanted.destination.empty()) return true;
        return std::none_of(claimed_.begin(), claimed_.end(), [&](const Claimed& other) {
            return other.folder < wanted.folder &&
                   platform::samePath(platform::hostStyle(), other.destination, wanted.destination);
        });
    }

    void forget(std::size_t folder) {
        std::erase_if(claimed_, [&](const Claimed& c) { return c.folder == folder; });
    }

    const FolderWork& work_;
    std::mutex mutex_;
    std::condition_variable released_;
    std::vector<Claimed> claimed_;  // handed out and not yet released: at most one per worker
    std::size_t next_ = 0;
    bool stopped_ = false;
};

// Keeps the first exception of any thread and stops the rest of the run
// when it comes.
class FirstException {
public:
    FirstException(FolderClaims& claims, const std::function<void()>& stop) : claims_(claims), stop_(stop) {}

    void record(std::exception_ptr exception) {
        {
            const std::lock_guard lock(mutex_);
            if (first_) return;
            first_ = exception;
        }
        claims_.stop();
        stop_();
    }

    void rethrowIfAny() const {
        if (first_) std::rethrow_exception(first_);
    }

private:
    FolderClaims& claims_;
    const std::function<void()>& stop_;
    std::mutex mutex_;
    std::exception_ptr first_;
};

void backUpClaimedFolders(const FolderWork& work, FolderClaims& claims, FirstException& failure) {
    try {
        while (const std::optional<std::size_t> folder = claims.claim()) {
            struct Release {
                FolderClaims& claims;
                std::size_t folder;
                ~Release() { claims.release(folder); }
            } release{claims, *folder};
            work.backUp(*folder);
        }
    } catch (...) {
        failure.record(std::current_exception());
    }
}

}  // namespace

unsigned defaultWorkerCount() noexcept {
    return std::clamp(std::thread::hardware_concurrency(), 1u, kMostWorkersByDefault);
}

std::size_t workerThreads(unsigned workers, std::size_t folders) noexcept {
    // More workers than folders would only wait.
    return std::min<std::size_t>(std::max(workers, 1u), folders);
}

void DescriptorShare::run(const std::function<void()>& step) {
    for (;;) {
        std::unique_lock lock(mutex_);
        ++underWay_;
        lock.unlock();
        try {
            step();
        } catch (const platform::Failure& failure) {
            lock.lock();
            const std::uint64_t ending = endStep();
            if (!platform::meansOutOfDescriptors(failure) || underWay_ == 0) throw;
            // Another step holds what this one lacked until it ends.
            ended_.wait(lock, [&] { return endings_ != ending || underWay_ == 0; });
            continue;
        } catch (...) {
            lock.lock();
            endStep();
            throw;
        }
        lock.lock();
        endStep();
        return;
    }
}

std::uint64_t DescriptorShare::endStep() {
    --underWay_;
    ended_.notify_all();
    return ++endings_;
}

unsigned workersForDescriptors(unsigned workers, std::optional<std::size_t> descriptorsLeft) noexcept {
    if (!descriptorsLeft) return workers;
    const std::size_t forWorkers =
        *descriptorsLeft > kDescriptorsKept ? *descriptorsLeft - kDescriptorsKept : std::size_t{0};
    return static_cast<unsigned>(std::clamp<std::size_t>(forWorkers / kDescriptorsPerWorker, 1, std::max(workers, 1u)));
}

void runCopyWorkers(unsigned workers, const FolderWork& work, const std::function<void()>& alongside,
                    const std::function<void()>& stop) {
    FolderClaims claims(work);
    FirstException failure(claims, stop);
    const std::size_t count =
        workerThreads(workersForDescriptors(workers, platform::openFilesLeft()), work.destinations.size());
    std::vector<std::thread> threads;
    threads.reserve(count);
    try {
        for (std::size_t i = 0; i < count; ++i) {
            threads.emplace_back(backUpClaimedFolders, std::cref(work), std::ref(claims), std::ref(failure));
        }
    } catch (const std::system_error&) {
        // The process or the user may start no more threads: those that
        // started do the whole run.
    }
    if (threads.empty() && count > 0) {
        if (work.goingAlone) work.goingAlone();
        backUpClaimedFolders(work, claims, failure);
    }
    try {
        alongside();
    } catch (...) {
        failure.record(std::current_exception());
    }
    for (std::thread& thread : threads) thread.join();
    failure.rethrowIfAny();
}

}  // namespace engine
