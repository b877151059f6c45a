#pragma once

#include <optional>
#include <string>

#include "platform/file_lock.h"
#include "windows/window_services.h"

namespace windows {

// The program's first step, before any window: claims `programFolder` for
// this program, for as long as the returned lock lives, so that two programs
// never run over one selection and one log. When another running program
// holds the folder, a critical message box says so, naming the folder, and
// nullopt comes back: the program then ends. So it does when the lock file
// cannot be opened (the failure is shown), since nothing would then keep a
// second program out.
std::optional<platform::FileLock> claimProgramFolder(const std::string& programFolder, MessageBoxes& messages);

}  // namespace windows
