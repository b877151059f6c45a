#pragma once

#include <string>

#include "engine/backup_run.h"
#include "platform/program_starter.h"
#include "gui/window_services.h"

namespace gui {

// The services of the host's desktop for the windows: its path rules, drives
// and folders, with the program folder, the message boxes, the program's
// end, the flush and the program starter the caller gives (the program's own
// is a WatchedProgramStarter).
WindowServices desktopServices(const std::string& programFolder, MessageBoxes& messages, ProgramEnd& end,
                               engine::FlushTarget flush,
                               platform::ProgramStarter& starter = platform::hostProgramStarter());

}  // namespace gui
