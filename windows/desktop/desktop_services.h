#pragma once

#include <string>

#include "engine/backup_run.h"
#include "windows/window_services.h"

namespace windows {

// The services of the host's desktop for the windows: its path rules, drives,
// folders and program starter, with the program folder, the message boxes,
// the program's end and the flush the caller gives.
WindowServices desktopServices(const std::string& programFolder, MessageBoxes& messages, ProgramEnd& end,
                               engine::FlushTarget flush);

}  // namespace windows
