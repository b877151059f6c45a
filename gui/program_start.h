#pragma once

#include <optional>
#include <string>

#include "platform/file_lock.h"
#include "gui/window_services.h"

namespace gui {

// The program's first step, before any window: claims `programFolder` for
// this program, for as long as the returned lock lives, so that two programs
// never run over one selection and one log. When another running program
// holds the folder, a critical message box says so, naming the folder, and
// nullopt comes back: the program then ends. So it does when the lock file
// cannot be opened (the failure is shown), since nothing would then keep a
// second program out.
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
