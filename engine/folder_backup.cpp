#include "engine/folder_backup.h"

#include <algorithm>
#include <cerrno>
#include <utility>

#include "engine/backup_log.h"
#include "engine/folder_chain.h"
#include "engine/selection.h"
#include "engine/target_names.h"
#include "platform/atomic_file.h"
#include "platform/listing.h"
#include "platform/time_stamp.h"

namespace engine {

namespace {

// Parts of at least this many files: fewer would cost more in handing them
// out than they gain, and a small folder stays with one worker, in order.
constexpr std::size_t kFewestFilesPerPart = 32;
// And at most this many, so that the last parts of a large folder keep
// every worker busy to its end.
constexpr std::size_t kMostFilesPerPart = 512;

// Parts enough for each worker to take a few of a folder of `files` files.
std::size_t filesPerPart(std::size_t files, std::size_t workers) {
    return std::clamp(files / (4 * std::max<std::size_t>(workers, 1)), kFewestFilesPerPart, kMostFilesPerPart);
}

}  // namespace

void ProgressLine::show(std::string text) {
    const std::lock_guard one(mutex_);
    observer_.showProgress(text);
    shown_ = std::move(text);
}

void ProgressLine::endOn(const std::string& text) {
    const std::lock_guard one(mutex_);
    if (text.empty() || text == shown_) return;
    observer_.showProgress(text);
    shown_ = text;
}

FolderBackup::Readied FolderBackup::ready() {
    RunCounts counts;
    try {
        if (plan_.unmirrorable) throw *plan_.unmirrorable;
        const std::string& destination = plan_.destination;
        const platform::ChainEnd mirror = CreateFolderChain(steps_.style, destination, plan_.entry);
        targetFolder_ = mirror.created ? platform::TargetFolder::JustCreated : platform::TargetFolder::MayHoldTarget;
        // The parts may be copied on other workers, with tables of open
        // files of their own: each finds the folder again by this.
        if (mirror.folder) checkedMirror_ = mirror.folder->mark();
        // Only a folder that was there before can hold what a killed copy left.
        if (targetFolder_ == platform::TargetFolder::MayHoldTarget) {
            if (mirror.folder) {
                platform::removeStaleTemporaries(*mirror.folder);
            } else {
                platform::removeStaleTemporaries(destination);
            }
        }
        if (steps_.keepVersions > 0 || steps_.versionsRefusal) {
            keeper_.emplace(steps_.style, steps_.targetFolder, plan_.entry, steps_.keepVersions,
                            steps_.versionsRefusal ? &*steps_.versionsRefusal : nullptr);
        }
        const std::string& prefix = plan_.sourcePrefix;
        platform::DirectoryListing listing(steps_.allFileTypes ? prefix : prefix + "*.dwg",
                                           platform::ListFilter::PlainFiles);
        TargetNames targetNames(destination);
        try {
            while (std::optional<std::string> name = listing.next()) {
                names_.push_back(std::move(*name));
            }
        } catch (const platform::Failure& failure) {
            if (names_.empty()) throw;
            // The files listed before it are backed up all the same.
            brokenListing_ = failure;
        }
        if (const std::optional<FolderPlan::Earlier>& earlier = plan_.looselyOneWith;
            earlier && !names_.empty() && targetNames.isOneFolderWith(earlier->destination)) {
            // Its copies would replace the earlier folder's.
            folderClash_ = targetNames.clashDescription(earlier->sourcePrefix, earlier->destination, destination);
        } else {
            clashes_.reserve(names_.size());
            for (const std::string& name : names_) {
                const std::optional<std::string> earlierName = targetNames.clashOf(name);
                clashes_.push_back(earlierName ? targetNames.clashDescription(prefix + *earlierName, *earlierName, name)
                                               : std::optional<std::string>());
            }
        }
    } catch (const platform::Failure& failure) {
        logFolderFailure(0, failure, counts);
        steps_.log.endLane(lane_);
        return {0, counts};
    }
    if (names_.empty()) {
        steps_.log.endLane(lane_);
        return {0, counts};
    }
    namesPerPart_ = filesPerPart(names_.size(), steps_.workers);
    const std::size_t parts = (names_.size() + namesPerPart_ - 1) / namesPerPart_;
    lastProgress_ = progressText(plan_.sourcePrefix + names_.back(), plan_.destination);
    partsLeft_ = parts;
    steps_.log.divideLane(lane_, parts);
    return {parts, counts};
}

RunCounts FolderBackup::copyPart(std::size_t part) {
    RunCounts counts;
    const std::size_t end = std::min(names_.size(), (part + 1) * namesPerPart_);
    // Reused for every file of the part: only the name part changes.
    std::string sourcePath = plan_.sourcePrefix;
    std::string targetPath = plan_.destination;
    // The part's copies go through the mirror the chain walk checked, never
    // into what its path leads to now unchecked: another folder there is
    // walked to and checked as the first was.
    std::optional<platform::OpenFolder> mirror;
    std::optional<platform::Failure> mirrorLost;
    if (checkedMirror_) {
        try {
            mirror = platform::OpenFolder::again(*checkedMirror_);
            if (!mirror) mirror = CreateFolderChain(steps_.style, plan_.destination, plan_.entry).folder;
            if (!mirror) throw platform::Failure::fromErrno(platform::kCopyingTo, ENOTDIR, plan_.destination);
        } catch (const platform::Failure& failure) {
            mirrorLost = failure;
        }
    }
    platform::TargetFolder folder = mirror ? platform::TargetFolder(targetFolder_).through(*mirror) : targetFolder_;
    if (keeper_) folder = folder.keeping(*keeper_);
    bool going = true;
    for (std::size_t i = part * namesPerPart_; going && i < end; ++i) {
        sourcePath.resize(plan_.sourcePrefix.size());
        sourcePath += names_[i];
        targetPath.resize(plan_.destination.size());
        targetPath += names_[i];
        going = backUpFile(part, i, sourcePath, targetPath, mirrorLost ? &*mirrorLost : nullptr, folder, counts);
    }
    const bool lastPart = end == names_.size();
    if (going && lastPart && brokenListing_) logFolderFailure(part, *brokenListing_, counts);
    steps_.log.endPart(lane_, part);
    if (--partsLeft_ == 0) {
        // Every part is done: the names are needed no more.
        std::vector<std::string>().swap(names_);
        std::vector<std::optional<std::string>>().swap(clashes_);
    }
    return counts;
}

// Returns false when the run has been stopped.
bool FolderBackup::backUpFile(std::size_t part, std::size_t index, const std::string& sourcePath,
                              const std::string& targetPath, const platform::Failure* mirrorLost,
                              platform::TargetFolder folder, RunCounts& counts) {
    steps_.progress.show(progressText(sourcePath, plan_.destination));
    ++counts.processed;
    try {
        if (const std::optional<std::string>& clash = folderClash_ ? folderClash_ : clashes_[index]) {
            throw platform::Failure(platform::kCopyingTo, EEXIST, *clash, sourcePath);
        }
        if (mirrorLost) throw *mirrorLost;
        steps_.copy(sourcePath, targetPath, folder, steps_.writeBack, steps_.unchanged, steps_.settle);
    } catch (const platform::Failure& failure) {
        ++counts.notBackedUp;
        return steps_.log.append(
            lane_, part,
            failureLine(platform::timeStamp(), sourcePath, logDescription(failure, failure.path() == sourcePath)),
            OrderedLog::LineKind::Failure);
    }
    ++counts.backedUp;
    return steps_.log.append(lane_, part, successLine(platform::timeStamp(), sourcePath),
                             OrderedLog::LineKind::BackedUp);
}

// One line for the folder, counted as a file not backed up so the summary
// never shows a clean run. An entry without a root would read as the root
// folder itself; it is shown as it was given.
void FolderBackup::logFolderFailure(std::size_t part, const platform::Failure& failure, RunCounts& counts) {
    ++counts.processed;
    ++counts.notBackedUp;
    const std::string& entry = plan_.entry;
    const bool ofEntry = failure.path() == entry || failure.path() == plan_.sourcePrefix;
    steps_.log.append(lane_, part,
                      failureLine(platform::timeStamp(),
                                  platform::rootLength(steps_.style, entry) == 0 ? '"' + entry + '"' : plan_.sourcePrefix,
                                  logDescription(failure, ofEntry)),
                      OrderedLog::LineKind::Failure);
}

FolderPlan planFolder(platform::PathStyle style, const std::string& targetFolder, const std::string& entry) {
    FolderPlan plan{entry, platform::withTrailingSeparator(style, entry), {}, std::nullopt, !holdsLineBreak(entry), std::nullopt};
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

}  // namespace engine
