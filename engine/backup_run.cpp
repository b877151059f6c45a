#include "engine/backup_run.h"

#include <cerrno>
#include <mutex>
#include <optional>

#include "engine/backup_log.h"
#include "engine/copy_workers.h"
#include "engine/ordered_log.h"
#include "engine/target_names.h"
#include "platform/atomic_file.h"
#include "platform/file_ops.h"
#include "platform/time_stamp.h"
#include "platform/listing.h"
#include "platform/removable_media.h"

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

// The settings with each copy run through `share`: a copy that finds no
// descriptor left waits for another to end rather than fail its file.
RunSettings withSharedDescriptors(RunSettings settings, DescriptorShare& share) {
    settings.copy = [copy = std::move(settings.copy), &share](const std::string& source, const std::string& target,
                                                              platform::TargetFolder folder,
                                                              platform::WriteBack writeBack) {
        share.run([&] { copy(source, target, folder, writeBack); });
    };
    return settings;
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
          settings_(withSharedDescriptors(settings, descriptors_)),
          log_(selection.sourceFolders.size(), kLogWindowBytes),
          writeBack_(earlyWriteBackPays(settings.workers, selection.sourceFolders.size())
                         ? platform::WriteBack::Early
                         : platform::WriteBack::WithFlush) {}

    RunCounts execute(const FlushTarget& flush) {
        // Drives may have been changed since the last run, under the same
        // device numbers.
        platform::forgetPlacementRefusals();
        saveSelection();
        if (platform::isAbsentDrive(selection_.targetFolder, settings_.mediaFolders) ||
            platform::isUnmountedFixedDrive(selection_.targetFolder, settings_.mountTable)) {
            // Its folder would be made on the system's own disk and filled
            // there, while the drive the user meant sits in a drawer.
            reportRunFailure(platform::deviceUnavailable(kBackingUpTo, selection_.targetFolder));
            return counts_;
        }
        const FolderWork work{selection_.sourceFolders.size(),
                              [this](std::size_t folder) { return destinationOf(folder); },
                              [this](std::size_t folder) { backUpFolder(folder); },
                              [this] { writeLogAsAppended(); }};
        try {
            runCopyWorkers(settings_.workers, work, [this] { writeLog(); }, [this] { log_.stop(); });
        } catch (...) {
            // Every copy made has its line, whatever stopped the run.
            writeHeldLines();
            throw;
        }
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
        try {
            saveTargetFolder(programFolder_, selection_.targetFolder);
        } catch (const platform::Failure& failure) {
            reportRunFailure(failure);
        }
        std::vector<std::string> savable;
        savable.reserve(selection_.sourceFolders.size());
        for (const std::string& entry : selection_.sourceFolders) {
            if (!holdsLineBreak(entry)) savable.push_back(entry);
        }
        try {
            saveSourceFolders(programFolder_, savable);
        } catch (const platform::Failure& failure) {
            reportRunFailure(failure);
        }
    }

    // Lines that cannot be written do not undo the copies they record, so
    // the counts stay as they are; the user hears of it as a run failure.
    void writeLog() {
        while (const std::optional<OrderedLog::Lines> lines = log_.takeNext()) writeLines(*lines);
    }

    void writeHeldLines() {
        while (const std::optional<OrderedLog::Lines> lines = log_.takeHeld()) writeLines(*lines);
    }

    // With no worker thread, this thread copies and writes the log in turn.
    void writeLogAsAppended() {
        log_.handOnWhenAppended([this](const OrderedLog::Lines& lines) { writeLines(lines); });
    }

    void writeLines(const OrderedLog::Lines& lines) {
        try {
            descriptors_.run([&] { appendToLog(programFolder_, lines.text); });
        } catch (const platform::Failure& failure) {
            reportRunFailure(failure);
        }
        for (const OrderedLog::Lines::Span& failure : lines.failures) {
            observer_.failureLogged(std::string(lines.line(failure)));
        }
    }

    // The destination a folder's copies go to, or none when it has none
    // (backUpFolder then fails it).
    std::string destinationOf(std::size_t folder) const {
        const std::string& entry = selection_.sourceFolders[folder];
        if (holdsLineBreak(entry)) return {};
        try {
            return platform::destinationFolder(style_, selection_.targetFolder, entry);
        } catch (const platform::Failure&) {
            return {};  // the entry cannot be mirrored: its folder failure says why
        }
    }

    // On a worker: every file of one folder, its lines in the folder's lane
    // of the log, its counts added to the run's when it is done.
    void backUpFolder(std::size_t lane) {
        const std::string& entry = selection_.sourceFolders[lane];
        const std::string sourcePrefix = platform::withTrailingSeparator(style_, entry);
        RunCounts counts;
        try {
            if (holdsLineBreak(entry)) {
                throw lineBreakFailure(entry);
            }
            const std::string destination = platform::destinationFolder(style_, selection_.targetFolder, entry);
            const platform::TargetFolder folder = CreateFolderChain(style_, destination, entry)
                                                      ? platform::TargetFolder::JustCreated
                                                      : platform::TargetFolder::MayHoldTarget;
            // Only a folder that was there before can hold what a killed copy left.
            if (folder == platform::TargetFolder::MayHoldTarget) platform::removeStaleTemporaries(destination);
            platform::DirectoryListing listing(selection_.allFileTypes ? sourcePrefix : sourcePrefix + "*.dwg",
                                               platform::ListFilter::PlainFiles);
            TargetNames targetNames(destination);
            // Reused for every file of the folder: only the name part changes.
            std::string sourcePath = sourcePrefix;
            std::string targetPath = destination;
            while (std::optional<std::string> name = listing.next()) {
                sourcePath.resize(sourcePrefix.size());
                sourcePath += *name;
                targetPath.resize(destination.size());
                targetPath += *name;
                const FileToBackUp file{*name, sourcePath, targetPath, destination, folder};
                if (!backUpFile(lane, file, sourcePrefix, targetNames, counts)) break;
            }
        } catch (const platform::Failure& failure) {
            // The folder cannot be gone through (or no further): one line for
            // it, counted as a file not backed up so the summary never shows
            // a clean run. An entry without a root would read as the root
            // folder itself; it is shown as it was given.
            ++counts.processed;
            ++counts.notBackedUp;
            const bool ofEntry = failure.path() == entry || failure.path() == sourcePrefix;
            log_.append(lane,
                        failureLine(platform::timeStamp(),
                                    platform::rootLength(style_, entry) == 0 ? '"' + entry + '"' : sourcePrefix,
                                    logDescription(failure, ofEntry)),
                        OrderedLog::LineKind::Failure);
        }
        log_.endLane(lane);
        addCounts(counts);
    }

    struct FileToBackUp {
        const std::string& name;
        const std::string& sourcePath;
        const std::string& targetPath;
        const std::string& destination;
        platform::TargetFolder folder;
    };

    // Returns false when the run has been stopped.
    bool backUpFile(std::size_t lane, const FileToBackUp& file, const std::string& sourcePrefix,
                    TargetNames& targetNames, RunCounts& counts) {
        const std::string& sourcePath = file.sourcePath;
        {
            const std::lock_guard one(progressCall_);
            observer_.showProgress(progressText(sourcePath, file.destination));
        }
        ++counts.processed;
        try {
            if (const std::optional<std::string> earlier = targetNames.clashOf(file.name)) {
                throw platform::Failure(platform::kCopyingTo, EEXIST,
                                        targetNames.clashDescription(sourcePrefix + *earlier), sourcePath);
            }
            settings_.copy(sourcePath, file.targetPath, file.folder, writeBack_);
        } catch (const platform::Failure& failure) {
            ++counts.notBackedUp;
            return log_.append(
                lane,
                failureLine(platform::timeStamp(), sourcePath, logDescription(failure, failure.path() == sourcePath)),
                OrderedLog::LineKind::Failure);
        }
        ++counts.backedUp;
        return log_.append(lane, successLine(platform::timeStamp(), sourcePath), OrderedLog::LineKind::BackedUp);
    }

    void addCounts(const RunCounts& folder) {
        const std::lock_guard lock(countsMutex_);
        counts_.processed += folder.processed;
        counts_.backedUp += folder.backedUp;
        counts_.notBackedUp += folder.notBackedUp;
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
    const RunSettings settings_;
    const platform::PathStyle style_ = platform::hostStyle();
    OrderedLog log_;
    const platform::WriteBack writeBack_;
    std::mutex progressCall_;
    std::mutex countsMutex_;
    RunCounts counts_;
    bool runFailureReported_ = false;  // the calling thread's alone
};

}  // namespace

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
    return Run(selection, programFolder, observer, settings).execute(flush);
}

}  // namespace engine
