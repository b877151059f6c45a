#pragma once

#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/name_matching.h"

namespace engine {

// The form under which a target could hold `path` as one with another
// path: each part of it case folded (caseFolded) and without its trailing
// dots and spaces, the loosest rules of any drive. Two paths that are one
// on some target have one loosest form; most that have one are not.
std::string loosestForm(const std::string& path);

// The names of one source folder's files on their way into its destination
// folder, so that two of them that come to one name there (PLAN.DWG and
// plan.dwg, É.DWG and é.dwg on a drive that ignores case; plan. and plan on
// one that drops trailing dots) never make one copy replace the other: the
// first keeps the name.
class TargetNames {
public:
    // For the folder `destination`. How it matches names is asked of the
    // host when first needed (platform::nameMatchingOf), unless `known`.
    explicit TargetNames(std::string destination, std::optional<platform::NameMatching> known = std::nullopt);

    // Records `name` and returns the earliest name of the folder that it is
    // one with on the target, if any: every earlier name of its loosest form
    // is compared under the target's rules, which are asked of the host only
    // when two names could be one (they differ in case, or in trailing dots
    // and spaces alone). The same name twice is no clash.
    // Throws Failure when the rules cannot be found out (no file can be made
    // in the destination folder).
    std::optional<std::string> clashOf(const std::string& name);

    // Whether the target holds `destination` and `other`, a path of the same
    // depth below the same target, as one folder (Jobs and JOBS on a drive
    // that ignores case); never for two equal paths. Throws as clashOf does.
    bool isOneFolderWith(const std::string& other);

    // What the failure line of `name` says, which clashOf or isOneFolderWith
    // found one on the target with `earlier`, the name or folder of
    // `earlierSourcePath`: that path, and which rule of the target makes
    // them one.
    std::string clashDescription(const std::string& earlierSourcePath, const std::string& earlier,
                                 const std::string& name) const;

private:
    const platform::NameMatching& matching();

    std::string destination_;
    // The names of each loosest form, in the order they were recorded.
    std::unordered_map<std::string, std::vector<std::string>> byLoosestForm_;
    std::optional<platform::NameMatching> matching_;
};

}  // namespace engine
