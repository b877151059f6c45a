#pragma once

#include <string>
#include <vector>

namespace platform {

// The desktop's own programs, as argument lists for a ProgramStarter.

// The text editor opening the file at `path`: notepad on Windows; on POSIX
// the desktop's default program for the file (xdg-open).
std::vector<std::string> textEditorCommand(const std::string& path);

// The URL opener for `address`, read from the Internet Shortcut file at
// `shortcutPath`: on Windows "rundll32.exe shdocvw.dll,OpenURL" with the
// shortcut's path; on POSIX the desktop's default browser for the address
// (xdg-open).
std::vector<std::string> urlOpenerCommand(const std::string& shortcutPath, const std::string& address);

}  // namespace platform
