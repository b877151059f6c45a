#pragma once

#include <optional>
#include <string>
#include <unordered_map>

#include "platform/name_matching.h"

namespace engine {

// The names of one source folder's files on their way into its destination
// folder, so that two of them that come to one name there (PLAN.DWG and
// plan.dwg on a drive that ignores case) never make one copy replace the
// other: the first keeps the name.
class TargetNames {
public:
    explicit TargetNames(std::string destination);

    // Records `name` and returns the earlier name of the folder that it is
    // one with on the target, if any. How the target matches names is asked
    // of the host only when two names could be one (they differ in case, or
    // in a trailing dot or space alone), once per folder.
    // Throws Failure when that cannot be found out (no file can be made in
    // the destination folder).
    std::optional<std::string> clashOf(const std::string& name);

    // What the failure line of a name that clashes with the file at
    // `earlierSourcePath` says.
    std::string clashDescription(const std::string& earlierSourcePath) const;

private:
    const platform::NameMatching& matching();

    std::string destination_;
    // Each name's loosest form (upper case, no trailing dots and spaces), to
    // the first name of the folder that has it.
    std::unordered_map<std::string, std::string> byLoosestForm_;
    std::optional<platform::NameMatching> matching_;
};

}  // namespace engine
