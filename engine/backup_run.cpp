#include "engine/backup_run.h"

#include "engine/backup_log.h"
#include "platform/atomic_file.h"
#include "platform/file_ops.h"
#include "platform/time_stamp.h"
#include "platform/listing.h"
#include "platform/removable_media.h"

namespace engine {

namespace {

constexpr platform::Operation kBackingUpTo{"back up to", "backing up to"};

// One backup run: the counts, and whether a failure of the run itself has
// already been shown, live as long as the run.
class Run {
public:
    Run(const Selection& selection, const std::string& programFolder, RunObserver& observer)
        : selection_(selection), programFolder_(programFolder), observer_(observer) {}

    RunCounts execute(const FlushTarget& flush, const std::vector<std::string>& mediaFolders) {
        saveSelection();
        if (platform::isAbsentDrive(selection_.targetFolder, mediaFolders)) {
            // Its folder would be made on the system's own disk and filled
            // there, while the drive the user meant sits in a drawer.
            reportRunFailure(platform::deviceUnavailable(kBackingUpTo, selection_.targetFolder));
            return counts_;
        }
        for (const std::string& entry : selection_.sourceFolders) backUpFolder(entry);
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

    // A log line that cannot be written does not undo the copy it records,
    // so the counts stay as they are; the user hears of it as a run failure.
    void log(const std::string& line) {
        try {
            appendToLog(programFolder_, line);
        } catch (const platform::Failure& failure) {
            reportRunFailure(failure);
        }
    }

    void logFailure(const std::string& line) {
        log(line);
        observer_.failureLogged(line);
    }

    void backUpFolder(const std::string& entry) {
        const std::string sourcePrefix = platform::withTrailingSeparator(style_, entry);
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
            // Reused for every file of the folder: only the name part changes.
            std::string sourcePath = sourcePrefix;
            std::string targetPath = destination;
            while (std::optional<std::string> name = listing.next()) {
                sourcePath.resize(sourcePrefix.size());
                sourcePath += *name;
                targetPath.resize(destination.size());
                targetPath += *name;
                backUpFile(sourcePath, targetPath, destination, folder);
            }
        } catch (const platform::Failure& failure) {
            // The folder cannot be gone through (or no further): one line for
            // it, counted as a file not backed up so the summary never shows
            // a clean run. An entry without a root would read as the root
            // folder itself; it is shown as it was given.
            ++counts_.processed;
            ++counts_.notBackedUp;
            const bool ofEntry = failure.path() == entry || failure.path() == sourcePrefix;
            logFailure(failureLine(platform::timeStamp(),
                                   platform::rootLength(style_, entry) == 0 ? '"' + entry + '"' : sourcePrefix,
                                   logDescription(failure, ofEntry)));
        }
    }

    void backUpFile(const std::string& sourcePath, const std::string& targetPath, const std::string& destination,
                    platform::TargetFolder folder) {
        observer_.showProgress(progressText(sourcePath, destination));
        ++counts_.processed;
        try {
            platform::copyFile(sourcePath, targetPath, folder);
        } catch (const platform::Failure& failure) {
            ++counts_.notBackedUp;
            logFailure(
                failureLine(platform::timeStamp(), sourcePath, logDescription(failure, failure.path() == sourcePath)));
            return;
        }
        ++counts_.backedUp;
        log(successLine(platform::timeStamp(), sourcePath));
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
    const platform::PathStyle style_ = platform::hostStyle();
    RunCounts counts_;
    bool runFailureReported_ = false;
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

bool CreateFolderChain(platform::PathStyle style, const std::string& path, const std::string& sourceFolder) {
    bool created = false;
    for (const std::string& folder : platform::folderChain(style, path)) {
        if (platform::pathExists(folder)) continue;
        try {
            platform::createFolder(folder, platform::mirroredFolder(style, path, sourceFolder, folder));
            created = true;
        } catch (const platform::Failure& failure) {
            // Something else made it between the test and the creation; it
            // is there now, which is all the chain needs.
            if (!platform::meansNameTaken(failure)) throw;
        }
    }
    return created;
}

RunCounts runBackup(const Selection& selection, const std::string& programFolder, RunObserver& observer,
                    const FlushTarget& flush, const std::vector<std::string>& mediaFolders) {
    return Run(selection, programFolder, observer).execute(flush, mediaFolders);
}

}  // namespace engine
