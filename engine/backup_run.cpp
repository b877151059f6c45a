#include "engine/backup_run.h"

#include <atomic>
#include <cerrno>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <system_error>
#include <thread>
#include <unordered_map>
#include <vector>

#include "engine/backup_log.h"
#include "engine/copy_workers.h"
#include "engine/folder_backup.h"
#include "engine/log_journal.h"
#include "engine/ordered_log.h"
#include "engine/program_settings.h"
#include "engine/target_names.h"
#include "platform/atomic_file.h"
#include "platform/file_ops.h"
#include "platform/removable_media.h"
#include "platform/served_file_system.h"

namespace engine {

namespace {

constexpr platform::Operation kBackingUpTo{"back up to", "backing up to"};

// Lines that wait behind an earlier folder are held in memory up to this
// much: some 80,000 lines of a usual length, more than the workers copy
// in most trees while the folder in front of them is being done.
constexpr std::size_t kLogWindowBytes = std::size_t{8} << 20;

// Starting each copy's write back as it is done lets the device write
// while the other workers copy, so the closing flush has little left to do.
// A lone worker would wait for its own requests between copies and lose
// the batching of the flush: slower, most of all on small files.
bool earlyWriteBackPays(unsigned workers, std::size_t folders) { return workerThreads(workers, folders) > 1; }

// The settings with their worker count told.
RunSettings withWorkers(RunSettings settings, const std::string& targetFolder) {
    settings.workers = runWorkers(settings, targetFolder);
    return settings;
}

// The settings with each copy run through `share`: a copy that finds no
// descriptor left waits for another to end rather than fail its file. Each
// copy made sets `copied`, which a stopped run's counts may not show yet.
RunSettings withSharedDescriptors(RunSettings settings, DescriptorShare& share, std::atomic<bool>& copied) {
    settings.copy = [copy = std::move(settings.copy), &share, &copied](
                        const std::string& source, const std::string& target, platform::TargetFolder folder,
                        platform::WriteBack writeBack, platform::UnchangedBy unchanged,
                        std::chrono::milliseconds settle) {
        share.run([&] { copy(source, target, folder, writeBack, unchanged, settle); });
        copied = true;
    };
    return settings;
}

std::vector<FolderPlan> plansOf(const Selection& selection, platform::PathStyle style) {
    std::vector<FolderPlan> plans;
    plans.reserve(selection.sourceFolders.size());
    // The first folder of each loosest form of mirror.
    std::unordered_map<std::string, std::size_t> firstMirrors;
    for (const std::string& entry : selection.sourceFolders) {
        FolderPlan& plan = plans.emplace_back(planFolder(style, selection.targetFolder, entry));
        if (plan.destination.empty()) continue;
        const auto [first, isFirst] = firstMirrors.try_emplace(loosestForm(plan.destination), plans.size() - 1);
        const FolderPlan& earlier = plans[first->second];
        // A folder listed twice has one mirror, as the host compares paths
        // (Windows: in any case), and is backed up twice, as ever.
        if (!isFirst && !platform::samePath(style, earlier.destination, plan.destination)) {
            plan.looselyOneWith = FolderPlan::Earlier{earlier.sourcePrefix, earlier.destination};
        }
    }
    return plans;
}

// One backup run: the counts, the log in order, and whether a failure of the
// run itself has already been shown, live as long as the run. The folders
// are backed up on the workers, the log is written on the calling thread.
class Run {
public:
    Run(const Selection& selection, const std::string& programFolder, RunObserver& observer,
        const RunSettings& settings)
        : selection_(selection),
          programFolder_(programFolder),
          observer_(observer),
          settings_(withSharedDescriptors(withWorkers(settings, selection.targetFolder), descriptors_, copiedAny_)),
          plans_(plansOf(selection, style_)),
          log_(selection.sourceFolders.size(), kLogWindowBytes, settings.logGathering),
          progress_(observer),
          fileSteps_{log_,
                     progress_,
                     settings_.copy,
                     earlyWriteBackPays(*settings_.workers, selection.sourceFolders.size())
                         ? platform::WriteBack::Early
                         : platform::WriteBack::WithFlush,
                     platform::UnchangedBy::Bytes,
                     selection.allFileTypes,
                     settings.settle,
                     style_,
                     workerThreads(*settings_.workers, selection.sourceFolders.size()),
                     0,
                     std::nullopt,
                     selection.targetFolder},
          folders_(selection.sourceFolders.size()) {}

    RunCounts execute(const FlushTarget& flush) {
        // Drives may have been changed since the last run, under the same
        // device numbers.
        platform::forgetPlacementRefusals();
        platform::forgetCopyRefusals();
        saveSelection();
        applyProgramSettings();
        if (platform::isAbsentDrive(selection_.targetFolder, settings_.mediaFolders) ||
            platform::isUnmountedFixedDrive(selection_.targetFolder, settings_.fixedMounts)) {
            // Its folder would be made on the system's own disk and filled
            // there, while the drive the user meant sits in a drawer.
            reportRunFailure(platform::deviceUnavailable(kBackingUpTo, selection_.targetFolder));
            return counts_;
        }
        work_ = FolderWork{{}, {}, [this](std::size_t folder) { return readyFolder(folder); },
                           [this](std::size_t folder, std::size_t part) {
                               addCounts(folders_[folder]->copyPart(part));
                           },
                           [this] { writeLogAsAppended(); }};
        for (const FolderPlan& plan : plans_) {
            // Loosely, so that two folders whose mirrors may be one folder on
            // the target (Jobs and JOBS) are never at work at once.
            work_.sources.push_back(loosestForm(plan.sourcePrefix));
            work_.destinations.push_back(loosestForm(plan.destination));
        }
        try {
            runCopyWorkers(
                *settings_.workers, work_, [this] { writeLog(); }, [this] { log_.stop(); },
                settings_.abandonStuckCopiesAfter);
        } catch (const WorkersAbandoned& abandoned) {
            // A copy stuck in a call that does not return: its drive would
            // not answer a flush either.
            writeHeldLines();
            endJournal();
            throw CopiesAbandoned(abandoned.workers());
        } catch (const RunStopped&) {
            writeHeldLines();
            endJournal();
            throw RunStopped(flushBeforeEnding(flush));
        } catch (...) {
            // Every copy made has its line and is flushed, whatever stopped
            // the run; the failure that stopped it is the one to tell.
            writeHeldLines();
            endJournal();
            flushBeforeEnding(flush);
            throw;
        }
        endJournal();
        endProgressOnTheLastFile();
        if (counts_.backedUp > 0) flushTarget(flush);
        return counts_;
    }

private:
    // The user is told of the first failure only: one message per run is
    // enough to say the selection or the log is in trouble, and the run goes
    // on so that the files still get copied.
    void reportRunFailure(const platform::Failure& failure) {
        if (runFailureReported_) return;
        runFailureReported_ = true;
        observer_.reportRunFailure(failure);
    }

    // Both files are written whole before the first folder, so a run that is
    // killed midway leaves the selection the user started it with. A run
    // killed while it wrote them may have left its temporaries.
    void saveSelection() {
        try {
            platform::removeStaleTemporaries(programFolder_);
        } catch (const platform::Failure& failure) {
            reportRunFailure(failure);
        }
        // Before this run's lines, which follow a killed run's in the log.
        try {
            foldLogJournal(programFolder_);
        } catch (const platform::Failure& failure) {
            reportRunFailure(failure);
        }
        try {
            saveTargetFolder(programFolder_, selection_.targetFolder);
        } catch (const platform::Failure& failure) {
            reportRunFailure(failure);
        }
        std::vector<std::string> savable;
        savable.reserve(plans_.size());
        for (const FolderPlan& plan : plans_) {
            if (plan.savable) savable.push_back(plan.entry);
        }
        try {
            saveSourceFolders(programFolder_, savable);
        } catch (const platform::Failure& failure) {
            reportRunFailure(failure);
        }
    }

    // Settings that cannot be read ask for nothing quick: the bytes are
    // compared. But they may have asked to keep earlier versions, so then
    // no backup is replaced unless the run itself says how many to keep.
    void applyProgramSettings() {
        ProgramSettings program;
        try {
            program = loadProgramSettings(programFolder_);
        } catch (const platform::Failure& failure) {
            reportRunFailure(failure);
            if (!settings_.keepVersions) fileSteps_.versionsRefusal = failure;
        }
        if (settings_.quick || program.quick) fileSteps_.unchanged = platform::UnchangedBy::SizeAndTime;
        fileSteps_.keepVersions = settings_.keepVersions.value_or(program.keepVersions);
    }

    // Lines that cannot be written do not undo the copies they record, so
    // the counts stay as they are; the user hears of it as a run failure.
    void writeLog() {
        for (;;) {
            observer_.stopPoint();
            const std::optional<OrderedLog::Lines> lines =
                log_.takeNext(std::chrono::steady_clock::now() + kStopPointInterval);
            if (!lines) return;
            writeLines(*lines);
        }
    }

    // The journal first: the held lines go to the log out of the order a
    // kill meanwhile would leave for the journal to complete.
    void writeHeldLines() {
        writeJournal(log_.takeUnjournaled());
        while (const std::optional<OrderedLog::Lines> lines = log_.takeHeld()) writeLines(*lines);
    }

    // Each line reaches the journal before the log, so the journal holds
    // every line of the run that the log holds. Once it cannot be written
    // the journal is given up for the rest of the run, as a journal that
    // lacks lines the log has would put them in twice.
    void writeJournal(const std::string& entries) {
        if (entries.empty() || journal_ == Journal::GivenUp) return;
        try {
            descriptors_.run([&] { appendToLogJournal(programFolder_, entries); });
            journal_ = Journal::Written;
        } catch (const platform::Failure& failure) {
            reportRunFailure(failure);
            journal_ = Journal::GivenUp;
            endJournal();
        }
    }

    // Once every line is in the log. A journal that cannot be removed is
    // passed over: it holds no line the log lacks, so folding it adds none.
    void endJournal() {
        if (journal_ == Journal::None) return;
        try {
            removeLogJournal(programFolder_);
        } catch (const platform::Failure&) {
        }
    }

    // With no worker thread, this thread copies and writes the log in turn.
    void writeLogAsAppended() {
        log_.handOnWhenAppended([this](const OrderedLog::Lines& lines) { writeLines(lines); });
    }

    void writeLines(const OrderedLog::Lines& lines) {
        writeJournal(lines.journal);
        if (lines.text.empty()) return;
        try {
            descriptors_.run([&] { appendToLog(programFolder_, lines.text); });
        } catch (const platform::Failure& failure) {
            reportRunFailure(failure);
        }
        for (const OrderedLog::Lines::Span& failure : lines.failures) {
            observer_.failureLogged(std::string(lines.line(failure)));
        }
    }

    static constexpr std::chrono::milliseconds kStopPointInterval{100};

    // On a worker: readies one folder for its parts to be copied.
    std::size_t readyFolder(std::size_t folder) {
        folders_[folder] = std::make_unique<FolderBackup>(plans_[folder], folder, fileSteps_);
        const FolderBackup::Readied readied = folders_[folder]->ready();
        addCounts(readied.counts);
        return readied.parts;
    }

    // The last file of the log, whichever worker copied last.
    void endProgressOnTheLastFile() {
        for (auto folder = folders_.rbegin(); folder != folders_.rend(); ++folder) {
            if (*folder && !(*folder)->lastProgress().empty()) {
                progress_.endOn((*folder)->lastProgress());
                return;
            }
        }
    }

    void addCounts(const RunCounts& folder) {
        const std::lock_guard lock(countsMutex_);
        counts_.processed += folder.processed;
        counts_.backedUp += folder.backedUp;
        counts_.notBackedUp += folder.notBackedUp;
    }

    // A stopped run's flush, on a thread of its own so that one that hangs
    // (a share gone) is left behind once the settings' time is up. Returns
    // why the copies may not all be on the device.
    std::optional<platform::Failure> flushBeforeEnding(const FlushTarget& flush) {
        if (!copiedAny_) return std::nullopt;
        const std::string root = platform::withTrailingSeparator(style_, selection_.targetFolder);
        auto ended = std::make_shared<std::promise<std::optional<platform::Failure>>>();
        std::future<std::optional<platform::Failure>> flushed = ended->get_future();
        try {
            // What it uses is its own: it may outlive the run. Its failure
            // comes back as a value: an exception handed between threads
            // is freed on whichever lets go of it last.
            std::thread([flush, root, ended = std::move(ended)] {
                try {
                    ended->set_value(flushFailureOf([&] { flush(root); }));
                } catch (...) {
                    // Only memory running out ends here; the promise, let
                    // go unset, then tells the waiter so.
                }
            }).detach();
        } catch (const std::system_error&) {
            // No thread to be had: the flush is waited for here.
            return flushFailureOf([&] { flush(root); });
        }
        if (flushed.wait_for(settings_.longestStopFlush) == std::future_status::timeout) {
            return platform::Failure(platform::kFlushing, ETIMEDOUT, "The drive did not answer in time", root);
        }
        std::optional<platform::Failure> failure;
        if (auto unanswered = flushFailureOf([&] { failure = flushed.get(); })) return unanswered;
        return failure;
    }

    static std::optional<platform::Failure> flushFailureOf(const std::function<void()>& flushing) {
        try {
            flushing();
        } catch (...) {
            return failureEndingRun();
        }
        return std::nullopt;
    }

    // Once for the whole target, so every file the log calls backed up is on
    // the device before the summary says so.
    void flushTarget(const FlushTarget& flush) {
        try {
            flush(platform::withTrailingSeparator(style_, selection_.targetFolder));
        } catch (const platform::Failure& failure) {
            reportRunFailure(failure);
        }
    }

    const Selection& selection_;
    const std::string& programFolder_;
    RunObserver& observer_;
    DescriptorShare descriptors_;
    // Whether any copy was made: a stopped run flushes then.
    std::atomic<bool> copiedAny_{false};
    const RunSettings settings_;
    const platform::PathStyle style_ = platform::hostStyle();
    const std::vector<FolderPlan> plans_;
    OrderedLog log_;
    ProgressLine progress_;
    FileSteps fileSteps_;
    // Each folder once it is readied, by its place in the list.
    std::vector<std::unique_ptr<FolderBackup>> folders_;
    FolderWork work_;
    std::mutex countsMutex_;
    RunCounts counts_;
    bool runFailureReported_ = false;  // the calling thread's alone
    enum class Journal { None, Written, GivenUp };
    Journal journal_ = Journal::None;  // the calling thread's alone
};

}  // namespace

unsigned runWorkers(const RunSettings& settings, const std::string& targetFolder) noexcept {
    return settings.workers ? *settings.workers : defaultWorkerCount(platform::isServedFileSystem(targetFolder));
}

platform::Failure failureEndingRun() noexcept {
    constexpr platform::Operation kRunning{"run the backup", "running the backup"};
    try {
        throw;
    } catch (const platform::Failure& failure) {
        return failure;
    } catch (const std::exception& unforeseen) {
        return platform::Failure(kRunning, 0, unforeseen.what(), "");
    } catch (...) {
        return platform::Failure(kRunning, 0, "An unknown failure ended the run", "");
    }
}

std::string abandonedCopiesText(std::size_t copies) {
    return std::to_string(copies) +
           " copies under way did not end (a share or drive that no longer answers) and were abandoned: those files "
           "are not backed up";
}

std::string progressText(const std::string& sourcePath, const std::string& destinationFolder) {
    std::string text;
    text.reserve(sourcePath.size() + destinationFolder.size() + 20);
    text += "Backing Up :  ";
    text += sourcePath;
    text += "  to  ";
    text += destinationFolder;
    return text;
}

RunCounts runBackup(const Selection& selection, const std::string& programFolder, RunObserver& observer,
                    const FlushTarget& flush, const RunSettings& settings) {
    auto run = std::make_unique<Run>(selection, programFolder, observer, settings);
    try {
        return run->execute(flush);
    } catch (const CopiesAbandoned&) {
        // A worker left in its call may still wake into the run: its state
        // stays for the short rest of the process.
        static_cast<void>(run.release());
        throw;
    }
}

}  // namespace engine
