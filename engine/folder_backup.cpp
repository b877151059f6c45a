#include "engine/folder_backup.h"

#include <cerrno>

#include "engine/backup_log.h"
#include "engine/folder_chain.h"
#include "engine/selection.h"
#include "engine/target_names.h"
#include "platform/atomic_file.h"
#include "platform/listing.h"
#include "platform/time_stamp.h"

namespace engine {

namespace {

// One folder's backup, on the worker that took it.
class FolderBackup {
public:
    FolderBackup(const FolderPlan& plan, std::size_t lane, const FileSteps& steps)
        : plan_(plan), lane_(lane), steps_(steps) {}

    RunCounts run() {
        try {
            if (plan_.unmirrorable) throw *plan_.unmirrorable;
            backUpFiles();
        } catch (const platform::Failure& failure) {
            logFolderFailure(failure);
        }
        steps_.log.endLane(lane_);
        return counts_;
    }

private:
    void backUpFiles() {
        const std::string& destination = plan_.destination;
        const platform::TargetFolder folder = CreateFolderChain(steps_.style, destination, plan_.entry)
                                                  ? platform::TargetFolder::JustCreated
                                                  : platform::TargetFolder::MayHoldTarget;
        // Only a folder that was there before can hold what a killed copy left.
        if (folder == platform::TargetFolder::MayHoldTarget) platform::removeStaleTemporaries(destination);
        const std::string& prefix = plan_.sourcePrefix;
        platform::DirectoryListing listing(steps_.allFileTypes ? prefix : prefix + "*.dwg",
                                           platform::ListFilter::PlainFiles);
        TargetNames targetNames(destination);
        // Reused for every file of the folder: only the name part changes.
        std::string sourcePath = prefix;
        std::string targetPath = destination;
        while (std::optional<std::string> name = listing.next()) {
            sourcePath.resize(prefix.size());
            sourcePath += *name;
            targetPath.resize(destination.size());
            targetPath += *name;
            if (!backUpFile(*name, sourcePath, targetPath, folder, targetNames)) return;
        }
    }

    // Returns false when the run has been stopped.
    bool backUpFile(const std::string& name, const std::string& sourcePath, const std::string& targetPath,
                    platform::TargetFolder folder, TargetNames& targetNames) {
        {
            const std::lock_guard one(steps_.progressCall);
            steps_.observer.showProgress(progressText(sourcePath, plan_.destination));
        }
        ++counts_.processed;
        try {
            if (const std::optional<std::string> earlier = targetNames.clashOf(name)) {
                throw platform::Failure(platform::kCopyingTo, EEXIST,
                                        targetNames.clashDescription(plan_.sourcePrefix + *earlier), sourcePath);
            }
            steps_.copy(sourcePath, targetPath, folder, steps_.writeBack);
        } catch (const platform::Failure& failure) {
            ++counts_.notBackedUp;
            return steps_.log.append(
                lane_,
                failureLine(platform::timeStamp(), sourcePath, logDescription(failure, failure.path() == sourcePath)),
                OrderedLog::LineKind::Failure);
        }
        ++counts_.backedUp;
        return steps_.log.append(lane_, successLine(platform::timeStamp(), sourcePath), OrderedLog::LineKind::BackedUp);
    }

    // One line for the folder, counted as a file not backed up so the
    // summary never shows a clean run. An entry without a root would read
    // as the root folder itself; it is shown as it was given.
    void logFolderFailure(const platform::Failure& failure) {
        ++counts_.processed;
        ++counts_.notBackedUp;
        const std::string& entry = plan_.entry;
        const bool ofEntry = failure.path() == entry || failure.path() == plan_.sourcePrefix;
        steps_.log.append(lane_,
                          failureLine(platform::timeStamp(),
                                      platform::rootLength(steps_.style, entry) == 0 ? '"' + entry + '"'
                                                                                       : plan_.sourcePrefix,
                                      logDescription(failure, ofEntry)),
                          OrderedLog::LineKind::Failure);
    }

    const FolderPlan& plan_;
    const std::size_t lane_;
    const FileSteps& steps_;
    RunCounts counts_;
};

}  // namespace

FolderPlan planFolder(platform::PathStyle style, const std::string& targetFolder, const std::string& entry) {
    FolderPlan plan{entry, platform::withTrailingSeparator(style, entry), {}, std::nullopt, !holdsLineBreak(entry)};
    if (!plan.savable) {
        plan.unmirrorable = lineBreakFailure(entry);
        return plan;
    }
    try {
        plan.destination = platform::destinationFolder(style, targetFolder, entry);
    } catch (const platform::Failure& failure) {
        plan.unmirrorable = failure;
    }
    return plan;
}

RunCounts backUpFolder(const FolderPlan& plan, std::size_t lane, const FileSteps& steps) {
    return FolderBackup(plan, lane, steps).run();
}

}  // namespace engine
