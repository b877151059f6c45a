#pragma once

// Internal to the run: what it knows of each entry of its folder list, and
// the backup of one folder, as a worker does it.

#include <cstddef>
#include <mutex>
#include <optional>
#include <string>

#include "engine/backup_run.h"
#include "engine/ordered_log.h"
#include "platform/failure.h"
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
};

// The plan of `entry` for a run into `targetFolder`. Never throws.
FolderPlan planFolder(platform::PathStyle style, const std::string& targetFolder, const std::string& entry);

// What the backups of one run's folders share.
struct FileSteps {
    OrderedLog& log;
    RunObserver& observer;
    // Held around each progress text, so the observer hears one at a time.
    std::mutex& progressCall;
    const CopyFile& copy;
    platform::WriteBack writeBack;
    bool allFileTypes;
    platform::PathStyle style;
};

// Backs up the folder of `plan` into the lane `lane` of the log: makes its
// mirror, clears the stale temporaries of a mirror that was there before,
// lists the folder and copies each file, one line each. A folder that cannot
// be gone through (or no further) is one failure line, counted as a file not
// backed up. Ends the lane and returns the folder's counts; stops at its
// next file once the log is abandoned. Throws only what the observer throws.
RunCounts backUpFolder(const FolderPlan& plan, std::size_t lane, const FileSteps& steps);

}  // namespace engine
