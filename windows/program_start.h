#pragma once

#include <optional>
#include <string>

#include "platform/file_lock.h"
#include "windows/window_services.h"

namespace windows {

// Start Backup's first step: claims `programFolder` for one run, for as long
// as the returned lock lives, so that two runs (of two windows, or of a
// window and `--backup`) never go over one selection and one log at once. A
// window that is merely open holds nothing. When another run holds the
// folder, a critical message box says so, naming the folder, and nullopt
// comes back: no run starts, and the window stays as it was. So it does
// when the lock file cannot be opened (the failure is shown), since nothing
// would then keep a second run out.
std::optional<platform::FileLock> claimProgramFolder(const std::string& programFolder, MessageBoxes& messages);

}  // namespace windows
