#pragma once

#include <ctime>
#include <string>

#include "platform/folder_chain.h"

namespace platform {

// What keeping an earlier version of a backup fails as.
inline constexpr Operation kKeepingEarlierVersion{"keep an earlier version as", "keeping an earlier version as"};

// The modification time of the file at `path`, in local time, broken down.
// Where `folder` is given (the folder that holds `path`, open), the file is
// found through it. Throws Failure of reading naming `path`.
std::tm localModificationTime(const std::string& path, const OpenFolder* folder = nullptr);

// Makes `version`, a name that nothing bears, a whole file holding what the
// plain file `current` holds, with its modification time, and its bits where
// the file system keeps them: a second link to it where the file system has
// links (nothing is copied), else a copy that takes the name only once
// complete. Either way `version` names the whole file or nothing, at every
// moment, and `current` is left as it is. Where `folder` is given (the
// folder that holds `current`, open), `current` is found through it. Throws
// Failure of kKeepingEarlierVersion naming `version` when the name is taken
// or cannot be made (a full disk among others; a name the file system
// refuses is described as such); nothing is then left under it.
void keepEarlierCopy(const std::string& current, const std::string& version, const OpenFolder* folder = nullptr);

// The copy keepEarlierCopy makes where no link can be made: `version` takes
// the name only once it holds the whole of `current`. Throws Failure of
// kKeepingEarlierVersion naming the path that failed.
void copyAsEarlierVersion(const std::string& current, const std::string& version);

}  // namespace platform
