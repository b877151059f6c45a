#pragma once

#include <string>

#include "platform/program_starter.h"

namespace platform {

// The URL opener: reads the "URL=" line of the Internet Shortcut file at
// `shortcutPath`, then starts the desktop's opener for it (see
// urlOpenerCommand). On POSIX the address is passed on, so the caller may
// delete the file at once; the Windows opener reads the file itself. Throws
// Failure when the file cannot be read, holds no "URL=" line, or the opener
// cannot be started.
void openInternetShortcut(const std::string& shortcutPath, ProgramStarter& starter);

}  // namespace platform
