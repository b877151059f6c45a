#pragma once

// Earlier versions of the backups: what a run replaces is kept, when the
// user asks, in a tree of its own beside the mirror, so the mirror stays as
// it is and nothing a run replaces is lost.

#include <ctime>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/failure.h"
#include "platform/file_ops.h"
#include "platform/path_rules.h"

namespace engine {

// The folder at the target root that holds the earlier versions.
inline constexpr const char* kEarlierVersionsFolder = "Earlier versions";

// What pruning the earlier versions fails as.
inline constexpr platform::Operation kPruningEarlierVersion{"remove the earlier version",
                                                            "removing the earlier version"};

// What listing the earlier versions of a source file fails as.
inline constexpr platform::Operation kListingEarlierVersions{"list the earlier versions of",
                                                             "listing the earlier versions of"};

// The folder that holds the earlier versions of the files that the list
// entry `sourceFolder` mirrors under `targetFolder`: the mirror path below
// kEarlierVersionsFolder, with its trailing separator. With D:\BACKUP and
// C:\JOBS\2001 it is D:\BACKUP\Earlier versions\JOBS\2001\. Throws Failure
// where the entry has no mirror (see platform::destinationFolder).
std::string earlierVersionsFolder(platform::PathStyle style, std::string_view targetFolder,
                                  std::string_view sourceFolder);

// The longest name a version may have, in bytes: no file system the program
// writes to takes a longer one.
inline constexpr std::size_t kLongestVersionName = 255;

// The name of the earlier version of the file `name` last modified at the
// local time `modified`: "<stem> (<yyyy-mm-dd hh.mm.ss>)<extension>", the
// extension being the name's last "." part (none for a name without a "."
// past its first character), so it opens as the file did, sorts by its
// time and holds nothing FAT or exFAT refuses. A second version of the same
// second is told apart by "-2" (and so on) after the time. Longer than
// kLongestVersionName where the name leaves no room for the time.
std::string earlierVersionName(std::string_view name, const std::tm& modified, unsigned sameSecond = 1);

// The earlier versions of the file `name` in the folder `folder` (with its
// trailing separator), as paths, newest first. A missing folder holds none.
// Throws Failure when the folder cannot be read.
std::vector<std::string> earlierVersionsIn(const std::string& folder, std::string_view name);

// Keeps what a copy into the mirror of one list entry replaces, and no more
// than `keep` earlier versions of each file, as the run's copies ask it to
// (see platform::KeepReplaced).
class EarlierVersionKeeper final : public platform::KeepReplaced {
public:
    // `keep` must be at least 1. `refusal`, where given, is why nothing may
    // be replaced at all: settings that could not be read may have asked
    // for versions.
    EarlierVersionKeeper(platform::PathStyle style, std::string targetFolder, std::string sourceFolder,
                         unsigned keep, const platform::Failure* refusal = nullptr);
    ~EarlierVersionKeeper();
    EarlierVersionKeeper(const EarlierVersionKeeper&) = delete;
    EarlierVersionKeeper& operator=(const EarlierVersionKeeper&) = delete;

    // Creates the folder of the file's earlier versions where it is missing
    // (with the bits of the source folders it mirrors, as the mirror's),
    // clears the temporaries a killed run left there (the first time),
    // keeps `target` there under the name of its modification time (see
    // platform::keepEarlierCopy: a link where the drive has links), then
    // removes the oldest versions of the file beyond the number to keep.
    // Throws Failure, and so the copy is not made, when the version cannot
    // be kept (its name too long among others) or an old one cannot be
    // removed.
    void operator()(const std::string& target, const platform::OpenFolder* folder) const override;

private:
    platform::PathStyle style_;
    std::string targetFolder_;
    std::string sourceFolder_;
    unsigned keep_;
    const platform::Failure* refusal_;
    // What the versions' folder holds, listed once, on the first version
    // kept; and kept up to date by every worker, one at a time.
    struct Kept;
    Kept& kept() const;
    mutable std::mutex mutex_;
    mutable std::unique_ptr<Kept> kept_;
};

// The earlier versions of the source file `sourcePath` backed up under
// `targetFolder`, as paths, newest first. Throws Failure when the path names
// no file of a folder that has a mirror, or the folder cannot be read.
std::vector<std::string> earlierVersionsOfSource(platform::PathStyle style, std::string_view targetFolder,
                                                 const std::string& sourcePath);

}  // namespace engine
