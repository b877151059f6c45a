#pragma once

// Internal to the run: what it knows of each entry of its folder list, and
// the backup of one folder, as a worker does it.

#include <atomic>
#include <chrono>
#include <cstddef>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "engine/backup_run.h"
#include "engine/earlier_versions.h"
#include "engine/ordered_log.h"
#include "platform/failure.h"
#include "platform/folder_chain.h"
#include "platform/file_ops.h"
#include "platform/path_rules.h"

namespace engine {

// One entry of the folder list, worked out once, before any folder is
// touched.
struct FolderPlan {
    std::string entry;
    // The entry with its trailing separator: where its files' paths start.
    std::string sourcePrefix;
    // The folder that mirrors it under the target; empty when it cannot be
    // mirrored, and `unmirrorable` then says why.
    std::string destination;
    std::optional<platform::Failure> unmirrorable;
    // Whether the folder-list file can hold the entry: a line break in it
    // would make it two entries there.
    bool savable = true;
    // The first earlier folder of the list whose mirror may be one folder
    // with this one's on the target (Jobs and JOBS), by its source prefix
    // and its mirror; set by the run.
    struct Earlier {
        std::string sourcePrefix;
        std::string destination;
    };
    std::optional<Earlier> looselyOneWith;
};

// The plan of `entry` for a run into `targetFolder`. Never throws.
FolderPlan planFolder(platform::PathStyle style, const std::string& targetFolder, const std::string& entry);

// The progress texts of a run's files, handed to the observer one at a
// time, whichever worker copies the file.
class ProgressLine {
public:
    explicit ProgressLine(RunObserver& observer) : observer_(observer) {}

    void show(std::string text);
    // Shows `text` once more unless it is what was shown last: after a run
    // the field shows the last file of the log, whichever worker copied last.
    void endOn(const std::string& text);

private:
    RunObserver& observer_;
    std::mutex mutex_;
    std::string shown_;
};

// What the backups of one run's folders share.
struct FileSteps {
    OrderedLog& log;
    ProgressLine& progress;
    const CopyFile& copy;
    platform::WriteBack writeBack;
    platform::UnchangedBy unchanged;
    bool allFileTypes;
    std::chrono::milliseconds settle;
    platform::PathStyle style;
    // How many workers share a folder's files: a folder is cut into parts
    // enough for all of them.
    std::size_t workers;
    // How many earlier versions of a replaced backup are kept, and under
    // which target; where `versionsRefusal` is set, no backup is replaced.
    unsigned keepVersions = 0;
    std::optional<platform::Failure> versionsRefusal;
    std::string targetFolder;
};

// One folder of a run on its way, in the lane `lane` of the log: readied on
// one worker, its parts then copied on any. Counts are the caller's to add.
class FolderBackup {
public:
    FolderBackup(const FolderPlan& plan, std::size_t lane, const FileSteps& steps)
        : plan_(plan), lane_(lane), steps_(steps) {}

    struct Readied {
        std::size_t parts;  // 0: nothing to copy, the lane has ended
        RunCounts counts;   // of a folder that failed here
    };

    // Makes the mirror, clears the stale temporaries of a mirror that was
    // there before, lists the folder and finds the names that are one on the
    // target, and whether the mirror is one with an earlier folder's (the
    // run never readies the two at once); divides the lane into the parts its files are copied in. A
    // folder that cannot be gone through is one failure line, counted as a
    // file not backed up. Throws only what the observer throws.
    Readied ready();

    // Copies the files of part `part`, one line each in that part of the
    // lane, and ends the part; a listing that broke off is the last part's
    // last line. Stops at its next file once the log is stopped. Returns
    // the part's counts. Throws only what the observer throws.
    RunCounts copyPart(std::size_t part);

    // The progress text of the folder's last file; empty before it is
    // readied, or when it has no file.
    const std::string& lastProgress() const { return lastProgress_; }

private:
    // `mirrorLost`, where set, is why the part cannot reach its mirror.
    bool backUpFile(std::size_t part, std::size_t index, const std::string& sourcePath,
                    const std::string& targetPath, const platform::Failure* mirrorLost,
                    platform::TargetFolder folder, RunCounts& counts);
    void logFolderFailure(std::size_t part, const platform::Failure& failure, RunCounts& counts);

    const FolderPlan& plan_;
    const std::size_t lane_;
    const FileSteps& steps_;
    platform::TargetFolder::Kind targetFolder_ = platform::TargetFolder::MayHoldTarget;
    // The mirror as the chain walk checked it; none where a plain file
    // bears its name (its copies then fail).
    std::optional<platform::FolderMark> checkedMirror_;
    // What keeps the backups that the folder's copies replace; none where
    // nothing is kept.
    std::optional<EarlierVersionKeeper> keeper_;
    std::vector<std::string> names_;
    // For each name that is one on the target with an earlier name of the
    // folder, what its failure line says.
    std::vector<std::optional<std::string>> clashes_;
    // What every file's failure line says when the mirror is one folder on
    // the target with an earlier folder's: its files are not copied.
    std::optional<std::string> folderClash_;
    // Where the listing broke off after some names.
    std::optional<platform::Failure> brokenListing_;
    std::size_t namesPerPart_ = 1;
    std::string lastProgress_;
    // Parts not yet copied: the last one done lets the names go.
    std::atomic<std::size_t> partsLeft_{0};
};

}  // namespace engine
