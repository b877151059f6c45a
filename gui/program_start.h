#pragma once

#include <optional>
#include <string>

#include "platform/file_lock.h"
#include "gui/window_services.h"

namespace gui {

// Start Backup's first step: claims `programFolder` for one run, for as long
// as the returned lock lives, so that two runs (of two windows, or of a
// window and `--backup`) never go over one selection and one log at once. A
// window that is merely open holds nothing. When another run holds the
// folder, a critical message box says so, naming the folder, and nullopt
// comes back: no run starts, and the window stays as it was. So it does
// when the lock file cannot be opened (the failure is shown), since nothing
// would then keep a second run out.
std::optional<platform::FileLock> claimProgramFolder(const std::string& programFolder, MessageBoxes& messages);

// The program's menu entry, as its file is named without ".desktop", and
// the class of its windows, which the entry names as StartupWMClass.
inline constexpr const char* kDesktopEntry = "brisquel-drawing-backup";
inline constexpr const char* kWindowClass = "drawing-backup";

// Names the program to the desktop as its menu entry knows it, so that a
// task bar shows its windows under that entry: the application's name,
// which X11 gives its windows as their class, is kWindowClass, whatever the
// executable is called; the desktop file name, which Wayland gives them as
// their application id, is kDesktopEntry. Call it once the application
// exists, before the first window.
void nameProgramForDesktop();

}  // namespace gui
