#pragma once

#include <optional>
#include <string>

#include "platform/file_lock.h"

namespace engine {

// The lock file in the program folder that one program at a time may hold.
inline constexpr const char* kLockFile = "velmora.lck";

// Claims `programFolder` for this process for as long as the lock lives, so
// that two programs never run over one selection and one log. Returns nullopt
// when another running program holds it; a program that was killed holds
// nothing. Throws Failure when the lock file cannot be opened.
std::optional<platform::FileLock> lockProgramFolder(const std::string& programFolder);

}  // namespace engine
