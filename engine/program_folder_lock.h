#pragma once

#include <optional>
#include <string>

#include "platform/file_lock.h"

namespace engine {

// The lock file in the program folder that one run at a time may hold.
inline constexpr const char* kLockFile = "velmora.lck";

// Claims `programFolder` for one backup run, for as long as the lock lives,
// so that two runs (Start Backup in two windows, or a window's and a timed
// `--backup`) never go over one selection and one log at once; a window
// merely open holds nothing. Returns nullopt when another run holds it; a
// program that was killed holds nothing. Throws Failure when the lock file
// cannot be opened.
std::optional<platform::FileLock> lockProgramFolder(const std::string& programFolder);

}  // namespace engine
